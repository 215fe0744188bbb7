/*
 * Converts between ID3v2 bytes and the values the tag code works with: frame flags in both bit
 * layouts, plain and sync-safe numbers, texts in four encodings, unsynchronised and
 * zlib-compressed bodies, and the genre frame. Reading and writing come in pairs: decode and
 * encode for the flags, the Read and Append numbers, ID3v2DecodeText and ID3v2EncodeText, and
 * GenreDisplayForm and GenreStoredForm. FindTerminator serves both the UTF-16 decoder and callers
 * that cut a body into zero-ended texts.
 */
#include "ID3v2Support.h"

#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "tags/Genres.h"

#include <QCollator>

#include <zlib.h>

#include <algorithm>
#include <limits>

TID3v2FrameFlags TID3v2FrameFlags::decode(quint16 bits, quint8 majorVersion, bool headerUnsync)
{
    TID3v2FrameFlags flags;
    if (majorVersion == 4) {
        flags.TagAlterPreservation = bits & 0x4000;
        flags.FileAlterPreservation = bits & 0x2000;
        flags.ReadOnly = bits & 0x1000;
        flags.GroupingIdentity = bits & 0x0040;
        flags.Compression = bits & 0x0008;
        flags.Encryption = bits & 0x0004;
        flags.Unsynchronisation = bits & 0x0002;
        flags.DataLengthIndicator = bits & 0x0001;
    } else {
        flags.TagAlterPreservation = bits & 0x8000;
        flags.FileAlterPreservation = bits & 0x4000;
        flags.ReadOnly = bits & 0x2000;
        flags.Compression = bits & 0x0080;
        flags.Encryption = bits & 0x0040;
        flags.GroupingIdentity = bits & 0x0020;
        // An ID3v2.3 compressed frame carries its inflated size in front of the body, so the data
        // length indicator follows compression; unsynchronisation comes from the tag header.
        flags.DataLengthIndicator = flags.Compression;
        flags.Unsynchronisation = headerUnsync;
    }
    return flags;
}

quint16 TID3v2FrameFlags::encode(quint8 majorVersion) const
{
    quint16 bits = 0;
    if (majorVersion == 4) {
        bits |= TagAlterPreservation ? 0x4000 : 0;
        bits |= FileAlterPreservation ? 0x2000 : 0;
        bits |= ReadOnly ? 0x1000 : 0;
        bits |= GroupingIdentity ? 0x0040 : 0;
        bits |= Compression ? 0x0008 : 0;
        bits |= Encryption ? 0x0004 : 0;
        // In ID3v2.4 compression always sets the data length indicator, and Unsynchronisation is
        // left out of both layouts, so decoding what encode wrote can differ from the flags it
        // started with.
        bits |= (DataLengthIndicator || Compression) ? 0x0001 : 0;
    } else {
        bits |= TagAlterPreservation ? 0x8000 : 0;
        bits |= FileAlterPreservation ? 0x4000 : 0;
        bits |= ReadOnly ? 0x2000 : 0;
        bits |= Compression ? 0x0080 : 0;
        bits |= Encryption ? 0x0040 : 0;
        bits |= GroupingIdentity ? 0x0020 : 0;
    }
    return bits;
}

quint32 ReadBigEndian32(const char *bytes)
{
    return quint32(quint8(bytes[0])) << 24 | quint32(quint8(bytes[1])) << 16 | quint32(quint8(bytes[2])) << 8
        | quint32(quint8(bytes[3]));
}

quint32 ReadSyncSafe32(const char *bytes)
{
    return quint32(quint8(bytes[0]) & 0x7F) << 21 | quint32(quint8(bytes[1]) & 0x7F) << 14
        | quint32(quint8(bytes[2]) & 0x7F) << 7 | quint32(quint8(bytes[3]) & 0x7F);
}

// Bytes 00 00 01 80 give 128 + 128 = 256, the same as 00 00 02 00; ReadSyncSafe32 would mask them
// to 128.
quint32 ReadUnmaskedSyncSafe32(const char *bytes)
{
    // Added, not or-ed: a high bit lands on the group above.
    return (quint32(quint8(bytes[0])) << 21) + (quint32(quint8(bytes[1])) << 14) + (quint32(quint8(bytes[2])) << 7)
        + quint32(quint8(bytes[3]));
}

void AppendBigEndian32(QByteArray &out, quint32 value)
{
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

void AppendSyncSafe32(QByteArray &out, quint32 value)
{
    out.append(char((value >> 21) & 0x7F))
        .append(char((value >> 14) & 0x7F))
        .append(char((value >> 7) & 0x7F))
        .append(char(value & 0x7F));
}

quint32 SyncSafeIntToInt3(quint32 c)
{
    // Reverses the four bytes, so 0x11223344 becomes 0x44332211; reversing twice gives the value
    // back, which is why IntToSyncSafeInt3 is this same function.
    return (c & 0xFF) << 24 | (c & 0xFF00) << 8 | (c >> 8 & 0xFF00) | c >> 24;
}

quint32 SyncSafeIntToInt2(quint32 c, bool swap)
{
    if (swap)
        c = SyncSafeIntToInt3(c);
    // Each byte is weighted by a power of 128 and added, so a byte above 0x7F carries into the
    // next group, as in ReadUnmaskedSyncSafe32.
    return (c & 0xFF) + ((c >> 8) & 0xFF) * (1u << 7) + ((c >> 16) & 0xFF) * (1u << 14)
        + ((c >> 24) & 0xFF) * (1u << 21);
}

quint32 IntToSyncSafeInt2(quint32 c, bool swap)
{
    // 300 is 2·128 + 44, which gives the groups 0x0000022C; with swap the result is 0x2C020000,
    // the file bytes 00 00 02 2C read least significant first.
    const quint32 groups = (c & 0x7F) | ((c >> 7) & 0x7F) << 8 | ((c >> 14) & 0x7F) << 16 | ((c >> 21) & 0x7F) << 24;
    return swap ? SyncSafeIntToInt3(groups) : groups;
}

quint32 IntToSyncSafeInt3(quint32 c)
{
    return SyncSafeIntToInt3(c);
}

bool ID3v2TagIsString(QByteArrayView tag)
{
    // Text frames are the T frames other than TXXX, which carries a description before its text;
    // URL frames are likewise the W frames other than WXXX.
    return tag.startsWith('T') && tag != "TXXX";
}
bool ID3v2TagIsUserString(QByteArrayView tag)
{
    return tag == "TXXX";
}
bool ID3v2TagIsUrlString(QByteArrayView tag)
{
    return tag.startsWith('W') && tag != "WXXX";
}
bool ID3v2TagIsUserUrlString(QByteArrayView tag)
{
    return tag == "WXXX";
}
bool ID3v2TagIsPicture(QByteArrayView tag)
{
    return tag == "APIC";
}

namespace {

QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    // An odd last byte is dropped: the string holds size/2 units, and the loop writes exactly that
    // many.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const quint8 a = quint8(bytes[i]);
        const quint8 b = quint8(bytes[i + 1]);
        *out++ = bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    }
    return text;
}

// UTF-16 with byte-order marks: each of several zero-separated texts may carry its own mark; one
// without a mark keeps the byte order of the text before it (little-endian at first).
QString decodeUtf16WithMarks(QByteArrayView bytes)
{
    QString text;
    bool bigEndian = false;
    qsizetype start = 0;
    // Each pass decodes one text and puts a zero character where its terminator was. FF FE 41 00
    // 00 00 42 00 gives A, zero, B, with B still little-endian. A terminator at the very end
    // leaves a trailing zero.
    while (true) {
        if (bytes.size() - start >= 2) {
            const quint8 a = quint8(bytes[start]);
            const quint8 b = quint8(bytes[start + 1]);
            if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) {
                bigEndian = a == 0xFE;
                start += 2;
            }
        }
        // The search steps in even distances from just after the mark, so it stays in step with
        // the text's own units.
        const qsizetype end = FindTerminator(bytes, start, 1);
        text += decodeUtf16(bytes.sliced(start, (end < 0 ? bytes.size() : end) - start), bigEndian);
        if (end < 0)
            return text;
        text += QChar(0);
        start = end + 2;
    }
}

} // namespace

QString ID3v2DecodeText(QByteArrayView bytes, quint8 encoding)
{
    switch (encoding) {
    case 1:
        return decodeUtf16WithMarks(bytes);
    case 2:
        return decodeUtf16(bytes, true);
    case 3:
        return QString::fromUtf8(bytes);
    default:
        return CodePage::fromLegacy(bytes);
    }
}

QString ID3v2DecodeFinalText(QByteArrayView bytes, quint8 encoding)
{
    QString text = ID3v2DecodeText(bytes, encoding);
    if (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

QByteArray ID3v2EncodeText(const QString &text, quint8 encoding, bool withBom)
{
    if (encoding == 1) {
        QByteArray bytes;
        bytes.reserve(text.size() * 2 + 2);
        if (withBom)
            bytes.append(char(0xFF)).append(char(0xFE));
        for (QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            // Every text of a zero-separated list starts with its own mark.
            if (withBom && c.unicode() == 0)
                bytes.append(char(0xFF)).append(char(0xFE));
        }
        return bytes;
    }
    if (encoding == 3)
        return text.toUtf8();
    return CodePage::toLegacy(text);
}

QByteArray RemoveUnsynchronisation(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    qsizetype from = 0;
    // Copies up to and including each FF and skips at most one zero after it: FF 00 00 becomes FF
    // 00, and an FF at the end is kept.
    while (from < bytes.size()) {
        const qsizetype marker = bytes.indexOf(char(0xFF), from);
        if (marker < 0)
            break;
        out.append(bytes.sliced(from, marker + 1 - from));
        from = marker + 1;
        if (from < bytes.size() && bytes[from] == 0)
            ++from;
    }
    out.append(bytes.sliced(from));
    return out;
}

std::optional<QByteArray> InflateFrameBody(QByteArrayView compressed, qint64 limit)
{
    // A frame lies inside a tag of less than 256 MiB, so its size fits zlib's 32-bit counts.
    if (compressed.size() > qsizetype(std::numeric_limits<uInt>::max()))
        return std::nullopt;
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    QByteArray out;
    // Output grows by 64 KiB a pass and is trimmed after inflate by the room left unused, so out
    // holds only inflated bytes.
    constexpr qsizetype Step = 64 * 1024;
    int result = Z_OK;
    // With limit 100 KiB, a second pass can bring out to 128 KiB; past the limit the loop stops
    // and the result is nothing.
    while (result == Z_OK && out.size() <= limit) {
        const qsizetype before = out.size();
        out.resize(before + Step);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        stream.avail_out = uInt(Step);
        result = inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() - qsizetype(stream.avail_out));
    }
    // Z_BUF_ERROR with room left for output: the input ended before the stream did.
    const bool complete = result == Z_STREAM_END && stream.avail_in == 0 && out.size() <= limit;
    inflateEnd(&stream);
    if (!complete)
        return std::nullopt;
    return out;
}

qsizetype FindTerminator(QByteArrayView body, qsizetype from, quint8 encoding)
{
    // Pairs are checked only from `from` on: in 41 00 00 42 00 00 the zeros at 1 and 2 lie in
    // different units, so the result is 4.
    if (encoding == 1 || encoding == 2) {
        for (qsizetype i = from; i + 1 < body.size(); i += 2)
            if (body[i] == 0 && body[i + 1] == 0)
                return i;
        return -1;
    }
    // A start past the end yields -1; a start at the end slices nothing and also yields -1.
    if (from > body.size())
        return -1;
    const qsizetype at = body.sliced(from).indexOf('\0');
    return at < 0 ? -1 : from + at;
}

namespace {

// Resolves the inside of one bracketed reference: RX and CR give the two special genres, an
// in-range number gives its ID3v1 genre name, and anything else is kept as written.
QString genreReference(const QString &inner)
{
    if (inner == u"RX")
        return QStringLiteral("Remix");
    if (inner == u"CR")
        return QStringLiteral("Cover");
    bool ok = false;
    const int number = inner.toInt(&ok);
    // A sign or a space keeps the text as written, even where toInt reads a number from it.
    if (ok && number >= 0 && number < ID3v1GenreCount && !inner.startsWith(u'+') && !inner.startsWith(u'-')
        && !inner.contains(u' '))
        return GenreName(number);
    return inner;
}

// Accepts one to three ASCII digits naming a number below ID3v1GenreCount; isDigit alone also
// accepts digits of other scripts, which the code-point check shuts out.
bool isGenreNumber(const QString &part, int &number)
{
    if (part.isEmpty() || part.size() > 3)
        return false;
    for (QChar c : part)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    number = part.toInt();
    return number < ID3v1GenreCount;
}

// Case-insensitive comparison in the user's locale. One collator for the process: Qt's own
// per-call default collator is never freed.
int compareIgnoringCase(const QString &a, const QString &b)
{
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a.toCaseFolded(), b.toCaseFolded());
}

bool sameIgnoringCase(const QString &a, const QString &b)
{
    return compareIgnoringCase(a, b) == 0;
}

} // namespace

QString GenreDisplayForm(const QString &stored)
{
    if (stored.isEmpty())
        return stored;
    QStringList parts = stored.split(QChar(0));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // References in front of a part become parts of their own, directly after it.
        while (parts[i].size() > 2 && parts[i].startsWith(u'(') && parts[i].at(1) != u'(') {
            // For (17)(RX)Live, each pass moves the first reference to just after the part, giving
            // Live, Remix, then genre 17's name, so later references end up first. A part starting
            // with (( is treated as text.
            const qsizetype close = parts[i].indexOf(u')', 2);
            if (close < 0)
                break;
            const QString reference = genreReference(parts[i].mid(1, close - 1));
            parts[i].remove(0, close + 1);
            parts.insert(i + 1, reference);
        }
        // An emptied part is removed, and i steps back so that the part moved into its place still
        // gets examined.
        if (parts[i].isEmpty()) {
            parts.removeAt(i);
            --i;
        }
    }
    QStringList unique;
    for (QString part : parts) {
        int number = 0;
        // Bare numbers become names before duplicates are judged, so 17 and genre 17's name count
        // as one; the first spelling is kept.
        if (isGenreNumber(part, number))
            part = GenreName(number);
        const bool seen = std::any_of(
            unique.cbegin(), unique.cend(), [&part](const QString &kept) { return sameIgnoringCase(kept, part); });
        if (!seen)
            unique.append(part);
    }
    for (QString &part : unique) {
        // Quoting with doubled inner quotes lets SplitGenreDisplay recover a name that holds ; or
        // a quote: a"b becomes "a""b".
        if (part.contains(u';') || part.contains(u'"'))
            part = u'"' + QString(part).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    return unique.join(u';');
}

QStringList SplitGenreDisplay(const QString &display)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    // A quote opens only at the start of a part, and a doubled quote inside stands for one, so
    // a;"b;c" gives a and b;c. An empty display gives one empty part.
    for (qsizetype i = 0; i < display.size(); ++i) {
        const QChar c = display.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < display.size() && display.at(i + 1) == u'"') {
                    current.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current.append(c);
            }
        } else if (c == u'"' && current.isEmpty()) {
            quoted = true;
        } else if (c == u';') {
            parts.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    parts.append(current);
    return parts;
}

QString GenreStoredForm(const QString &display, quint8 majorVersion)
{
    if (majorVersion != 3 && majorVersion != 4)
        return display;
    QStringList parts = SplitGenreDisplay(display);
    if (majorVersion == 4)
        return parts.join(QChar(0));
    // In ID3v2.3 a known name becomes its bracketed index; the parts are then sorted
    // case-insensitively, and equal ones keep their order.
    for (QString &part : parts) {
        quint8 index = 0;
        if (TryGenreNameToIndex(part, index))
            part = u'(' + QString::number(index) + u')';
    }
    std::stable_sort(
        parts.begin(), parts.end(), [](const QString &a, const QString &b) { return compareIgnoringCase(a, b) < 0; });
    QString stored;
    int plain = 0;
    // A zero goes before each plain name after the first and never before a reference, so the
    // parts (17), Live, Pop give (17)Live, a zero, then Pop.
    for (const QString &part : parts) {
        if (!part.startsWith(u'(')) {
            if (++plain > 1)
                stored.append(QChar(0));
        }
        stored.append(part);
    }
    return stored;
}

quint8 ID3v2WriteEncoding(quint8 majorVersion)
{
    return majorVersion == 3 ? 1 : majorVersion == 4 ? 3 : 0;
}

void AppendID3v2Frame(QByteArray &out, QByteArrayView id, QByteArrayView body, quint8 majorVersion, quint16 flags)
{
    constexpr qint64 SyncSafeLimit = qint64(1) << 28;
    const qint64 size = body.size();
    if (majorVersion == 4 && size >= SyncSafeLimit)
        throw Exception(QStringLiteral("The frame \"%1\" holds %2 bytes; an ID3v2.4 frame holds less than 256 MiB.")
                            .arg(QString::fromLatin1(id))
                            .arg(size));
    if (size > qint64(0xFFFFFFFFu))
        throw Exception(QStringLiteral("The frame \"%1\" is too large to be written.").arg(QString::fromLatin1(id)));
    // Identifiers are cut or space-padded to four bytes; the flags follow as two big-endian bytes.
    out.append(id.first(std::min<qsizetype>(4, id.size())));
    for (qsizetype i = id.size(); i < 4; ++i)
        out.append(' ');
    if (majorVersion == 4)
        AppendSyncSafe32(out, quint32(size));
    else
        AppendBigEndian32(out, quint32(size));
    out.append(char(flags >> 8)).append(char(flags & 0xFF));
    out.append(body);
}
