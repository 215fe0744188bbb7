#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <functional>
#include <optional>

// The 10-byte header in front of an ID3v2 tag: "ID3", version, revision, flags and the size of
// what follows it. The reader, the writer and the formats that step over a tag all go by it.
//
// Size bytes above 0x7F are no sync-safe number, yet some writers put them there. Such a size is
// read as the bytes say, each byte's high bit carried into the next group (the way other readers
// take it), and is only a guess at where the tag ends: see extentToSkip.
class ID3v2Header
{
public:
    static constexpr qsizetype Size = 10;
    // What a sync-safe size can count.
    static constexpr qint64 SizeLimit = qint64(1) << 28;

    // The header at the start of `bytes`, or nothing when they are fewer than 10, do not start
    // with "ID3" or carry the version or revision 0xFF, which no tag has.
    static std::optional<ID3v2Header> parse(QByteArrayView bytes);
    // A header as this program writes one: revision 0, no flags, a sync-safe size.
    ID3v2Header(quint8 major, quint32 size);

    quint8 major() const { return m_major; }
    quint8 revision() const { return m_revision; }
    quint8 flags() const { return m_flags; }
    bool unsynchronisation() const { return m_flags & 0x80; }
    bool extendedHeader() const { return m_major != 2 && (m_flags & 0x40); }
    bool experimental() const { return m_flags & 0x20; }
    // Only ID3v2.4 defines the footer, a copy of the header after the tag.
    bool footer() const { return m_major == 4 && (m_flags & 0x10); }
    // Only ID3v2.2 defines compression, for a scheme it never specified.
    bool compression() const { return m_major == 2 && (m_flags & 0x40); }
    // Flag bits ID3v2.2, ID3v2.3 or ID3v2.4 leave undefined are set (other versions are not judged).
    bool hasUndefinedFlags() const;

    // The bytes after the header, a footer not counted.
    quint32 size() const;
    bool sizeIsSyncSafe() const;
    // Sets a sync-safe size; only the low 28 bits are kept.
    void setSize(quint32 size);
    // Header, size and footer: where the tag ends by its header.
    qint64 tagExtent() const { return Size + qint64(size()) + (footer() ? Size : 0); }
    // Where a reader that steps over the tag takes it to end, `room` bytes being left in the file
    // from the tag's start. A sync-safe size is the tag's, even past the end of the file. A guessed
    // one counts only within the file and where `continuesAt(tagExtent())` finds what belongs
    // behind the tag (audio, another tag): else where the tag ends is unknown.
    std::optional<qint64> extentToSkip(qint64 room, const std::function<bool(qint64 offset)> &continuesAt) const;
    // The same for the header at the start of `bytes`; nothing when there is none.
    static std::optional<qint64> extentToSkip(
        QByteArrayView bytes, qint64 room, const std::function<bool(qint64 offset)> &continuesAt);

    QByteArray render() const;
    bool operator==(const ID3v2Header &) const = default;

private:
    ID3v2Header() = default;

    quint8 m_major = 0;
    quint8 m_revision = 0;
    quint8 m_flags = 0;
    std::array<char, 4> m_sizeBytes {}; // as stored
};
