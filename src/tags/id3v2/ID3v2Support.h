#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Byte-level helpers of the ID3v2 format: sync-safe numbers, text encodings, unsynchronisation,
// frame kinds and the two forms of the genre frame.

// The format flags of one frame, decoded from either version's bit layout.
struct TID3v2FrameFlags
{
    bool TagAlterPreservation = false;
    bool FileAlterPreservation = false;
    bool ReadOnly = false;
    bool GroupingIdentity = false;
    bool Compression = false;
    bool Encryption = false;
    bool DataLengthIndicator = false;
    bool Unsynchronisation = false;

    // `headerUnsync` stands in for the frame's unsynchronisation bit in ID3v2.3.
    static TID3v2FrameFlags decode(quint16 bits, quint8 majorVersion, bool headerUnsync);
    // The bits of the given version; Unsynchronisation is never written.
    quint16 encode(quint8 majorVersion) const;
    bool operator==(const TID3v2FrameFlags &) const = default;
};

// Reads four bytes as a big-endian number, and as four 7-bit groups (masked).
quint32 ReadBigEndian32(const char *bytes);
quint32 ReadSyncSafe32(const char *bytes);
// Four 7-bit groups, not masked: a byte above 0x7F carries into the next group, so a size that is
// not sync-safe reads the way other readers take it.
quint32 ReadUnmaskedSyncSafe32(const char *bytes);
void AppendBigEndian32(QByteArray &out, quint32 value);
// Appends the low 28 bits as four 7-bit groups.
void AppendSyncSafe32(QByteArray &out, quint32 value);

// The sync-safe conversions scripts call on raw 32-bit values. With swap true, `c` holds the four
// bytes in file order loaded least significant byte first (as a raw little-endian read leaves
// them); the groups are not masked, as ReadUnmaskedSyncSafe32. SyncSafeIntToInt3 only reverses the
// byte order (an ID3v2.3 frame size read raw). The inverses keep the low 28 bits.
quint32 SyncSafeIntToInt2(quint32 c, bool swap);
quint32 SyncSafeIntToInt3(quint32 c);
quint32 IntToSyncSafeInt2(quint32 c, bool swap);
quint32 IntToSyncSafeInt3(quint32 c);

bool ID3v2TagIsString(QByteArrayView tag);
bool ID3v2TagIsUserString(QByteArrayView tag);
bool ID3v2TagIsUrlString(QByteArrayView tag);
bool ID3v2TagIsUserUrlString(QByteArrayView tag);
bool ID3v2TagIsPicture(QByteArrayView tag);

// Decodes text of encoding 0 (legacy code page), 1 (UTF-16 with or without byte-order marks),
// 2 (UTF-16 big-endian) or 3 (UTF-8) exactly as stored: white space and zero characters stay.
QString ID3v2DecodeText(QByteArrayView bytes, quint8 encoding);
// The text that ends a frame body: decoded, less the one terminator a writer may have put after it.
QString ID3v2DecodeFinalText(QByteArrayView bytes, quint8 encoding);
// Encoding 1 gives UTF-16 little-endian (each zero-separated text after FF FE when withBom), 3
// UTF-8, anything else the legacy code page.
QByteArray ID3v2EncodeText(const QString &text, quint8 encoding, bool withBom);

// Undoes unsynchronisation: every 0x00 directly after a 0xFF is dropped (FF 00 becomes FF).
QByteArray RemoveUnsynchronisation(QByteArrayView bytes);

// The body of a compressed frame (a whole zlib stream, nothing after it) inflated, or nothing when
// the stream is damaged, ends early, is followed by other bytes or inflates to more than `limit`
// bytes.
std::optional<QByteArray> InflateFrameBody(QByteArrayView compressed, qint64 limit);

// Position of the terminator of a text that starts at `from` (two zero bytes at an even distance
// for encodings 1 and 2, one zero byte otherwise), or -1.
qsizetype FindTerminator(QByteArrayView body, qsizetype from, quint8 encoding);
inline qsizetype TerminatorLength(quint8 encoding)
{
    return encoding == 1 || encoding == 2 ? 2 : 1;
}

// The genre frame: the display form (names joined by ";") from what a file stores, and back.
QString GenreDisplayForm(const QString &stored);
QString GenreStoredForm(const QString &display, quint8 majorVersion);
// Splits a display form at ";" outside double quotes and unquotes the parts.
QStringList SplitGenreDisplay(const QString &display);

// The text encoding byte a save uses: UTF-16 with byte-order mark for ID3v2.3, UTF-8 for
// ID3v2.4, the legacy code page otherwise.
quint8 ID3v2WriteEncoding(quint8 majorVersion);

// Appends a frame header (size plain for ID3v2.3, sync-safe for ID3v2.4) and the body. Throws
// Exception when the body is too large for the version's size field.
void AppendID3v2Frame(QByteArray &out, QByteArrayView id, QByteArrayView body, quint8 majorVersion, quint16 flags = 0);
