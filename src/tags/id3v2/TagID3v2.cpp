#include "TagID3v2.h"

#include "ID3v22Frames.h"
#include "ID3v2Dates.h"
#include "ID3v2FrameArea.h"
#include "ID3v2Header.h"
#include "ID3v2Tables.h"
#include "platform/CodePage.h"
#include "platform/NameValueList.h"
#include "platform/ReadOnlyFile.h"
#include "tags/Genres.h"
#include "tags/NumberText.h"
#include "tags/mpeg/MpegFrameHeader.h"

#include <QFile>
#include <QIODevice>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr qint64 HeaderSize = ID3v2Header::Size;
constexpr qint64 FrameHeaderSize = 10;

quint16 bigEndian16(const char *bytes)
{
    return quint16(quint8(bytes[0]) << 8 | quint8(bytes[1]));
}

// A number of at least 0 from decimal text (blanks around it allowed), else nothing.
std::optional<quint32> wholeNumber(QStringView text)
{
    const auto number = ParseDecimal(text.trimmed());
    if (!number || *number < 0)
        return std::nullopt;
    return quint32(*number);
}

bool isFrameIdentifier(QByteArrayView id)
{
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

struct SizeWalk
{
    int identifiers = 0; // frames with a well-formed identifier
    qint64 overshoot = 0; // how far the last frame runs past the end (negative: stops short)
};

SizeWalk walkSizes(ID3v2FrameArea &area, bool syncSafe)
{
    SizeWalk walk;
    qint64 at = 0;
    while (at + FrameHeaderSize <= area.size()) {
        const QByteArrayView header = area.bytes(at, FrameHeaderSize);
        if (header.size() < FrameHeaderSize || header[0] == 0)
            return walk;
        const quint32 size = syncSafe ? ReadSyncSafe32(header.data() + 4) : ReadBigEndian32(header.data() + 4);
        if (isFrameIdentifier(header.first(4)))
            ++walk.identifiers;
        at += FrameHeaderSize + size;
    }
    walk.overshoot = at - area.size();
    return walk;
}

// Some writers put plain 32-bit frame sizes into ID3v2.4 tags. Such a tag is walked with plain
// sizes when they find more frames, or as many while the sync-safe reading runs past the end.
bool usesPlainSizes(ID3v2FrameArea &area)
{
    const SizeWalk syncSafe = walkSizes(area, true);
    const SizeWalk plain = walkSizes(area, false);
    return plain.identifiers > syncSafe.identifiers
        || (plain.identifiers == syncSafe.identifiers && syncSafe.overshoot >= 1 && plain.overshoot <= 1);
}

} // namespace

// Compressed frames inflate to at most this many bytes in one tag: more is taken for a zip bomb.
constexpr qint64 InflateBudget = 64 * 1024 * 1024;

// Where the frames of a tag came from: the version, the size format and, when the frames are read
// from the file itself, its name (for pictures to read their bytes from later).
struct TTagID3v2::FrameSource
{
    quint8 major = 0;
    bool plainSizes = false;
    QString fileName;
    // What compressed frames of the tag may still inflate to.
    mutable qint64 inflateBudget = InflateBudget;
};

TTagID3v2::TTagID3v2()
    : m_pictures(this)
    , m_unsyncLyrics("USLT", this)
    , m_unknownData(this)
    , m_comments("COMM", this)
{ }

TTagID3v2::~TTagID3v2() = default;

void TTagID3v2::Assign(const TTagBase &source)
{
    TTagBase::Assign(source);
    const auto *other = dynamic_cast<const TTagID3v2 *>(&source);
    if (!other || other == this)
        return;
    m_version = other->m_version;
    m_readVersion = other->m_readVersion;
    m_stringTags = other->m_stringTags;
    m_urlTags = other->m_urlTags;
    m_userStringTags = other->m_userStringTags;
    m_userUrlTags = other->m_userUrlTags;
    m_tagOffset = other->m_tagOffset;
    m_tagSize = other->m_tagSize;
    m_id3TrackCount = other->m_id3TrackCount;
    m_genreText = other->m_genreText;
    m_emptyTextFrames = other->m_emptyTextFrames;
}

void TTagID3v2::Clear()
{
    TTagBase::Clear();
    m_version = id3v2Unknown;
    m_tagOffset = 0;
    m_tagSize = 0;
    m_id3TrackCount = 0;
    m_stringTags.clear();
    m_urlTags.clear();
    m_userStringTags.clear();
    m_userUrlTags.clear();
    m_pictures.Clear();
    m_unsyncLyrics.Clear();
    m_unknownData.Clear();
    m_emptyTextFrames.clear();
    m_comments.Clear();
}

quint8 TTagID3v2::MajorVersion() const
{
    switch (m_version) {
    case id3v22:
        return 2;
    case id3v23:
        return 3;
    case id3v24:
        return 4;
    case id3v2Unknown:
        break;
    }
    return 0;
}

// ---- reading --------------------------------------------------------------------------------

bool TTagID3v2::LoadFromStream(QIODevice &stream)
{
    m_tagExists = false;
    Clear();
    m_storedGenreAsRead.clear();
    m_readRefusal.clear();
    m_readVersion = id3v2Unknown;
    if (!stream.seek(0))
        return false;
    const QByteArray header = stream.read(HeaderSize);
    if (header.size() < HeaderSize)
        return false;
    if (!header.startsWith("ID3")) {
        if (stream.seek(0))
            m_streamInfo = MpegStream::Scan(stream);
        return false;
    }
    // The audio is looked for behind a tag whose extent is known, even when its frames are not.
    if (const qint64 audioStart = readTag(stream); audioStart >= 0 && stream.seek(audioStart))
        m_streamInfo = MpegStream::Scan(stream);
    return m_tagExists;
}

void TTagID3v2::refuse(const QString &reason)
{
    if (m_readRefusal.isEmpty())
        m_readRefusal = reason;
}

qint64 TTagID3v2::readTag(QIODevice &stream)
{
    if (!stream.seek(0))
        return -1;
    const QByteArray bytes = stream.read(HeaderSize);
    if (bytes.size() < HeaderSize || !bytes.startsWith("ID3"))
        return -1;
    const auto header = ID3v2Header::parse(bytes);
    if (!header) {
        refuse(QStringLiteral("the file starts with \"ID3\", but not with the header of an ID3v2 tag"));
        return -1;
    }
    const quint8 major = header->major();
    // Where the header says the tag ends: the audio is looked for there even behind a tag that is
    // not read. The scan searches onwards from there, so for a version it knows the reader takes
    // even a size that is not sync-safe as the place to start (padding may follow the tag); of
    // other versions such a size is believed only where audio or a tag starts right behind it.
    const bool knownVersion = major >= 2 && major <= 4;
    const auto extent = knownVersion
        ? std::optional(header->tagExtent())
        : header->extentToSkip(stream.size(), [&stream](qint64 end) {
              return stream.seek(end) && MpegStream::StartsAudioOrTag(stream.read(ID3v2Header::Size));
          });
    const qint64 audioStart = extent && *extent <= stream.size() ? *extent : -1;
    if (!knownVersion) {
        refuse(QStringLiteral("the tag has the version ID3v2.%1, which Orlenta does not know").arg(major));
        return audioStart;
    }
    m_version = major == 2 ? id3v22 : major == 3 ? id3v23 : id3v24;
    m_readVersion = m_version;
    m_headerUnsync = header->unsynchronisation();
    m_headerExtended = header->extendedHeader();
    m_headerExperimental = header->experimental();
    m_headerFooter = header->footer();
    m_extendedHeaderCrc = false;
    if (header->compression()) {
        // The format announced a compression scheme but never defined one: no reader can undo it.
        refuse(QStringLiteral("the ID3v2.2 tag is compressed, which no reader can undo"));
        return audioStart;
    }
    if (header->revision() != 0 || header->hasUndefinedFlags()) {
        refuse(QStringLiteral("the tag header has a revision or flags Orlenta does not know"));
        return audioStart;
    }
    const quint32 size = header->size();
    // A size beyond the end of the file is no tag; nothing of that size is allocated.
    if (header->tagExtent() > stream.size()) {
        refuse(QStringLiteral("the tag claims more bytes than the file holds"));
        return -1;
    }
    // A size that is no sync-safe number is read as the bytes say, but where the tag ends is a guess.
    if (!header->sizeIsSyncSafe())
        refuse(QStringLiteral("the tag's size is not a valid sync-safe number"));

    FrameSource source;
    source.major = major;
    // A tag unsynchronised as a whole (extended header included) is undone in memory before it can
    // be walked; the frames of any other tag in a file are read from the file as they are walked.
    const bool wholeTagUnsynchronised = major <= 3 && m_headerUnsync;
    if (!wholeTagUnsynchronised)
        source.fileName = ReadOnlyFile::fileNameOf(stream);
    QByteArray whole;
    if (source.fileName.isEmpty()) {
        whole = stream.seek(HeaderSize) ? stream.read(size) : QByteArray();
        if (whole.size() != qsizetype(size)) {
            refuse(QStringLiteral("the tag could not be read from the file"));
            return -1;
        }
        if (wholeTagUnsynchronised)
            whole = RemoveUnsynchronisation(whole);
    }
    ID3v2FrameArea tagArea
        = source.fileName.isEmpty() ? ID3v2FrameArea(whole) : ID3v2FrameArea(stream, HeaderSize, size);

    const qint64 extendedSize = m_headerExtended ? extendedHeaderSize(tagArea, major) : 0;
    if (extendedSize < 0) {
        refuse(QStringLiteral("the tag's extended header is damaged"));
        return tagArea.failed() ? -1 : audioStart;
    }
    ID3v2FrameArea frames = tagArea.sliced(extendedSize);
    source.plainSizes = major == 4 && usesPlainSizes(frames);
    readFrames(frames, source);
    if (frames.failed()) {
        Clear();
        refuse(QStringLiteral("the tag could not be read from the file"));
        return -1;
    }

    m_tagOffset = 0;
    m_tagSize = size;
    m_tagExists = true;
    m_changed = false;
    applyGenreAfterRead();
    return audioStart;
}

qint64 TTagID3v2::replaceableTagExtent(QIODevice &stream, QString &refusal)
{
    TTagID3v2 probe;
    probe.m_checkPaddingForAudio = true;
    const qint64 extent = probe.readTag(stream);
    refusal = probe.m_readRefusal;
    if (refusal.isEmpty() && extent < 0)
        refusal = QStringLiteral("the tag could not be read from the file");
    return refusal.isEmpty() ? extent : -1;
}

qint64 TTagID3v2::extendedHeaderSize(ID3v2FrameArea &area, quint8 major)
{
    const QByteArrayView start = area.bytes(0, FrameHeaderSize);
    if (start.size() < 6)
        return -1;
    if (major == 3) {
        // Its size counts what follows the size field: 6 bytes, or 10 with a CRC.
        const qint64 declared = ReadBigEndian32(start.data());
        const quint16 flags = bigEndian16(start.data() + 4);
        const bool crc = flags & 0x8000;
        if ((flags & 0x7FFF) == 0 && declared >= (crc ? 10 : 6) && 4 + declared <= area.size()) {
            m_extendedHeaderCrc = crc;
            return 4 + declared;
        }
    } else {
        // A sync-safe size that counts itself, one byte of flags and the flags' data.
        const bool syncSafe = ((quint8(start[0]) | quint8(start[1]) | quint8(start[2]) | quint8(start[3])) & 0x80) == 0;
        const qint64 declared = ReadSyncSafe32(start.data());
        const quint8 flags = quint8(start[5]);
        if (syncSafe && declared >= 6 && declared <= area.size() && start[4] == 1 && (flags & 0x8F) == 0) {
            m_extendedHeaderCrc = flags & 0x20;
            return declared;
        }
    }
    // Some writers set the flag with no extended header: the first frame follows the header.
    if (start.size() == FrameHeaderSize && isFrameIdentifier(start.first(4))) {
        const qint64 room = area.size() - FrameHeaderSize;
        if (qint64(ReadBigEndian32(start.data() + 4)) <= room || qint64(ReadSyncSafe32(start.data() + 4)) <= room)
            return 0;
    }
    return -1;
}

namespace {

// Whether the first bytes after a tag's zero padding that are not zero begin an MPEG frame: then
// the tag's size reaches into the audio. Other bytes there are what a shorter tag written in place
// left behind, which every tag writer takes for padding.
bool paddingRunsIntoAudio(ID3v2FrameArea &area, qint64 at)
{
    constexpr qint64 Piece = 64 * 1024;
    for (; at < area.size(); at += Piece) {
        const QByteArrayView piece = area.bytes(at, std::min(Piece, area.size() - at), false);
        if (area.failed())
            return true; // unknown: treated as the worse case
        const auto nonZero = std::find_if(piece.begin(), piece.end(), [](char byte) { return byte != 0; });
        if (nonZero == piece.end())
            continue;
        const qint64 found = at + (nonZero - piece.begin());
        const QByteArrayView start = area.bytes(found, TMpegFrameHeader::Size, false);
        return area.failed() || TMpegFrameHeader::parse(start).has_value();
    }
    return false;
}

} // namespace

QByteArrayView TTagID3v2::frameHeaderAt(ID3v2FrameArea &area, qint64 at, qint64 headerSize, qsizetype idLength)
{
    const QByteArrayView header = area.bytes(at, std::min(headerSize, area.size() - at));
    if (area.failed())
        return {};
    if (header[0] == 0) {
        // The rest is padding, which a save writes zeros over: before a save, it must not hold
        // the start of the audio.
        if (m_checkPaddingForAudio && paddingRunsIntoAudio(area, at))
            refuse(QStringLiteral("the tag's size reaches into the audio behind its padding"));
        return {};
    }
    if (header.size() < headerSize || !isFrameIdentifier(header.first(idLength))) {
        refuse(QStringLiteral("the tag holds bytes that are neither a frame nor padding"));
        return {};
    }
    return header;
}

void TTagID3v2::readFrames(ID3v2FrameArea &area, const FrameSource &source)
{
    if (source.major == 2) {
        readV22Frames(area, source);
        return;
    }
    qint64 at = 0;
    while (at < area.size()) {
        const QByteArrayView header = frameHeaderAt(area, at, FrameHeaderSize, 4);
        if (header.isEmpty())
            return;
        const QByteArray id(header.data(), 4);
        const quint32 declared = source.major == 3 || source.plainSizes ? ReadBigEndian32(header.data() + 4)
                                                                        : ReadUnmaskedSyncSafe32(header.data() + 4);
        const TID3v2FrameFlags flags
            = TID3v2FrameFlags::decode(bigEndian16(header.data() + 8), source.major, m_headerUnsync);
        at += FrameHeaderSize;
        const qint64 left = area.size() - at;
        const bool cutShort = qint64(declared) > left;
        const qint64 length = cutShort ? left : qint64(declared);
        if (!cutShort && readPictureInFile(id, flags, area, at, length, source)) {
            at += length;
            continue;
        }
        const QByteArrayView body = area.bytes(at, length);
        if (area.failed())
            return;
        const qint64 offset = source.fileName.isEmpty() || cutShort ? -1 : area.fileOffset(at);
        at += length;
        // What the frame holds is shown as far as it goes, but a save would lose the rest.
        if (cutShort)
            refuse(QStringLiteral("the frame \"%1\" runs past the end of the tag").arg(QString::fromLatin1(id)));
        readFrame(id, body, flags, source, offset, cutShort);
        if (cutShort)
            break;
    }
}

void TTagID3v2::readV22Frames(ID3v2FrameArea &area, const FrameSource &source)
{
    using ID3v22Frames::HeaderSize;
    // The bodies read like their ID3v2.3 successors' (PIC once rewritten), and are kept in
    // memory: the pictures of such tags are small.
    FrameSource successor = source;
    successor.major = 3;
    successor.fileName.clear();
    qint64 at = 0;
    while (at < area.size()) {
        const QByteArrayView header = frameHeaderAt(area, at, HeaderSize, 3);
        if (header.isEmpty())
            return;
        const QByteArray id(header.data(), 3);
        const qint64 declared
            = qint64(quint8(header[3])) << 16 | qint64(quint8(header[4])) << 8 | qint64(quint8(header[5]));
        at += HeaderSize;
        const qint64 left = area.size() - at;
        const bool cutShort = declared > left;
        const qint64 length = cutShort ? left : declared;
        const QByteArray body = area.bytes(at, length).toByteArray();
        if (area.failed())
            return;
        at += length;
        if (cutShort)
            refuse(QStringLiteral("the frame \"%1\" runs past the end of the tag").arg(QString::fromLatin1(id)));
        const auto successorId = ID3v22Frames::successorOf(id);
        if (!successorId) {
            // Shown, but an ID3v2.3 tag has no place for it: a save would lose it.
            refuse(QStringLiteral("the ID3v2.2 frame \"%1\" has no ID3v2.3 equivalent, so the tag cannot be "
                                  "written as ID3v2.3 without losing it")
                       .arg(QString::fromLatin1(id)));
            keepUnknown(id, body, TID3v2FrameFlags {});
        } else {
            readFrame(*successorId, id == "PIC" ? ID3v22Frames::pictureBodyAsApic(body) : body, TID3v2FrameFlags {},
                successor, -1, cutShort);
        }
        if (cutShort)
            break;
    }
}

bool TTagID3v2::readPictureInFile(const QByteArray &id, const TID3v2FrameFlags &flags, ID3v2FrameArea &area, qint64 at,
    qint64 length, const FrameSource &source)
{
    // Only a plain picture frame can be described without its image bytes: any format flag means
    // the frame's bytes have to be decoded first.
    if (!ID3v2TagIsPicture(id) || source.fileName.isEmpty() || length < qint64(TID3v2Picture::FileBackedMinimum)
        || flags.Unsynchronisation || flags.Compression || flags.Encryption || flags.GroupingIdentity
        || flags.DataLengthIndicator || (source.major == 4 && m_headerUnsync))
        return false;
    constexpr qint64 FieldsRead = 1024;
    const QByteArray start = area.bytes(at, std::min(length, FieldsRead), false).toByteArray();
    const QByteArrayView end = area.bytes(at + length - ID3v2FrameArea::LookBack, ID3v2FrameArea::LookBack);
    if (area.failed())
        return false;
    TID3v2Picture &picture = m_pictures.Add();
    picture.SetFlags(flags);
    if (picture.LoadFromID3v2File(start, quint32(length), end, source.fileName, area.fileOffset(at)))
        return true;
    m_pictures.Delete(m_pictures.Count() - 1);
    return false;
}

void TTagID3v2::keepUnknown(const QByteArray &id, QByteArrayView body, const TID3v2FrameFlags &flags)
{
    TID3v2UnknownData &entry = m_unknownData.Add();
    entry.SetTagName(id);
    entry.SetFlags(flags);
    entry.LoadFromID3v2Stream(body, MajorVersion());
}

void TTagID3v2::readFrame(const QByteArray &id, QByteArrayView body, const TID3v2FrameFlags &readFlags,
    const FrameSource &source, qint64 bodyOffset, bool cutShort)
{
    TID3v2FrameFlags flags = readFlags;
    QByteArray restored;
    if (source.major == 4 && (m_headerUnsync || flags.Unsynchronisation)) {
        restored = RemoveUnsynchronisation(body);
        body = restored;
        bodyOffset = -1;
    }
    flags.Unsynchronisation = false;

    // The bytes that the format flags put in front of the frame's data.
    quint8 groupId = 0;
    quint8 encryptionMethod = 0;
    quint32 dataLength = 0;
    qsizetype prefix = 0;
    auto take = [&](qsizetype count) -> const char * {
        const char *at = body.data() + prefix;
        prefix += count;
        return at;
    };
    const qsizetype needed = (flags.GroupingIdentity ? 1 : 0) + (flags.Encryption ? 1 : 0)
        + (flags.DataLengthIndicator || flags.Compression ? 4 : 0);
    if (body.size() < needed) {
        refuse(QStringLiteral("the frame \"%1\" is shorter than its format flags say").arg(QString::fromLatin1(id)));
        keepUnknown(id, body, TID3v2FrameFlags {});
        return;
    }
    if (source.major == 4) {
        if (flags.GroupingIdentity)
            groupId = quint8(*take(1));
        if (flags.Encryption)
            encryptionMethod = quint8(*take(1));
        if (flags.DataLengthIndicator)
            dataLength = ReadSyncSafe32(take(4));
    } else {
        if (flags.Compression)
            dataLength = ReadBigEndian32(take(4));
        if (flags.Encryption)
            encryptionMethod = quint8(*take(1));
        if (flags.GroupingIdentity)
            groupId = quint8(*take(1));
    }
    body = body.sliced(prefix);
    if (bodyOffset >= 0)
        bodyOffset += prefix;

    // A compressed frame reads like any other once inflated, and is written uncompressed.
    QByteArray inflated;
    if (flags.Compression && !flags.Encryption) {
        if (auto plain = InflateFrameBody(body, source.inflateBudget)) {
            inflated = std::move(*plain);
            source.inflateBudget -= inflated.size();
            body = inflated;
            bodyOffset = -1;
            flags.Compression = false;
            flags.DataLengthIndicator = false;
            dataLength = 0;
        } else {
            // Kept as it is for the display; what it holds is unknown, so no save writes over it.
            refuse(QStringLiteral("the compressed frame \"%1\" does not decompress").arg(QString::fromLatin1(id)));
        }
    }

    if (flags.Compression || flags.Encryption) {
        TID3v2UnknownData &entry = m_unknownData.Add();
        entry.SetTagName(id);
        entry.SetFlags(flags);
        entry.SetFormatData(groupId, encryptionMethod, dataLength);
        entry.LoadFromID3v2Stream(body, source.major);
        return;
    }

    if (ID3v2TagIsString(id)) {
        readTextFrame(id, body);
    } else if (ID3v2TagIsUserString(id)) {
        readUserFrame(body, m_userStringTags, false);
    } else if (ID3v2TagIsUrlString(id)) {
        m_urlTags.append(QString::fromLatin1(id) + u'=' + ID3v2DecodeFinalText(body, 0));
    } else if (ID3v2TagIsUserUrlString(id)) {
        readUserFrame(body, m_userUrlTags, true);
    } else if (ID3v2TagIsPicture(id)) {
        TID3v2Picture &picture = m_pictures.Add();
        picture.SetFlags(flags);
        if (cutShort || !picture.LoadFromID3v2Stream(body, source.major, source.fileName, bodyOffset)) {
            m_pictures.Delete(m_pictures.Count() - 1);
            keepUnknown(id, body, flags);
        }
    } else if (id == "USLT" || id == "COMM") {
        TID3v2TextList &list = id == "USLT" ? m_unsyncLyrics : m_comments;
        TID3v2Text &entry = list.Add();
        entry.SetFlags(flags);
        if (!entry.LoadFromID3v2Stream(body, source.major)) {
            list.Delete(list.Count() - 1);
            keepUnknown(id, body, flags);
        }
    } else {
        TID3v2UnknownData &entry = m_unknownData.Add();
        entry.SetTagName(id);
        entry.SetFlags(flags);
        entry.SetFormatData(groupId, encryptionMethod, dataLength);
        entry.LoadFromID3v2Stream(body, source.major);
    }
}

// "TXXX" and "WXXX": encoding, description, terminator, then the value (text in the frame's
// encoding, or a URL in the legacy code page).
void TTagID3v2::readUserFrame(QByteArrayView body, ID3v2UserFrameList &frames, bool isUrl)
{
    if (body.size() <= 1) {
        frames.append(QString(), QString(), true);
        return;
    }
    const quint8 encoding = quint8(body[0]);
    const qsizetype terminator = encoding <= 3 ? FindTerminator(body, 1, encoding) : -1;
    if (terminator < 0) {
        // Without a terminator a text frame is all description, a URL frame all URL.
        const QByteArrayView rest = isUrl || encoding <= 3 ? body.sliced(1) : body;
        const QString whole = ID3v2DecodeFinalText(rest, isUrl ? 0 : encoding);
        frames.append(isUrl ? QString() : whole, isUrl ? whole : QString());
        return;
    }
    const QByteArrayView value = body.sliced(terminator + TerminatorLength(encoding));
    frames.append(
        ID3v2DecodeText(body.sliced(1, terminator - 1), encoding), ID3v2DecodeFinalText(value, isUrl ? 0 : encoding));
}

void TTagID3v2::readTextFrame(const QByteArray &id, QByteArrayView body)
{
    QString text;
    if (!body.isEmpty()) {
        const quint8 encoding = quint8(body[0]);
        text = encoding <= 3 ? ID3v2DecodeFinalText(body.sliced(1), encoding) : ID3v2DecodeFinalText(body, encoding);
    }
    m_stringTags.append(QString::fromLatin1(id) + u'=' + text);
    if (text.isEmpty() && body.size() > 1)
        m_emptyTextFrames.insert(QString::fromLatin1(id));
    if (id == "TALB") {
        m_album = text;
    } else if (id == "TIT2") {
        m_title = text;
    } else if (id == "TPE1") {
        m_artist = text;
    } else if (id == "TYER") {
        m_year = wholeNumber(text).value_or(0);
    } else if (id == "TRCK") {
        const qsizetype slash = text.indexOf(u'/');
        m_trackNo = wholeNumber(slash < 0 ? QStringView(text) : QStringView(text).left(slash)).value_or(0);
        if (slash >= 0) {
            if (const auto count = wholeNumber(QStringView(text).mid(slash + 1)))
                m_id3TrackCount = *count;
        }
    }
}

void TTagID3v2::applyGenreAfterRead()
{
    const qsizetype index = NameValueList::indexOfName(m_stringTags, u"TCON");
    m_genre = DefaultGenre;
    if (index < 0)
        return;
    m_storedGenreAsRead = NameValueList::valueOf(m_stringTags.at(index));
    const QString display = GenreDisplayForm(m_storedGenreAsRead);
    m_stringTags[index] = QStringLiteral("TCON=") + display;
    quint8 genre = DefaultGenre;
    if (TryGenreNameToIndex(SplitGenreDisplay(display).value(0), genre))
        m_genre = genre;
}

// ---- accessors ------------------------------------------------------------------------------

QString TTagID3v2::GetAlbum() const
{
    return NameValueList::value(m_stringTags, u"TALB");
}
QString TTagID3v2::GetArtist() const
{
    return NameValueList::value(m_stringTags, u"TPE1");
}
QString TTagID3v2::GetTitle() const
{
    return NameValueList::value(m_stringTags, u"TIT2");
}
QString TTagID3v2::GetGenreString() const
{
    return NameValueList::value(m_stringTags, u"TCON");
}
QString TTagID3v2::GetTrackString() const
{
    return NameValueList::value(m_stringTags, u"TRCK");
}
quint32 TTagID3v2::GetTrackCount() const
{
    return m_id3TrackCount;
}

QString TTagID3v2::GetTagDescription() const
{
    switch (m_version) {
    case id3v22:
        return QStringLiteral("ID3v2.2");
    case id3v23:
        return QStringLiteral("ID3v2.3");
    case id3v24:
        return QStringLiteral("ID3v2.4");
    case id3v2Unknown:
        break;
    }
    return QStringLiteral("ID3v2.?");
}

quint32 TTagID3v2::GetTrackNo() const
{
    const QString track = GetTrackString();
    const qsizetype slash = track.indexOf(u'/');
    return wholeNumber(slash < 0 ? QStringView(track) : QStringView(track).left(slash)).value_or(0);
}

quint32 TTagID3v2::GetYear() const
{
    if (const auto year = wholeNumber(NameValueList::value(m_stringTags, u"TYER")))
        return *year;
    return ID3v2TimestampYear(NameValueList::value(m_stringTags, u"TDRC")).value_or(m_year);
}

QString TTagID3v2::Language() const
{
    return NameValueList::value(m_stringTags, u"TLAN");
}

// ---- setters --------------------------------------------------------------------------------

void TTagID3v2::setFrameByRule(QString &field, const char *frame, const QString &value)
{
    const QString name = QString::fromLatin1(frame);
    const QString current = NameValueList::value(m_stringTags, name);
    // Compared with the frame itself: UpdateStringTag may have changed it behind the field.
    if (current == value)
        return;
    AddChangeHistory(name, current, value);
    field = value;
    NameValueList::setValue(m_stringTags, name, value);
    m_changed = true;
    m_tagExists = true;
}

void TTagID3v2::SetTitle(const QString &value)
{
    setFrameByRule(m_title, "TIT2", value);
}
void TTagID3v2::SetArtist(const QString &value)
{
    setFrameByRule(m_artist, "TPE1", value);
}

void TTagID3v2::SetAlbum(const QString &value)
{
    const bool wasChanged = GetAlbum() != value;
    setFrameByRule(m_album, "TALB", value);
    if (wasChanged && m_version == id3v2Unknown)
        changeVersion(id3v24);
}

void TTagID3v2::SetLanguage(const QString &value)
{
    QString unused;
    setFrameByRule(unused, "TLAN", value);
}

void TTagID3v2::SetYear(quint32 value)
{
    m_year = value;
    if (m_version != id3v24) {
        UpdateStringTag(QStringLiteral("TYER"), QString::number(value));
        return;
    }
    // ID3v2.4 has no "TYER": the year is the start of the recording time, whose month and day
    // only stay when they belong to that year.
    const QString recorded = NameValueList::value(m_stringTags, u"TDRC");
    const QString timestamp = ID3v2TimestampYear(recorded) == value ? recorded
        : value == 0                                                ? QString()
                     : QStringLiteral("%1").arg(value, 4, 10, QChar(u'0'));
    UpdateStringTag(QStringLiteral("TDRC"), timestamp);
    UpdateStringTag(QStringLiteral("TYER"), QString());
}

void TTagID3v2::SetGenre(quint8 value)
{
    // A tag without a "TCON" frame has the index 0 too: only the frame tells that it has a genre.
    if (m_genre == value && !GetGenreString().isEmpty())
        return;
    const QString name = GenreName(value);
    AddChangeHistory(QStringLiteral("TCON"), GetGenreString(), name);
    NameValueList::setValue(m_stringTags, QStringLiteral("TCON"), name);
    m_genre = value;
    m_genreText = name;
    m_changed = true;
    m_tagExists = true;
}

void TTagID3v2::SetGenreString(const QString &value)
{
    const QString current = GetGenreString();
    if (current == value)
        return;
    AddChangeHistory(QStringLiteral("TCON"), current, value);
    NameValueList::setValue(m_stringTags, QStringLiteral("TCON"), value);
    m_genreText = value;
    const qsizetype semicolon = value.indexOf(u';');
    quint8 index = 0;
    if (TryGenreNameToIndex(semicolon < 0 ? value : value.left(semicolon), index))
        m_genre = index;
    m_changed = true;
    m_tagExists = true;
}

QString TTagID3v2::trackText(quint32 number, quint32 count) const
{
    QString text = QString::number(number);
    if (count != 0) {
        if (count > 9 && number < 10)
            text.prepend(u'0');
        text += u'/' + QString::number(count);
    }
    return text;
}

void TTagID3v2::SetTrackNo(quint32 value)
{
    if (value == GetTrackNo())
        return;
    m_trackNo = value;
    SetTrackString(trackText(value, m_id3TrackCount));
    m_changed = true;
    m_tagExists = true;
}

void TTagID3v2::SetTrackCount(quint32 value)
{
    TTagBase::SetTrackCount(value);
    if (value == m_id3TrackCount)
        return;
    m_id3TrackCount = value;
    // A track "number" that is not a number (a vinyl side such as A1) is left as it is.
    const QString track = GetTrackString();
    const qsizetype slash = track.indexOf(u'/');
    const QStringView numberPart = slash < 0 ? QStringView(track) : QStringView(track).left(slash);
    if (!numberPart.trimmed().isEmpty() && !wholeNumber(numberPart))
        return;
    SetTrackString(trackText(GetTrackNo(), value));
    m_changed = true;
    m_tagExists = true;
}

void TTagID3v2::SetTrackString(const QString &value)
{
    TTagBase::SetTrackString(value);
    const QString current = GetTrackString();
    if (current == value)
        return;
    AddChangeHistory(QStringLiteral("TRCK"), current, value);
    NameValueList::setValue(m_stringTags, QStringLiteral("TRCK"), value);
    m_changed = true;
    m_tagExists = true;
}

namespace {

QString valueIn(const QStringList &lines, const QString &name)
{
    return NameValueList::value(lines, name);
}
QString valueIn(const ID3v2UserFrameList &frames, const QString &description)
{
    return frames.value(description);
}
qsizetype setIn(QStringList &lines, const QString &name, const QString &value)
{
    return NameValueList::setValue(lines, name, value);
}
qsizetype setIn(ID3v2UserFrameList &frames, const QString &description, const QString &value)
{
    return frames.setValue(description, value);
}

} // namespace

template <typename List>
qsizetype TTagID3v2::updateEntry(List &list, const QString &tag, const QString &value)
{
    const QString current = valueIn(list, tag);
    if (current == value)
        return -1;
    AddChangeHistory(tag, current, value);
    const qsizetype index = setIn(list, tag, value);
    m_changed = true;
    m_tagExists = true;
    return index;
}

qsizetype TTagID3v2::UpdateStringTag(const QString &tag, const QString &value)
{
    return updateEntry(m_stringTags, tag, value);
}

qsizetype TTagID3v2::UpdateURLTag(const QString &tag, const QString &value)
{
    return updateEntry(m_urlTags, tag, value);
}

qsizetype TTagID3v2::UpdateUserStringTag(const QString &tag, const QString &value)
{
    return updateEntry(m_userStringTags, tag, value);
}

qsizetype TTagID3v2::UpdateUserURLTag(const QString &tag, const QString &value)
{
    return updateEntry(m_userUrlTags, tag, value);
}

void TTagID3v2::AddPictureFromFile(
    quint8 pictureType, const QString &mimeType, const QString &description, const QString &fileName)
{
    AddChangeHistory(ID3v2ImageType(pictureType), QString(), description);
    TID3v2Picture &picture = m_pictures.Add();
    picture.SetPictureType(pictureType);
    picture.SetMimeType(mimeType);
    picture.SetDescription(description);
    picture.LoadFromFile(fileName);
    m_changed = true;
}

void TTagID3v2::AddPicture(
    quint8 pictureType, const QString &mimeType, const QString &description, const QByteArray &data)
{
    AddChangeHistory(ID3v2ImageType(pictureType), QString(), description);
    TID3v2Picture &picture = m_pictures.Add();
    picture.SetPictureType(pictureType);
    picture.SetMimeType(mimeType);
    picture.SetDescription(description);
    picture.SetPictureData(data);
    m_changed = true;
}

void TTagID3v2::AutoChangeTagToPreferredVersion(TTagID3v2Version version)
{
    if (version == m_version)
        return;
    changeVersion(version);
    m_changed = true;
}

void TTagID3v2::changeVersion(TTagID3v2Version version)
{
    const bool toV24 = version == id3v24;
    m_version = version;
    auto value = [this](const char *frame) { return NameValueList::value(m_stringTags, QString::fromLatin1(frame)); };
    auto set = [this](const char *frame, const QString &text) {
        NameValueList::setValue(m_stringTags, QString::fromLatin1(frame), text);
    };
    // A date that is already in the new form, or that does not convert, stays as it is.
    if (toV24) {
        if (!value("TDRC").isEmpty())
            return;
        const auto converted = ID3v2DateToV24({value("TYER"), value("TDAT"), value("TIME")});
        if (!converted)
            return;
        set("TDRC", converted->timestamp);
        set("TYER", QString());
        if (converted->usesDate)
            set("TDAT", QString());
        if (converted->usesTime)
            set("TIME", QString());
        return;
    }
    const auto converted = ID3v2DateToV23(value("TDRC"));
    if (!converted)
        return;
    // A time stamp that converts only in part keeps its frame: ID3v2.3 readers still see the year.
    if (converted->whole)
        set("TDRC", QString());
    if (value("TYER").isEmpty())
        set("TYER", converted->date.year);
    if (value("TDAT").isEmpty())
        set("TDAT", converted->date.date);
    if (value("TIME").isEmpty())
        set("TIME", converted->date.time);
}

void TTagID3v2::ToDebugLines(QStringList &lines) const
{
    TTagBase::ToDebugLines(lines);
    lines.append(QStringLiteral("trackno=") + QString::number(GetTrackNo()) + u'/' + QString::number(GetTrackCount()));
    lines.append(QStringLiteral("language=") + Language());
    lines.append(QStringLiteral("genrestring=") + m_genreText);
    lines.append(m_stringTags);
}

void TTagID3v2::WriteToConsole(QTextStream &out, int width) const
{
    auto pairs = [](const QStringList &lines, QString (*describe)(const QString &)) {
        QList<std::pair<QString, QString>> values;
        for (const QString &line : lines)
            values.append({describe(NameValueList::nameOf(line)), NameValueList::valueOf(line)});
        return values;
    };
    auto userPairs = [](const ID3v2UserFrameList &frames) {
        QList<std::pair<QString, QString>> values;
        for (const ID3v2UserFrame &frame : frames)
            values.append({frame.description, frame.value});
        return values;
    };
    const QString description = GetTagDescription();
    WriteConsoleBlock(
        out, width, description + QStringLiteral(" Strings"), pairs(m_stringTags, ID3v2StringDescription));
    if (!m_userStringTags.isEmpty())
        WriteConsoleBlock(out, width, description + QStringLiteral(" User Strings"), userPairs(m_userStringTags));
    if (!m_urlTags.isEmpty())
        WriteConsoleBlock(out, width, description + QStringLiteral(" URLs"), pairs(m_urlTags, ID3v2URLDescription));
    if (!m_userUrlTags.isEmpty())
        WriteConsoleBlock(out, width, description + QStringLiteral(" User URLs"), userPairs(m_userUrlTags));
}

// Writing lives in TagID3v2Writer.cpp.
