/*
 * Reads and edits Vorbis comments in native FLAC, Ogg Vorbis and Ogg Opus files, and hands saving
 * to FlacWriter or OggWriter. LoadFromStream finds the stream start past any leading ID3v2 tags
 * with StreamStart. loadFlac then walks the metadata blocks, or loadOgg reads the header packets
 * through TOggPacketReader; both pass the comment body to ReadCommentBlock, which fills
 * m_stringTags and m_pictures. The setters edit m_stringTags as NAME=value lines and record each
 * change, and SaveToStream writes those lines back. Stream facts taken while loading feed
 * AddStreamInformation.
 */
#include "TagVorbis.h"

#include "FlacWriter.h"
#include "OggWriter.h"
#include "VorbisCommentBody.h"

#include "platform/NameValueList.h"
#include "platform/WindowedReader.h"
#include "tags/DisplayTables.h"
#include "tags/Genres.h"
#include "tags/NumberText.h"
#include "tags/id3v2/ID3v2Header.h"

#include <QCryptographicHash>
#include <QIODevice>

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

const std::array<TVorbisTagInfo, 15> VorbisTagInfos = {{
    {"Title", "Track/Work name"},
    {"Version",
        "The version field may be used to differentiate multiple versions of the same track title in a single "
        "collection (e.g. remix info)"},
    {"Album", "The collection name to which this track belongs"},
    {"Tracknumber", "The track number of this piece if part of a specific larger collection or album"},
    {"Artist",
        "The artist generally considered responsible for the work. In popular music this is usually the performing "
        "band or singer. For classical music it would be the composer. For an audio book it would be the author of "
        "the original text."},
    {"Performer",
        "The artist(s) who performed the work. In classical music this would be the conductor, orchestra, soloists. "
        "In an audio book it would be the actor who did the reading. In popular music this is typically the same as "
        "the ARTIST and is omitted."},
    {"Copyright", "Copyright attribution, e.g., '2001 Nobody's Band' or '1999 Jack Moffitt'"},
    {"License",
        "License information, e.g., 'All Rights Reserved', 'Any Use Permitted', a URL to a license such as a "
        "Creative Commons license, or similar"},
    {"Organization", "Name of the organization producing the track (i.e. the 'record label')"},
    {"Description", "A short text description of the contents"},
    {"Genre", "A short text indication of music genre"},
    {"Date", "Date the track was recorded"},
    {"Location", "Location where track was recorded"},
    {"Contact",
        "Contact information for the creators or distributors of the track. This could be a URL, an email address, "
        "the physical address of the producing label."},
    {"ISRC", "International Standard Recording Code for the track"},
}};

namespace {

// Opus granule positions count samples at this rate, whatever the input rate was.
constexpr quint64 OpusSampleRate = 48000;

// Little-endian, as Ogg page headers and the Vorbis and Opus identification fields store their
// numbers.
quint32 le32(QByteArrayView bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
        | quint32(quint8(bytes[at + 3])) << 24;
}

// Big-endian, as FLAC block headers and STREAMINFO store their numbers; bytes 00 01 00 give 256.
quint32 be24(QByteArrayView bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) << 16 | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2]));
}

quint32 be32(QByteArrayView bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) << 24 | be24(bytes, at + 1);
}

// Zero or less at or past the end, which lets readExactly turn away lengths the file cannot hold.
qint64 bytesLeft(const QIODevice &stream)
{
    return stream.size() - stream.pos();
}

// Reads exactly `count` bytes, or nothing when the file does not hold them (no allocation on the
// say-so of a length field).
std::optional<QByteArray> readExactly(QIODevice &stream, qint64 count)
{
    if (count < 0 || count > bytesLeft(stream))
        return std::nullopt;
    QByteArray bytes = stream.read(count);
    if (bytes.size() != count)
        return std::nullopt;
    return bytes;
}

// Moves to `position` when the file reaches that far.
bool seekWithin(QIODevice &stream, qint64 position)
{
    // The bound keeps a length field pointing past the end from moving the position there.
    return position >= 0 && position <= stream.size() && stream.seek(position);
}

bool skip(QIODevice &stream, qint64 count)
{
    return seekWithin(stream, stream.pos() + count);
}

// The packets of the first logical stream of an Ogg file, put together across pages. Pages of other
// streams are stepped over; CRCs and sequence numbers are not checked.
class TOggPacketReader
{
public:
    explicit TOggPacketReader(QIODevice &stream)
        : m_stream(stream)
    { }

    // Reads pages until a packet is complete; returns nullopt when the stream ends or a page is
    // malformed, and drops any packet still pending.
    std::optional<QByteArray> next()
    {
        while (m_ready.empty()) {
            if (!readPage())
                return std::nullopt;
        }
        QByteArray packet = std::move(m_ready.front());
        m_ready.pop_front();
        return packet;
    }

    // The granule position of the last page of the stream that has one, reading the page headers
    // left; -1 when none has.
    qint64 finalGranule()
    {
        m_headersOnly = true;
        while (readPage()) { }
        return m_granule;
    }

private:
    bool readPage()
    {
        // The fixed page header; byte 26 holds the segment count.
        const auto header = readExactly(m_stream, 27);
        if (!header || !header->startsWith("OggS"))
            return false;
        const auto lacing = readExactly(m_stream, quint8(header->at(26)));
        if (!lacing)
            return false;
        qint64 bodySize = 0;
        for (char value : *lacing)
            bodySize += quint8(value);
        const quint32 serial = le32(*header, 14);
        // The first page read fixes the stream; each page of another serial is skipped whole.
        if (!m_serial)
            m_serial = serial;
        else if (serial != *m_serial)
            return skip(m_stream, bodySize);
        // A page cut short (the end of an interrupted download) does not count towards the length.
        const qint64 granule = qint64(quint64(le32(*header, 6)) | quint64(le32(*header, 10)) << 32);
        if (m_headersOnly) {
            if (bodySize > bytesLeft(m_stream) || !skip(m_stream, bodySize))
                return false;
            // A granule of -1 marks a page on which no packet ends; such a page keeps the previous
            // value.
            m_granule = granule != -1 ? granule : m_granule;
            return true;
        }
        const auto body = readExactly(m_stream, bodySize);
        if (!body)
            return false;
        m_granule = granule != -1 ? granule : m_granule;
        qsizetype offset = 0;
        for (char value : *lacing) {
            const int length = quint8(value);
            // m_pending carries an unfinished packet from one page to the next.
            m_pending.append(body->constData() + offset, length);
            offset += length;
            // A lacing value below 255 ends a packet; a final run of 255s continues on the next page.
            if (length < 255)
                m_ready.push_back(std::exchange(m_pending, QByteArray()));
        }
        return true;
    }

    QIODevice &m_stream;
    // Serial of the first page read; unset until then.
    std::optional<quint32> m_serial;
    QByteArray m_pending;
    std::deque<QByteArray> m_ready;
    qint64 m_granule = -1;
    bool m_headersOnly = false;
};

// The body of a Vorbis header packet of `type`, after its type byte and "vorbis".
std::optional<QByteArrayView> vorbisHeaderBody(QByteArrayView packet, char type)
{
    // `type` is the header type byte, 1 for identification and 3 for comments as loadOgg asks; 7
    // bytes cover the type byte and "vorbis".
    if (packet.size() < 7 || packet[0] != type || packet.sliced(1, 6) != "vorbis")
        return std::nullopt;
    return packet.sliced(7);
}

QString fieldValue(const QStringList &lines, const char *name)
{
    return NameValueList::value(lines, QString::fromLatin1(name));
}

// Whether `bytes` begin what may follow an ID3v2 tag in a FLAC file: the stream or another tag.
// The first bytes of a file are all the search for its stream needs, unless ID3v2 tags come first.
constexpr qint64 HeadWindow = 4096;

bool startsFlacOrTag(QByteArrayView bytes)
{
    return bytes.startsWith("fLaC") || ID3v2Header::parse(bytes).has_value();
}

} // namespace

TTagVorbis::TTagVorbis() = default;

void TTagVorbis::Clear()
{
    TTagBase::Clear();
    m_stringTags.clear();
    m_pictures.clear();
}

QString TTagVorbis::GetAlbum() const
{
    return fieldValue(m_stringTags, AlbumField);
}
QString TTagVorbis::GetArtist() const
{
    return fieldValue(m_stringTags, ArtistField);
}
QString TTagVorbis::GetGenreString() const
{
    return fieldValue(m_stringTags, GenreField);
}
QString TTagVorbis::GetTagDescription() const
{
    return QStringLiteral("Vorbis");
}
QString TTagVorbis::GetTitle() const
{
    return fieldValue(m_stringTags, TitleField);
}
QString TTagVorbis::GetTrackString() const
{
    return fieldValue(m_stringTags, TrackField);
}

// Takes the part before a slash, so "3/12" gives 3; a missing, unparsable or negative number gives
// 0.
quint32 TTagVorbis::GetTrackNo() const
{
    const QString text = GetTrackString();
    const qsizetype slash = text.indexOf(u'/');
    const auto number = ParseDecimal(slash < 0 ? QStringView(text) : QStringView(text).left(slash));
    return number && *number >= 0 ? quint32(*number) : 0;
}

// Parses the whole DATE value as one decimal number; a value that does not parse, or is negative,
// gives 0.
quint32 TTagVorbis::GetYear() const
{
    const auto number = ParseDecimal(fieldValue(m_stringTags, DateField));
    return number && *number >= 0 ? quint32(*number) : 0;
}

// Returns whether the comment changed; an equal value records no history and leaves m_changed
// alone, and SetGenre and SetGenreString rely on this to decide whether m_genreText changes.
bool TTagVorbis::updateComment(const char *field, const QString &value)
{
    // The comment is what was read and what is shown; the base fields are never filled by reading.
    const QString name = QLatin1StringView(field);
    const QString old = NameValueList::value(m_stringTags, name);
    if (old == value)
        return false;
    AddChangeHistory(name, old, value);
    NameValueList::setValue(m_stringTags, name, value);
    m_changed = true;
    m_tagExists = true;
    return true;
}

// The base field is set even when the comment already holds the value.
void TTagVorbis::setField(QString &baseField, const char *field, const QString &value)
{
    baseField = value;
    updateComment(field, value);
}

void TTagVorbis::SetAlbum(const QString &value)
{
    setField(m_album, AlbumField, value);
}
void TTagVorbis::SetArtist(const QString &value)
{
    setField(m_artist, ArtistField, value);
}
void TTagVorbis::SetTitle(const QString &value)
{
    setField(m_title, TitleField, value);
}

// Unlike setField, m_year is set only when the DATE text differs.
void TTagVorbis::SetYear(quint32 value)
{
    const QString name = QLatin1StringView(DateField);
    const QString text = QString::number(value);
    const QString old = NameValueList::value(m_stringTags, name);
    if (old == text)
        return;
    AddChangeHistory(name, old, text);
    m_year = value;
    NameValueList::setValue(m_stringTags, name, text);
    m_changed = true;
    m_tagExists = true;
}

// Pads a one-digit number only when the total has two digits or more: (3, 12) gives "03/12", (3,
// 9) gives "3/9" and (3, 0) gives "3".
QString TTagVorbis::trackText(quint32 number, quint32 count)
{
    QString text = QString::number(number);
    if (count > 9 && number < 10)
        text.prepend(u'0');
    if (count != 0)
        text += u'/' + QString::number(count);
    return text;
}

// The number after the slash: "3/12" gives 12, while "3" and "3/0" give 0.
quint32 TTagVorbis::trackCountOfComment() const
{
    const QString text = GetTrackString();
    const qsizetype slash = text.indexOf(u'/');
    const auto count = slash < 0 ? std::nullopt : ParseDecimal(QStringView(text).mid(slash + 1));
    return count && *count > 0 ? quint32(*count) : 0;
}

// m_trackNo is always set; the comment changes only when its number differs.
void TTagVorbis::SetTrackNo(quint32 value)
{
    m_trackNo = value;
    if (value == GetTrackNo())
        return;
    // A total the comment already holds ("3/12") stays with the new number.
    SetTrackString(trackText(value, trackCountOfComment()));
}

// Keeps the comment's number and replaces its total; a count of 0 drops the part from the slash
// on.
void TTagVorbis::SetTrackCount(quint32 value)
{
    TTagBase::SetTrackCount(value);
    if (value == trackCountOfComment())
        return;
    SetTrackString(trackText(GetTrackNo(), value));
}

void TTagVorbis::SetTrackString(const QString &value)
{
    TTagBase::SetTrackString(value);
    const QString name = QLatin1StringView(TrackField);
    const QString old = NameValueList::value(m_stringTags, name);
    if (old == value)
        return;
    AddChangeHistory(name, old, value);
    NameValueList::setValue(m_stringTags, name, value);
    m_changed = true;
    m_tagExists = true;
}

void TTagVorbis::SetGenre(quint8 value)
{
    // "(n)" followed by the name GenreName gives for n, which SetGenreString reads back through
    // its parenthesis branch.
    const QString text = u'(' + QString::number(value) + u')' + GenreName(value);
    m_genre = value;
    if (updateComment(GenreField, text))
        m_genreText = text;
}

void TTagVorbis::SetGenreString(const QString &value)
{
    // An unchanged value returns here, leaving m_genre and m_genreText as they were.
    if (!updateComment(GenreField, value))
        return;
    m_genreText = value;

    quint8 genre = DefaultGenre;
    if (value.startsWith(u'(')) {
        // "(17)Rock": the number in the parentheses, when it names a genre.
        const qsizetype close = value.indexOf(u')');
        // Also false when there is no ')' at all, since indexOf then gives -1.
        if (close > 0) {
            const auto number = ParseDecimal(QStringView(value).sliced(1, close - 1));
            if (number && *number >= 0 && *number < ID3v1GenreCount)
                genre = quint8(*number);
        }
    } else {
        TryGenreNameToIndex(value, genre);
    }
    m_genre = genre;
}

// Returns -1 when nothing changed, otherwise the index setValue reports for the line.
int TTagVorbis::UpdateStringTag(const QString &tag, const QString &value)
{
    const QString old = NameValueList::value(m_stringTags, tag);
    if (old == value)
        return -1;
    AddChangeHistory(tag, old, value);
    const qsizetype index = NameValueList::setValue(m_stringTags, tag, value);
    m_changed = true;
    m_tagExists = true;
    return int(index);
}

// Reads a big-endian type, a length-prefixed MIME type and description, four numbers, then
// length-prefixed data; each lambda advances `at` and fails without reading past the block, so an
// oversized length gives nullopt.
std::optional<TVorbisPicture> TVorbisPicture::parse(QByteArrayView block)
{
    qsizetype at = 0;
    auto number = [&]() -> std::optional<quint32> {
        if (block.size() - at < 4)
            return std::nullopt;
        at += 4;
        return be32(block, at - 4);
    };
    auto bytes = [&]() -> std::optional<QByteArrayView> {
        const auto length = number();
        if (!length || block.size() - at < qsizetype(*length))
            return std::nullopt;
        at += qsizetype(*length);
        return block.sliced(at - qsizetype(*length), qsizetype(*length));
    };
    TVorbisPicture picture;
    const auto type = number();
    const auto mime = bytes();
    const auto description = bytes();
    // Width, height, colour depth and palette size are not shown.
    const bool dimensions = number() && number() && number() && number();
    const auto data = dimensions ? bytes() : std::nullopt;
    if (!type || !mime || !description || !data)
        return std::nullopt;
    picture.Type = *type;
    picture.Mime = QString::fromLatin1(*mime);
    picture.Description = QString::fromUtf8(*description);
    picture.Size = data->size();
    // Only the size and SHA-256 of the picture data are kept, not the data itself.
    picture.Sha256 = QString::fromLatin1(QCryptographicHash::hash(*data, QCryptographicHash::Sha256).toHex());
    return picture;
}

bool TTagVorbis::ReadCommentBlock(QByteArrayView block)
{
    // Ogg adds a framing byte after the comments; it carries nothing, so it is not required.
    const auto body = TVorbisCommentBody::parse(block);
    if (!body)
        return false;
    m_vendor = QString::fromUtf8(body->vendor);
    m_stringTags = body->lines();
    // The name is compared without regard to case; a picture that fails to decode or parse is
    // skipped without failing the read.
    static const QByteArray pictureField = "METADATA_BLOCK_PICTURE=";
    for (const QByteArray &comment : body->comments)
        if (comment.size() > pictureField.size()
            && QByteArrayView(comment).first(pictureField.size()).compare(pictureField, Qt::CaseInsensitive) == 0)
            if (const auto picture = TVorbisPicture::parse(QByteArray::fromBase64(comment.mid(pictureField.size()))))
                m_pictures.append(*picture);
    return true;
}

bool TTagVorbis::loadOpus(QByteArrayView head, QByteArrayView tags, qint64 finalGranule)
{
    m_fileFormat = vffOpus;
    // Bytes 8 to 18 follow the 8-byte "OpusHead" magic; a shorter head leaves the earlier values.
    if (head.size() >= 19) {
        TOpusIdentification &id = m_opusIdentification;
        id.Version = quint8(head[8]);
        id.Channels = quint8(head[9]);
        id.PreSkip = quint16(quint8(head[10]) | quint8(head[11]) << 8);
        id.InputSampleRate = le32(head, 12);
        id.OutputGain = qint16(quint8(head[16]) | quint8(head[17]) << 8);
        id.MappingFamily = quint8(head[18]);
    }
    // The last granule position counts the pre-skip too.
    const qint64 preSkip = m_opusIdentification.PreSkip;
    // A final granule of 480312 with a pre-skip of 312 gives 480000 samples, 10 seconds at 48 kHz;
    // a granule that does not pass the pre-skip gives 0.
    m_opusIdentification.Samples = finalGranule > preSkip ? quint64(finalGranule - preSkip) : 0;
    return tags.startsWith("OpusTags") && ReadCommentBlock(tags.sliced(8));
}

bool TTagVorbis::loadOgg(QIODevice &stream)
{
    m_fileFormat = vffOgg;
    TOggPacketReader packets(stream);
    // The identification header, then the comment header; anything else is not Ogg Vorbis or Opus.
    const auto first = packets.next();
    if (first && first->startsWith("OpusHead")) {
        // A missing second packet becomes empty, so loadOpus still fills the identification and
        // length but returns false; finalGranule must come after both next() calls.
        const QByteArray tags = packets.next().value_or(QByteArray());
        return loadOpus(*first, tags, packets.finalGranule());
    }
    const auto identification = first ? vorbisHeaderBody(*first, 1) : std::nullopt;
    if (!identification)
        return false;
    // Fields are read only from a body of at least 23 bytes; a shorter one leaves the reset
    // values.
    if (identification->size() >= 23) {
        const QByteArrayView id = *identification;
        m_identification.Version = le32(id, 0);
        m_identification.Channels = quint8(id[4]);
        m_identification.SampleRate = le32(id, 5);
        m_identification.BitrateMaximum = qint32(le32(id, 9));
        m_identification.BitrateNominal = qint32(le32(id, 13));
        m_identification.BitrateMinimum = qint32(le32(id, 17));
        m_identification.BlockSizes = quint8(id[21]);
        m_identification.Framing = quint8(id[22]);
    }
    const auto second = packets.next();
    const auto comments = second ? vorbisHeaderBody(*second, 3) : std::nullopt;
    return comments && ReadCommentBlock(*comments);
}

// Walks metadata blocks from the "fLaC" marker; each 4-byte header holds a last-block bit, a 7-bit
// type and a 24-bit big-endian length. Succeeds only when a comment block parsed.
bool TTagVorbis::loadFlac(QIODevice &stream)
{
    const auto magic = readExactly(stream, 4);
    if (!magic || *magic != "fLaC")
        return false;
    m_fileFormat = vffNativeFlac;
    bool haveStreamInfo = false;
    bool haveComments = false;
    bool result = false;
    // Needs a block header plus at least four more bytes; fewer ends the walk.
    while (bytesLeft(stream) >= 8) {
        const auto header = readExactly(stream, 4);
        if (!header)
            break;
        const bool last = quint8(header->at(0)) & 0x80;
        const int type = quint8(header->at(0)) & 0x7F;
        const qint64 length = be24(*header, 1);
        const qint64 blockStart = stream.pos();
        // STREAMINFO is taken from the first type-0 block of at least 34 bytes only.
        if (type == 0 && !haveStreamInfo && length >= 34) {
            const auto info = readExactly(stream, 34);
            if (!info)
                return result;
            haveStreamInfo = true;
            const QByteArrayView b = *info;
            TNaticeFlacStreamInformation &si = m_flacStreamInformation;
            si.MinimumBlockSize = quint16(quint8(b[0]) << 8 | quint8(b[1]));
            si.MaximumBlockSize = quint16(quint8(b[2]) << 8 | quint8(b[3]));
            si.MinimumFrameSize = be24(b, 4);
            si.MaximumFrameSize = be24(b, 7);
            // Holds the sample rate (20 bits), channels minus 1 (3), bits per sample minus 1 (5)
            // and the top 4 bits of the total; 0x0AC442F0 gives 44100 Hz, 2 channels and 16 bits.
            const quint32 packed = be32(b, 10);
            si.SampleRate = packed >> 12;
            si.Channels = quint8(((packed >> 9) & 0x7) + 1);
            si.BitsPerSample = quint8(((packed >> 4) & 0x1F) + 1);
            si.TotalSamples = quint64(packed & 0xF) << 32 | be32(b, 14);
            si.MD5 = QString::fromLatin1(b.sliced(18, 16).toByteArray().toHex().toUpper());
        } else if (type == 4 && !haveComments) {
            // Only the first comment block counts, as in other readers; later ones are skipped.
            const auto body = readExactly(stream, length);
            // A comment block that does not parse fails the whole load, while a bad picture block
            // is only skipped.
            if (!body || !ReadCommentBlock(*body))
                return false;
            haveComments = true;
            result = true;
        } else if (type == 6) {
            const auto body = readExactly(stream, length);
            if (const auto picture = body ? TVorbisPicture::parse(*body) : std::nullopt)
                m_pictures.append(*picture);
        }
        // Each block is left at its declared end, however much of it was read; a length past the
        // end of the file ends the walk.
        if (last || !seekWithin(stream, blockStart + length))
            break;
    }
    return result;
}

// Skips ID3v2 tags one after another, each accepted only when the bytes after it start a stream or
// another tag. It then accepts "fLaC" after any number of tags, and "OggS" only at byte 0.
std::optional<qint64> TTagVorbis::StreamStart(WindowedReader &reader)
{
    // Up to an ID3v2 header's worth of bytes at `offset`, fewer at the end of the file.
    auto bytesAt = [&reader](qint64 offset) {
        return reader.read(offset, std::clamp<qint64>(reader.size() - offset, 0, ID3v2Header::Size));
    };
    // A FLAC file may begin with ID3v2 tags; the "fLaC" stream follows them.
    qint64 start = 0;
    std::optional<QByteArray> head = reader.read(0, ID3v2Header::Size);
    while (head) {
        const auto tagSize = ID3v2Header::extentToSkip(*head, reader.size() - start, [&](qint64 end) {
            const auto next = bytesAt(start + end);
            return next && startsFlacOrTag(*next);
        });
        // A tag that reaches past the file stops the search while `head` still holds that tag's
        // bytes, so the marker test below fails.
        if (!tagSize || *tagSize > reader.size() - start)
            break;
        start += *tagSize;
        head = reader.read(start, ID3v2Header::Size);
    }
    if (head && (head->startsWith("fLaC") || (start == 0 && head->startsWith("OggS"))))
        return start;
    return std::nullopt;
}

bool TTagVorbis::LoadFromStream(QIODevice &stream)
{
    m_fileFormat = vffUnknown;
    m_identification = {};
    m_opusIdentification = {};
    m_flacStreamInformation = {};
    m_pictures.clear();
    bool found = false;
    // Only the first HeadWindow bytes serve the stream search; the loaders then read `stream`
    // directly from the start found.
    WindowedReader head(stream, HeadWindow);
    const auto start = StreamStart(head);
    const auto magic = start ? head.read(*start, 4) : std::nullopt;
    if (magic && seekWithin(stream, *start))
        found = *magic == "fLaC" ? loadFlac(stream) : loadOgg(stream);
    m_tagExists = found;
    return found;
}

bool TTagVorbis::SaveToStream(QIODevice &stream)
{
    WindowedReader file(stream);
    const auto start = StreamStart(file);
    const auto magic = start ? file.read(*start, 4) : std::nullopt;
    if (!magic) {
        setLastError(QStringLiteral("The file is neither a FLAC nor an Ogg file; no Vorbis comments were written."));
        return false;
    }
    QString error;
    // FlacWriter gets the stream start, while OggWriter reads pages from byte 0, which agrees with
    // StreamStart accepting Ogg only there.
    const bool saved = *magic == "fLaC" ? FlacWriter::save(file, *start, m_stringTags, error)
                                        : OggWriter::save(stream, m_stringTags, error);
    if (!saved) {
        setLastError(error);
        return false;
    }
    m_changed = false;
    m_tagExists = true;
    return true;
}

void TTagVorbis::WriteToConsole(QTextStream &out, int width) const
{
    QList<std::pair<QString, QString>> values;
    // Each line becomes its own row, so a name that repeats is shown each time.
    for (const QString &line : m_stringTags)
        values.append({NameValueList::nameOf(line), NameValueList::valueOf(line)});
    WriteConsoleBlock(out, width, GetTagDescription(), values);
}

void TTagVorbis::AddStreamInformation(QStringList &lines) const
{
    auto set = [&lines](const char *name, const QString &value) {
        NameValueList::setValue(lines, QLatin1StringView(name), value);
    };
    set("Container", CurrentDisplayTable(TDisplayTableId::VorbisFileFormats)->text(m_fileFormat));
    if (m_fileFormat == vffOgg) {
        set("Channels", QString::number(m_identification.Channels));
        set("Samplerate", QString::number(m_identification.SampleRate) + QStringLiteral(" Hz"));
        set("Bitrate (nominal)", QString::number(m_identification.BitrateNominal));
    } else if (m_fileFormat == vffOpus) {
        const TOpusIdentification &id = m_opusIdentification;
        set("Channels", QString::number(id.Channels));
        set("Samplerate", QString::number(id.InputSampleRate) + QStringLiteral(" Hz"));
        set("Pre-skip", QString::number(id.PreSkip) + QStringLiteral(" samples"));
        set("Output gain", QString::number(id.OutputGain / 256.0, 'f', 2) + QStringLiteral(" dB"));
        set("Length", QString::number(id.Samples / OpusSampleRate) + QStringLiteral(" seconds"));
    } else if (m_fileFormat == vffNativeFlac) {
        const TNaticeFlacStreamInformation &si = m_flacStreamInformation;
        set("Channels", QString::number(si.Channels));
        set("Samplerate", QString::number(si.SampleRate) + QStringLiteral(" Hz"));
        set("Bits/sample", QString::number(si.BitsPerSample));
        // A rate of 0, as left when no STREAMINFO was read, leaves the length out instead of
        // dividing by zero.
        if (si.SampleRate != 0)
            set("Length", QString::number(si.TotalSamples / si.SampleRate) + QStringLiteral(" seconds"));
        set("MD5", si.MD5);
    }
}
