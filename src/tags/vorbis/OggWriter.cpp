/*
 * Rewrites the comment header of an Ogg Vorbis or Ogg Opus file that holds a single logical
 * stream. inspect reads every page through readPages, checks the header pages and gathers the
 * header packets. save replaces the comment packet, and paginate lays the new header packets out
 * on fresh pages. writeOut then emits the first page, those new pages and the remaining pages:
 * runs whose sequence numbers already fit are copied, and the others are renumbered. Output lets
 * the same writeOut fill either a streamed replacement of a QFile or a new QByteArray for a
 * QBuffer, and every refusal happens before any output starts.
 */
#include "OggWriter.h"

#include "VorbisCommentBody.h"

#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFile>

#include <array>
#include <optional>
#include <vector>

namespace {

// The fixed part of a page header, with the segment count in its last byte (26); the lacing table
// follows it.
constexpr qint64 PageHeaderSize = 27;
// The largest lacing value and the largest segment count of a page; a lacing value of 255 means
// the packet goes on in the next segment.
constexpr int MaxSegments = 255;
// Bits of the header-type byte at offset 5 of a page.
constexpr quint8 ContinuedFlag = 0x01;
constexpr quint8 FirstPageFlag = 0x02;
constexpr quint8 LastPageFlag = 0x04;
// Byte offsets of the little-endian sequence number and checksum fields within a page header.
constexpr qsizetype SequenceAt = 18;
constexpr qsizetype ChecksumAt = 22;

// Table for pageChecksum: entry i is i placed in the top byte, shifted left eight times, with the
// constant XORed in whenever a set top bit falls out, so the checksum runs most significant bit
// first.
const std::array<quint32, 256> ChecksumTable = [] {
    std::array<quint32, 256> table {};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 value = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            value = value & 0x80000000u ? (value << 1) ^ 0x04C11DB7u : value << 1;
        table[i] = value;
    }
    return table;
}();

// Reads four bytes at `at`, lowest first; bytes 01 02 00 00 give 513. The caller must make sure
// that at + 3 lies inside `bytes`.
quint32 le32(QByteArrayView bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
        | quint32(quint8(bytes[at + 3])) << 24;
}

// Overwrites four bytes in place, lowest first; `bytes` must already reach at + 3, which paginate
// and writeOut ensure by building or reading the header first.
void putLe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// One page as found in the file.
struct Page
{
    // Byte offset of the page in the stream; `size` covers the header, the lacing table and the
    // body.
    qint64 offset = 0;
    qint64 size = 0;
    quint8 flags = 0;
    quint32 serial = 0;
    quint32 sequence = 0;
    // Its length is the page's segment count, and the sum of its values is the body size.
    QByteArray lacing;
    // readPages only records a mismatch; inspect refuses it on header pages, and save refuses it
    // on later pages that must be renumbered.
    bool checksumValid = false;
};

enum class Codec { Vorbis, Opus };

// What a save needs to know of the file; `refusal` says why it cannot be written when not empty.
struct Layout
{
    // All pages of the file in order; when `refusal` is empty the list is not empty and every page
    // shares one serial.
    std::vector<Page> pages;
    Codec codec = Codec::Vorbis;
    size_t lastHeaderPage = 0; // the page on which the last header packet ends
    QList<QByteArray> headerPackets; // after the identification packet
    QString refusal;

    // The stream need not start at page 0 (a cut from a longer one); its pages number on from the
    // first, as a decoder takes a gap for lost pages.
    quint32 sequenceAfterFirstPage() const { return pages[0].sequence + 1; }
};

// The page list stays empty, so callers must check `refusal` before indexing `pages`.
Layout refused(const QString &reason)
{
    Layout layout;
    layout.refusal = reason;
    return layout;
}

// Walks the device from byte 0, taking each page's size from its header and lacing table, so pages
// must lie back to back; a gap, stray bytes or a short tail refuse the whole file, and the list
// comes back empty with `refusal` set.
std::vector<Page> readPages(QIODevice &stream, QString &refusal)
{
    std::vector<Page> pages;
    const qint64 size = stream.size();
    qint64 offset = 0;
    while (offset < size) {
        QByteArray bytes;
        // When fewer than 27 bytes remain, `bytes` stays empty and the test below refuses; a
        // version byte other than 0 is refused too.
        if (stream.seek(offset) && size - offset >= PageHeaderSize)
            bytes = stream.read(PageHeaderSize);
        if (bytes.size() != PageHeaderSize || !bytes.startsWith("OggS") || bytes[4] != 0) {
            refusal = QStringLiteral("byte %1 holds no Ogg page").arg(offset);
            return {};
        }
        const int segments = quint8(bytes[26]);
        // `size` starts as header plus lacing table; the loop below adds the body, so segments of
        // 255, 255 and 10 give 27 + 3 + 520 = 550.
        Page page {
            offset, PageHeaderSize + segments, quint8(bytes[5]), le32(bytes, 14), le32(bytes, SequenceAt), {}, false};
        page.lacing = stream.read(segments);
        for (char value : page.lacing)
            page.size += quint8(value);
        // Catches a page that claims more bytes than remain, before its body is read.
        if (page.lacing.size() != segments || page.size > size - offset) {
            refusal = QStringLiteral("the Ogg page at byte %1 ends early").arg(offset);
            return {};
        }
        // The whole page is put together only to compute its checksum; the body is not kept.
        bytes += page.lacing + stream.read(page.size - PageHeaderSize - segments);
        page.checksumValid = OggWriter::pageChecksum(bytes) == le32(bytes, ChecksumAt);
        pages.push_back(std::move(page));
        offset += pages.back().size;
    }
    if (pages.empty())
        refusal = QStringLiteral("it holds no Ogg page");
    return pages;
}

// Accepts a single logical stream only: the first page must carry the beginning flag, and every
// later page must share its serial and must not begin another stream.
Layout inspect(QIODevice &stream)
{
    QString refusal;
    std::vector<Page> pages = readPages(stream, refusal);
    if (!refusal.isEmpty())
        return refused(refusal);
    if (!(pages[0].flags & FirstPageFlag))
        return refused(QStringLiteral("its first page does not begin a stream"));
    for (size_t i = 1; i < pages.size(); ++i)
        if (pages[i].serial != pages[0].serial || pages[i].flags & FirstPageFlag)
            return refused(QStringLiteral("it holds more than one logical stream (multiplexed or chained)"));

    // Gathers the header packets: the identification packet alone on the first page, then the
    // comment packet (and for Vorbis the setup packet) on pages of their own.
    Layout layout;
    QList<QByteArray> packets;
    QByteArray pending;
    // Opus has two header packets; a first packet showing Vorbis raises this to three. Reading of
    // pages stops once all of them are in.
    size_t expected = 2;
    for (size_t i = 0; i < pages.size() && size_t(packets.size()) < expected; ++i) {
        const Page &page = pages[i];
        if (!page.checksumValid)
            return refused(QStringLiteral("the header page at byte %1 has a bad checksum").arg(page.offset));
        // writeOut copies page 0 unchanged and the new header pages begin with the comment packet,
        // so no packet may carry over into page 1.
        if (i == 1 && page.flags & ContinuedFlag)
            return refused(QStringLiteral("the comment packet does not begin its page"));
        if (!stream.seek(page.offset + PageHeaderSize + page.lacing.size()))
            return refused(stream.errorString());
        const QByteArray body = stream.read(page.size - PageHeaderSize - page.lacing.size());
        qsizetype at = 0;
        for (qsizetype s = 0; s < page.lacing.size(); ++s) {
            // A segment after the last header packet would be audio sharing a page with the
            // headers, and that page could not be replaced by new header pages.
            if (size_t(packets.size()) == expected)
                return refused(QStringLiteral("audio begins on the page of the last header packet"));
            const int length = quint8(page.lacing[s]);
            pending += body.mid(at, length);
            at += length;
            // A 255 segment leaves the bytes in `pending`, across a page boundary too, until a
            // shorter segment ends the packet.
            if (length == MaxSegments)
                continue;
            packets.append(std::exchange(pending, QByteArray()));
            if (packets.size() == 1) {
                if (packets[0].startsWith(QByteArrayView("\x01vorbis", 7))) {
                    expected = 3;
                } else if (packets[0].startsWith("OpusHead")) {
                    layout.codec = Codec::Opus;
                } else {
                    return refused(QStringLiteral("its stream is neither Vorbis nor Opus"));
                }
                // Keeps page 0 holding the identification packet alone, so that writeOut can copy
                // it byte for byte.
                if (s + 1 != page.lacing.size())
                    return refused(QStringLiteral("its identification packet does not fill its page"));
            }
        }
        // Can happen only on page 0 whose last segment is 255; on later pages `packets` already
        // holds the identification packet.
        if (packets.empty())
            return refused(QStringLiteral("its identification packet spans pages"));
        // Set on every header page read, so it ends on the page where the last header packet
        // closed.
        layout.lastHeaderPage = i;
    }
    // Reached when the file ends inside the header packets.
    if (size_t(packets.size()) < expected)
        return refused(QStringLiteral("its header packets are incomplete"));
    // headerPackets[0] is then the comment packet and, for Vorbis, headerPackets[1] is the setup
    // packet.
    layout.headerPackets = packets.mid(1);
    layout.pages = std::move(pages);
    return layout;
}

// Lays `packets` out on pages numbered from `sequence`, as header pages: granule position 0 where a
// packet ends, -1 where none does.
QByteArray paginate(const QList<QByteArray> &packets, quint32 serial, quint32 sequence, bool lastPage, int &count)
{
    // One lacing segment as a slice of a packet; `packet` points into `packets`, which outlives
    // this call.
    struct Segment
    {
        const QByteArray *packet;
        qsizetype from;
        int length;
    };
    std::vector<Segment> segments;
    // Cuts each packet into 255-byte segments ending with a shorter one: 600 bytes give 255, 255
    // and 90, while 510 bytes give 255, 255 and a zero-length segment that closes the packet.
    for (const QByteArray &packet : packets) {
        qsizetype from = 0;
        while (true) {
            const int length = int(std::min<qsizetype>(packet.size() - from, MaxSegments));
            segments.push_back({&packet, from, length});
            from += length;
            if (length < MaxSegments)
                break;
        }
    }
    QByteArray result;
    count = 0;
    bool continued = false;
    // Each page takes at most 255 segments, so a page can end inside a packet; the next page then
    // gets the continued flag.
    for (size_t first = 0; first < segments.size(); first += MaxSegments) {
        const size_t end = std::min(segments.size(), first + MaxSegments);
        QByteArray page("OggS\0", 5);
        const bool final = end == segments.size();
        // The last-page flag goes only on the final new page, and only when the old headers ended
        // the stream.
        page += char((continued ? ContinuedFlag : 0) | (final && lastPage ? LastPageFlag : 0));
        bool packetEnds = false;
        for (size_t i = first; i < end; ++i)
            packetEnds = packetEnds || segments[i].length < MaxSegments;
        // Granule position 0 when any packet ends on the page, all bits set (-1) when the page
        // only carries part of one.
        page += QByteArray(8, packetEnds ? '\0' : '\xff');
        // Twelve zero bytes for serial, sequence and checksum, which putLe32 fills below.
        page += QByteArray(12, '\0');
        putLe32(page, 14, serial);
        putLe32(page, SequenceAt, sequence + count);
        // At most 255, since a page spans at most MaxSegments segments.
        page += char(end - first);
        QByteArray body;
        for (size_t i = first; i < end; ++i) {
            page += char(segments[i].length);
            body += QByteArrayView(*segments[i].packet).sliced(segments[i].from, segments[i].length);
        }
        page += body;
        putLe32(page, ChecksumAt, OggWriter::pageChecksum(page));
        result += page;
        // A page ending on a 255 segment leaves its packet open, so the next page is marked
        // continued.
        continued = segments[end - 1].length == MaxSegments;
        ++count;
    }
    return result;
}

// Where the new file's bytes come from: a file streamed into its replacement, or a buffer rebuilt.
class Output
{
public:
    virtual ~Output() = default;
    virtual bool append(QByteArrayView bytes) = 0;
    virtual bool copy(qint64 from, qint64 length) = 0;
};

// copy reads runs from the original QFile while append and copy write into the replacement; save
// calls open, then writeOut, then commit.
class FileOutput : public Output
{
public:
    explicit FileOutput(QFile &file)
        : m_file(file)
        , m_replacement(file.fileName())
    { }
    bool open() { return m_replacement.open(); }
    bool append(QByteArrayView bytes) override { return m_replacement.append(bytes); }
    bool copy(qint64 from, qint64 length) override { return m_replacement.copy(m_file, from, length); }
    bool commit() { return m_replacement.commit(); }
    QString error() const { return m_replacement.error(); }

private:
    QFile &m_file;
    AtomicFile::StreamedReplacement m_replacement;
};

// Builds the new content in memory; copy slices `source`, which must stay alive and unchanged
// until m_content is taken.
class BufferOutput : public Output
{
public:
    explicit BufferOutput(const QByteArray &source)
        : m_source(source)
    { }
    bool append(QByteArrayView bytes) override
    {
        m_content += bytes;
        return true;
    }
    bool copy(qint64 from, qint64 length) override
    {
        m_content += QByteArrayView(m_source).sliced(from, length);
        return true;
    }
    QByteArray m_content;

private:
    const QByteArray &m_source;
};

// Writes the new file: the identification page, the new header pages, then the later pages, each
// renumbered to follow on and its checksum recomputed where its number changes.
bool writeOut(QIODevice &stream, const Layout &layout, const QByteArray &headerPages, int headerPageCount, Output &out)
{
    const std::vector<Page> &pages = layout.pages;
    // Page 0 is copied byte for byte, since the identification page never changes.
    if (!out.copy(0, pages[0].size) || !out.append(headerPages))
        return false;
    // The first number after the new header pages; a first page numbered 0 and two new header
    // pages give 3.
    quint32 sequence = layout.sequenceAfterFirstPage() + quint32(headerPageCount);
    // Consecutive pages whose numbers already fit are copied as one range; a runStart of -1 means
    // no run is open.
    qint64 runStart = -1;
    qint64 runEnd = -1;
    auto flushRun = [&] {
        const bool ok = runStart < 0 || out.copy(runStart, runEnd - runStart);
        runStart = -1;
        return ok;
    };
    // Starts after the old header pages, which the new ones replace; `sequence` rises by one for
    // each page, whether it is copied or rewritten.
    for (size_t i = layout.lastHeaderPage + 1; i < pages.size(); ++i, ++sequence) {
        const Page &page = pages[i];
        // Numbers line up when the header page count is unchanged, and then all the audio goes out
        // in a single copy.
        if (page.sequence == sequence) {
            if (runStart < 0)
                runStart = page.offset;
            runEnd = page.offset + page.size;
            continue;
        }
        // The open run is written first so that output keeps the file's page order.
        if (!flushRun() || !stream.seek(page.offset))
            return false;
        QByteArray bytes = stream.read(page.size);
        if (bytes.size() != page.size)
            return false;
        putLe32(bytes, SequenceAt, sequence);
        putLe32(bytes, ChecksumAt, OggWriter::pageChecksum(bytes));
        if (!out.append(bytes))
            return false;
    }
    return flushRun();
}

} // namespace

namespace OggWriter {

// Starts from 0 with no final XOR and treats the four checksum bytes as zero, so a stored checksum
// can be checked, or a new one computed, without clearing the field.
quint32 pageChecksum(QByteArrayView page)
{
    quint32 crc = 0;
    for (qsizetype i = 0; i < page.size(); ++i) {
        const quint8 byte = i >= ChecksumAt && i < ChecksumAt + 4 ? 0 : quint8(page[i]);
        crc = (crc << 8) ^ ChecksumTable[(crc >> 24) ^ byte];
    }
    return crc;
}

bool save(QIODevice &stream, const QStringList &lines, QString &error)
{
    // A QFile is rewritten through FileOutput and a QBuffer in memory; any other device is turned
    // away only after all the checks below.
    auto *file = qobject_cast<QFile *>(&stream);
    auto *buffer = qobject_cast<QBuffer *>(&stream);
    const QString shownName = file ? QStringLiteral("\"%1\"").arg(file->fileName()) : QStringLiteral("the stream");
    auto refuse = [&](const QString &reason) {
        error = QStringLiteral("The Vorbis comments of %1 were not written: %2, and Orlenta writes into no Ogg file "
                               "whose structure it does not understand. The file was left as it is.")
                    .arg(shownName, reason);
        return false;
    };
    const Layout layout = inspect(stream);
    if (!layout.refusal.isEmpty())
        return refuse(layout.refusal);

    const QByteArray &old = layout.headerPackets[0];
    const QByteArrayView prefix
        = layout.codec == Codec::Opus ? QByteArrayView("OpusTags") : QByteArrayView("\x03vorbis", 7);
    qsizetype used = 0;
    // `used` is how many body bytes the comment structure took, so that the Opus data after it can
    // be kept.
    const auto body = old.startsWith(prefix)
        ? TVorbisCommentBody::parse(QByteArrayView(old).sliced(prefix.size()), &used)
        : std::nullopt;
    if (!body)
        return refuse(QStringLiteral("its comment packet does not parse"));
    // On failure withLines has already filled `error`, so the refusal text is not added.
    const auto newBody = body->withLines(lines, error);
    if (!newBody)
        return false;
    QList<QByteArray> packets = layout.headerPackets;
    packets[0] = prefix.toByteArray() + newBody->render();
    if (layout.codec == Codec::Opus)
        packets[0] += QByteArrayView(old).sliced(prefix.size() + used); // binary data after the comments stays
    else
        packets[0] += char(1); // framing bit

    const Page &lastHeader = layout.pages[layout.lastHeaderPage];
    // The new headers keep the end-of-stream flag only when the old last header page was the
    // file's last page and carried the flag.
    const bool headersEndStream = layout.lastHeaderPage + 1 == layout.pages.size() && lastHeader.flags & LastPageFlag;
    int headerPageCount = 0;
    const QByteArray headerPages
        = paginate(packets, layout.pages[0].serial, layout.sequenceAfterFirstPage(), headersEndStream, headerPageCount);

    // A later page whose number changes gets a new checksum, which must not hide damage it had.
    quint32 sequence = layout.sequenceAfterFirstPage() + quint32(headerPageCount);
    // Uses writeOut's numbering, so it checks exactly the pages that writeOut will rewrite with a
    // fresh checksum.
    for (size_t i = layout.lastHeaderPage + 1; i < layout.pages.size(); ++i, ++sequence)
        if (layout.pages[i].sequence != sequence && !layout.pages[i].checksumValid)
            return refuse(QStringLiteral("the page at byte %1 has a bad checksum").arg(layout.pages[i].offset));

    if (file) {
        FileOutput out(*file);
        // Opens, writes and commits in that order; the first failure stops the chain.
        if (out.open() && writeOut(stream, layout, headerPages, headerPageCount, out) && out.commit())
            return true;
        // The replacement's own error is preferred; when it has none, the failure came from
        // reading the source.
        error = QStringLiteral("Saving %1 failed: %2")
                    .arg(shownName, out.error().isEmpty() ? stream.errorString() : out.error());
        return false;
    }
    if (buffer) {
        // Copied out because the buffer's data is replaced below while `out` still slices
        // `source`.
        const QByteArray source = buffer->data();
        BufferOutput out(source);
        if (!writeOut(stream, layout, headerPages, headerPageCount, out))
            return false;
        buffer->buffer() = out.m_content;
        // Rewinds so that the next reader starts at the beginning of the new stream.
        return buffer->seek(0);
    }
    error = QStringLiteral("A stream that is neither a file nor a buffer cannot be rewritten.");
    return false;
}

} // namespace OggWriter
