#include "TagJson.h"

#include "platform/CodePage.h"
#include "platform/NameValueList.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

namespace Cli {

void addCommonFields(QJsonObject &object, const TTagBase &tag)
{
    object.insert(QStringLiteral("title"), tag.GetTitle());
    object.insert(QStringLiteral("artist"), tag.GetArtist());
    object.insert(QStringLiteral("album"), tag.GetAlbum());
    object.insert(QStringLiteral("comment"), tag.GetComment());
    object.insert(QStringLiteral("year"), qint64(tag.GetYear()));
    object.insert(QStringLiteral("track"), qint64(tag.GetTrackNo()));
    object.insert(QStringLiteral("genre"), int(tag.GetGenre()));
    object.insert(QStringLiteral("genreString"), tag.GetGenreString());
}

QJsonObject id3v1Json(const TTagID3v1 &tag)
{
    QJsonObject object;
    object.insert(QStringLiteral("exists"), tag.TagExists());
    object.insert(QStringLiteral("description"), tag.GetTagDescription());
    addCommonFields(object, tag);
    return object;
}

QJsonObject vorbisJson(const TTagVorbis &tag)
{
    static const char *const formats[] = {"vffUnknown", "vffOgg", "vffNativeFlac"};
    QJsonObject object;
    object.insert(QStringLiteral("exists"), tag.TagExists());
    object.insert(QStringLiteral("fileFormat"), QLatin1StringView(formats[tag.FileFormat()]));
    object.insert(QStringLiteral("vendor"), tag.Vendor());
    QJsonArray comments;
    for (const QString &line : tag.StringTags())
        comments.append(QJsonArray {NameValueList::nameOf(line), NameValueList::valueOf(line)});
    object.insert(QStringLiteral("stringTags"), comments);
    addCommonFields(object, tag);
    return object;
}

QJsonObject waveJson(const TTagWave &tag)
{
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

QJsonArray streamJson(const TTagVorbis &vorbis, const TTagWave &wave)
{
    QStringList lines;
    if (vorbis.TagExists())
        vorbis.AddStreamInformation(lines);
    if (wave.TagExists())
        wave.AddStreamInformation(lines);
    QJsonArray array;
    for (const QString &line : lines)
        array.append(QJsonArray {NameValueList::nameOf(line), NameValueList::valueOf(line)});
    return array;
}

} // namespace Cli
