/*
 * Turns a loaded file's tags into Qt JSON objects for the command-line dump. taggedFileJson builds
 * one object per file holding a sub-object for each tag kind plus the stream lines. Each per-tag
 * function writes its own keys and then calls addCommonFields, so every tag object also carries
 * the same eight shared fields. Name-value data becomes two-element arrays in list order. Pictures
 * are reduced to metadata plus a SHA-256 digest, so the output never holds image bytes.
 */
#include "TagJson.h"

#include "tags/TaggedFile.h"

#include "platform/CodePage.h"
#include "platform/NameValueList.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

#include <QCryptographicHash>

namespace Cli {

// The year and track are widened to qint64 and the genre index to int so that each is stored as a
// JSON number. None of the eight keys matches a key the per-tag functions write, so nothing is
// overwritten.
void addCommonFields(QJsonObject &object, const TTagBase &tag)
{
    object.insert(QStringLiteral("title"), tag.GetTitle());
    object.insert(QStringLiteral("artist"), tag.GetArtist());
    object.insert(QStringLiteral("album"), tag.GetAlbum());
    object.insert(QStringLiteral("comment"), tag.GetComment());
    object.insert(QStringLiteral("year"), qint64(tag.GetYear()));
    object.insert(QStringLiteral("track"), qint64(tag.GetTrackNo()));
    // Both the numeric genre index and its text form are written, so a reader need not know the
    // genre table.
    object.insert(QStringLiteral("genre"), int(tag.GetGenre()));
    object.insert(QStringLiteral("genreString"), tag.GetGenreString());
}

QJsonObject id3v1Json(const TTagID3v1 &tag)
{
    QJsonObject object;
    // The fields below are written even when the tag is absent. A consumer checks "exists" to tell
    // a missing tag from one with empty fields.
    object.insert(QStringLiteral("exists"), tag.TagExists());
    object.insert(QStringLiteral("description"), tag.GetTagDescription());
    addCommonFields(object, tag);
    return object;
}

namespace {

// One picture as every tag kind shows it.
QJsonObject pictureJson(const QString &mime, int type, const QString &description, qint64 size, const QString &sha256)
{
    // ID3v2 and Vorbis pictures share this shape, so consumers read both the same way.
    return QJsonObject {{QStringLiteral("mime"), mime}, {QStringLiteral("type"), type},
        {QStringLiteral("description"), description}, {QStringLiteral("size"), size},
        {QStringLiteral("sha256"), sha256}};
}

// Each line is split by NameValueList into a [name, value] array, keeping list order. An empty
// list gives [].
QJsonArray pairs(const QStringList &lines)
{
    QJsonArray array;
    for (const QString &line : lines)
        array.append(QJsonArray {NameValueList::nameOf(line), NameValueList::valueOf(line)});
    return array;
}

// The frame's description takes the name slot, so user frames line up with the plain frame pairs.
QJsonArray pairs(const ID3v2UserFrameList &frames)
{
    QJsonArray array;
    for (const ID3v2UserFrame &frame : frames)
        array.append(QJsonArray {frame.description, frame.value});
    return array;
}

// Each comment or lyrics entry becomes an object rather than a pair, because it carries a language
// and a content descriptor as well as its text.
QJsonArray texts(const TID3v2TextList &list)
{
    QJsonArray array;
    for (const auto &entry : list)
        array.append(QJsonObject {{QStringLiteral("language"), QString::fromLatin1(entry->Language())},
            {QStringLiteral("descriptor"), entry->ContentDescriptor()}, {QStringLiteral("text"), entry->Text()}});
    return array;
}

} // namespace

QJsonObject id3v2Json(const TTagID3v2 &tag)
{
    QJsonObject object;
    object.insert(QStringLiteral("exists"), tag.TagExists());
    object.insert(QStringLiteral("description"), tag.GetTagDescription());
    object.insert(QStringLiteral("version"), int(tag.MajorVersion()));
    object.insert(QStringLiteral("unsynchronisation"), tag.HeaderUnsynchronisation());
    object.insert(QStringLiteral("extendedHeader"), tag.HeaderExtended());
    object.insert(QStringLiteral("experimental"), tag.HeaderExperimental());
    object.insert(QStringLiteral("footer"), tag.HeaderFooter());
    object.insert(QStringLiteral("stringTags"), pairs(tag.StringTags()));
    object.insert(QStringLiteral("urlTags"), pairs(tag.URLTags()));
    object.insert(QStringLiteral("userStringTags"), pairs(tag.UserStringTags()));
    object.insert(QStringLiteral("userUrlTags"), pairs(tag.UserURLTags()));
    object.insert(QStringLiteral("comments"), texts(tag.Comments()));
    object.insert(QStringLiteral("lyrics"), texts(tag.UnsyncLyrics()));
    QJsonArray pictures;
    // The size comes from PictureDataSize while the digest is computed over PictureData. Hex
    // encoding of SHA-256 always yields 64 characters, for example for a 12000-byte cover.
    for (const auto &picture : tag.Pictures()) {
        const QByteArray bytes = picture->PictureData();
        pictures.append(pictureJson(picture->MimeType(), int(picture->PictureType()), picture->Description(),
            qint64(picture->PictureDataSize()),
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())));
    }
    object.insert(QStringLiteral("pictures"), pictures);
    QJsonArray unknown;
    // Unknown frames are listed only by identifier and data size; their content is not exported.
    for (const auto &entry : tag.UnknownData())
        unknown.append(QJsonObject {{QStringLiteral("id"), QString::fromLatin1(entry->TagName())},
            {QStringLiteral("size"), qint64(entry->DataSize())}});
    object.insert(QStringLiteral("unknown"), unknown);
    addCommonFields(object, tag);
    return object;
}

QJsonObject vorbisJson(const TTagVorbis &tag)
{
    // The name is chosen by the enumerator's numeric value, so this order must follow the
    // enumeration. A FileFormat() of 2 prints "vffNativeFlac".
    static const char *const formats[] = {"vffUnknown", "vffOgg", "vffNativeFlac", "vffOpus"};
    QJsonObject object;
    object.insert(QStringLiteral("exists"), tag.TagExists());
    object.insert(QStringLiteral("fileFormat"), QLatin1StringView(formats[tag.FileFormat()]));
    object.insert(QStringLiteral("vendor"), tag.Vendor());
    QJsonArray comments;
    for (const QString &line : tag.StringTags())
        comments.append(QJsonArray {NameValueList::nameOf(line), NameValueList::valueOf(line)});
    object.insert(QStringLiteral("stringTags"), comments);
    QJsonArray pictures;
    for (const TVorbisPicture &picture : tag.Pictures())
        pictures.append(
            pictureJson(picture.Mime, int(picture.Type), picture.Description, picture.Size, picture.Sha256));
    object.insert(QStringLiteral("pictures"), pictures);
    addCommonFields(object, tag);
    return object;
}

QJsonObject waveJson(const TTagWave &tag)
{
    // Indexed by the numeric coding value, like the Vorbis format names. A Coding of 1 prints
    // "acMuLaw".
    static const char *const codings[] = {"acPCM", "acMuLaw", "acMP3", "acUnknown"};
    const TGenericAudioProperties &audio = tag.Wave().AudioProperties();
    QJsonObject object;
    object.insert(QStringLiteral("exists"), tag.TagExists());
    QJsonArray entries;
    for (const TWaveTag &entry : tag.Wave().WaveTags())
        entries.append(QJsonArray {CodePage::fromLegacy(entry.Name), CodePage::fromLegacy(entry.Value)});
    object.insert(QStringLiteral("entries"), entries);
    object.insert(QStringLiteral("coding"), QLatin1StringView(codings[audio.Coding]));
    object.insert(QStringLiteral("channels"), int(audio.Channels));
    object.insert(QStringLiteral("samplingRate"), qint64(audio.SamplingRate));
    object.insert(QStringLiteral("bitsPerSample"), int(audio.BitsPerSample));
    addCommonFields(object, tag);
    return object;
}

// All four tag kinds are always included, present or not. The "exists" flag inside each one tells
// which tags the file really has.
QJsonObject taggedFileJson(const TTaggedFile &file)
{
    QJsonObject object;
    object.insert(QStringLiteral("file"), file.Filename());
    object.insert(QStringLiteral("id3v1"), id3v1Json(file.TagID3v1()));
    object.insert(QStringLiteral("id3v2"), id3v2Json(file.TagID3v2()));
    object.insert(QStringLiteral("vorbis"), vorbisJson(file.TagVorbis()));
    object.insert(QStringLiteral("wave"), waveJson(file.TagWave()));
    object.insert(QStringLiteral("stream"), pairs(file.StreamInformation()));
    return object;
}

} // namespace Cli
