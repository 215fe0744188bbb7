/*
 * Writes Vorbis comments into a FLAC stream. inspect walks the metadata blocks into a Layout and
 * refuses any stream whose blocks do not add up. save renders the new comment body and then tries
 * to write in place, over the old comment block and any PADDING right after it. When that room
 * does not fit, rewrittenFile lists the new file as pieces: new bytes or ranges of the old file.
 * writeFile streams those pieces into a replacement file, and writeBuffer rebuilds a QBuffer from
 * them.
 */
#include "FlacWriter.h"

#include "VorbisCommentBody.h"
#include "platform/AtomicFile.h"
#include "platform/WindowedReader.h"

#include <QBuffer>
#include <QFile>

#include <optional>
#include <vector>

namespace {

constexpr int StreamInfoType = 0;
constexpr int PaddingType = 1;
constexpr int CommentType = 4;
constexpr int InvalidType = 127;
constexpr qint64 HeaderSize = 4;
constexpr qint64 StreamInfoSize = 34;
// The block length field has 24 bits, so a body must stay below this.
constexpr qint64 BlockSizeLimit = 1 << 24;

struct Block
{
    int type = 0;
    bool last = false;
    qint64 offset = 0; // of the header
    qint64 length = 0; // of the body
    // The end is where the next block's header starts.
    qint64 end() const { return offset + HeaderSize + length; }
};

// The metadata blocks of a FLAC stream as far as a save must understand them.
struct Layout
{
    std::vector<Block> blocks;
    std::optional<size_t> comments; // index of the VORBIS_COMMENT block
    std::optional<TVorbisCommentBody> body;
    qint64 audioStart = 0;
    // Only an empty refusal allows a write.
    QString refusal; // why the file must not be written, or empty
};

QByteArray blockHeader(int type, bool last, qint64 length)
{
    QByteArray header(HeaderSize, Qt::Uninitialized);
    // The top bit marks the last metadata block, and the low seven bits hold the type.
    header[0] = char((last ? 0x80 : 0) | type);
    header[1] = char((length >> 16) & 0xFF);
    header[2] = char((length >> 8) & 0xFF);
    header[3] = char(length & 0xFF);
    return header;
}

Layout inspect(WindowedReader &reader, qint64 streamStart)
{
    Layout layout;
    // Returns a copy of the layout with the reason set, so each check ends inspect in one
    // statement.
    auto refuse = [&layout](const QString &why) {
        layout.refusal = why;
        return layout;
    };
    const auto magic = reader.read(streamStart, 4);
    if (!magic || *magic != "fLaC")
        return refuse(QStringLiteral("the file has no FLAC stream"));
    qint64 offset = streamStart + 4;
    for (;;) {
        const auto header = reader.read(offset, HeaderSize);
        // A failed read means the blocks run out before one is marked last.
        if (!header)
            return refuse(QStringLiteral("the metadata blocks end before a block marked as the last one"));
        Block block;
        block.type = quint8(header->at(0)) & 0x7F;
        block.last = quint8(header->at(0)) & 0x80;
        block.offset = offset;
        block.length = qint64(quint8(header->at(1))) << 16 | qint64(quint8(header->at(2))) << 8 | quint8(header->at(3));
        const bool first = layout.blocks.empty();
        if (block.type == InvalidType)
            return refuse(QStringLiteral("a metadata block has the invalid type 127"));
        // STREAMINFO must come first and only first.
        if (first != (block.type == StreamInfoType))
            return refuse(first ? QStringLiteral("the first metadata block is not STREAMINFO")
                                : QStringLiteral("the file has a second STREAMINFO block"));
        if (first && block.length != StreamInfoSize)
            return refuse(QStringLiteral("the STREAMINFO block is %1 bytes long instead of 34").arg(block.length));
        // This is checked before any body is read, so a length cannot point past the file.
        if (block.end() > reader.size())
            return refuse(QStringLiteral("a metadata block of type %1 runs past the end of the file").arg(block.type));
        if (block.type == CommentType) {
            if (layout.comments)
                return refuse(QStringLiteral("the file has two VORBIS_COMMENT blocks"));
            // This is the index the block gets from the push_back below.
            layout.comments = layout.blocks.size();
            const auto bytes = reader.read(block.offset + HeaderSize, block.length);
            qsizetype used = 0;
            layout.body = bytes ? TVorbisCommentBody::parse(*bytes, &used) : std::nullopt;
            // The parse must use exactly the block's bytes. Otherwise bytes the parse did not
            // consume would be lost when the block is rewritten.
            if (!layout.body || used != block.length)
                return refuse(QStringLiteral("its VORBIS_COMMENT block could not be read in full"));
        }
        layout.blocks.push_back(block);
        offset = block.end();
        if (block.last)
            break;
    }
    layout.audioStart = offset;
    // The metadata must lead to a frame (sync code 0xFFF8 or 0xFFF9), or the blocks were misread.
    if (layout.audioStart < reader.size()) {
        const auto sync = reader.read(layout.audioStart, 2);
        if (!sync || quint8(sync->at(0)) != 0xFF || (quint8(sync->at(1)) & 0xFE) != 0xF8)
            return refuse(QStringLiteral("no audio frame follows the metadata blocks"));
    }
    return layout;
}

// A piece of the new file: bytes of its own, or a range of the old file.
struct Piece
{
    // Non-empty bytes are written as they are; empty bytes mean copying `length` bytes of the old
    // file from `from`.
    QByteArray bytes;
    qint64 from = 0;
    qint64 length = 0;
};

// The whole file anew: everything in front of the first block, the blocks in their order with
// the comments (after STREAMINFO when there were none) followed by fresh padding, old padding
// dropped, then the audio.
std::vector<Piece> rewrittenFile(const Layout &layout, qint64 streamStart, const QByteArray &body, qint64 fileSize)
{
    struct NewBlock
    {
        int type;
        QByteArray bytes; // own body, or
        qint64 from = 0; // the old body's range
        qint64 length = 0;
    };
    std::vector<NewBlock> blocks;
    auto addComments = [&] {
        blocks.push_back({CommentType, body});
        blocks.push_back({PaddingType, QByteArray(FlacWriter::NewPadding, '\0')});
    };
    // Comparing with the optional is true only when it holds i. The old comment block is replaced
    // by the new body and fresh padding, and every old PADDING block is dropped.
    for (size_t i = 0; i < layout.blocks.size(); ++i) {
        const Block &old = layout.blocks[i];
        if (i == layout.comments)
            addComments();
        else if (old.type != PaddingType)
            blocks.push_back({old.type, {}, old.offset + HeaderSize, old.length});
        // A stream without comments gets them right after STREAMINFO, at index 0.
        if (i == 0 && !layout.comments)
            addComments();
    }
    // The first piece copies everything up to and including "fLaC".
    std::vector<Piece> pieces {{{}, 0, streamStart + 4}};
    for (size_t i = 0; i < blocks.size(); ++i) {
        const NewBlock &block = blocks[i];
        // An old block of length 0 also counts as own. It then gets a header of length 0 and no
        // body, which is the same block.
        const bool own = block.length == 0;
        // The old last flags are ignored, and only the final new block is marked last.
        pieces.push_back({blockHeader(block.type, i + 1 == blocks.size(), own ? block.bytes.size() : block.length)});
        if (!own)
            pieces.push_back({{}, block.from, block.length});
        else if (!block.bytes.isEmpty())
            pieces.push_back({block.bytes});
    }
    // The audio is copied unchanged from its old start to the end of the file.
    pieces.push_back({{}, layout.audioStart, fileSize - layout.audioStart});
    return pieces;
}

bool writeFile(QFile &file, const std::vector<Piece> &pieces, QString &error)
{
    AtomicFile::StreamedReplacement copy(file.fileName());
    bool ok = copy.open();
    for (const Piece &piece : pieces) {
        if (!ok)
            break;
        // Each piece either copies a range of the opened file or appends new bytes, and the loop
        // stops at the first failure.
        ok = piece.bytes.isEmpty() ? copy.copy(file, piece.from, piece.length) : copy.append(piece.bytes);
    }
    if (ok && copy.commit())
        return true;
    error = copy.error();
    return false;
}

// A stream in memory: the new content replaces the buffer's.
bool writeBuffer(QBuffer &buffer, const std::vector<Piece> &pieces)
{
    QByteArray content;
    for (const Piece &piece : pieces)
        content += piece.bytes.isEmpty() ? buffer.data().mid(piece.from, piece.length) : piece.bytes;
    buffer.buffer() = content;
    return buffer.seek(0);
}

// Writes `bytes` over the file's bytes at `offset`, which were `old`: only the span that differs,
// so that a small change dirties no more of the file than it must.
bool writeOver(QIODevice &stream, qint64 offset, const QByteArray &bytes, const QByteArray &old, QString &error)
{
    qsizetype first = 0;
    qsizetype end = bytes.size();
    // Only equal sizes are trimmed, and a size change writes everything. For example, old "abcd"
    // and new "abXd" give first 2 and end 3, so one byte is written at offset + 2.
    if (old.size() == bytes.size()) {
        while (first < end && bytes[first] == old[first])
            ++first;
        while (end > first && bytes[end - 1] == old[end - 1])
            --end;
        if (first == end)
            return true;
    }
    auto *file = qobject_cast<QFile *>(&stream);
    const QByteArray span = bytes.sliced(first, end - first);
    // Only a QFile is flushed.
    if (stream.seek(offset + first) && stream.write(span) == span.size() && (!file || file->flush()))
        return true;
    error = stream.errorString();
    return false;
}

} // namespace

namespace FlacWriter {

bool save(WindowedReader &reader, qint64 streamStart, const QStringList &lines, QString &error)
{
    QIODevice &stream = reader.device();
    auto *file = qobject_cast<QFile *>(&stream);
    const QString shownName = file ? QStringLiteral("\"%1\"").arg(file->fileName()) : QStringLiteral("the stream");
    const Layout layout = inspect(reader, streamStart);
    if (!layout.refusal.isEmpty()) {
        error = QStringLiteral("The Vorbis comments of %1 were not written: %2, and Orlenta writes into no FLAC file "
                               "whose metadata it cannot read in full. The file was left as it is.")
                    .arg(shownName, layout.refusal);
        return false;
    }
    TVorbisCommentBody oldBody;
    // This vendor is used only when the stream had no comment block.
    oldBody.vendor = QByteArrayLiteral("Orlenta");
    const auto body = (layout.body ? *layout.body : oldBody).withLines(lines, error);
    if (!body)
        return false;
    const QByteArray bytes = body->render();
    // Checked here because blockHeader keeps only 24 bits of the length.
    if (bytes.size() >= BlockSizeLimit) {
        error = QStringLiteral("The Vorbis comments would take %1 bytes; a FLAC block holds less than 16 MiB, so "
                               "they were not written.")
                    .arg(bytes.size());
        return false;
    }

    // The room an in-place save may use: the comment block (if any) and a PADDING block right after.
    const std::vector<Block> &blocks = layout.blocks;
    // Without a comment block, the room begins at the end of STREAMINFO, and the block that may be
    // padding is block 1.
    size_t next = layout.comments ? *layout.comments : 1;
    const qint64 roomStart = layout.comments ? blocks[next].offset : blocks[0].end();
    qint64 roomEnd = roomStart;
    bool roomLast = false;
    if (layout.comments) {
        roomEnd = blocks[next].end();
        roomLast = blocks[next].last;
        ++next;
    }
    // A PADDING block directly after the comments, or after STREAMINFO when there are none, adds
    // to the room.
    if (next < blocks.size() && blocks[next].type == PaddingType) {
        roomEnd = blocks[next].end();
        roomLast = blocks[next].last;
    }
    const qint64 room = roomEnd - roomStart;
    const qint64 needed = HeaderSize + bytes.size();
    // The block must fill the room exactly or leave at least a padding header's 4 bytes. For
    // example, room 100 and needed 98 leave 2 bytes, which is too few, so the file is rewritten.
    if (room == needed || room >= needed + HeaderSize) {
        // The comment block inherits the last flag only when it fills the whole room.
        QByteArray blockBytes = blockHeader(CommentType, room == needed && roomLast, bytes.size()) + bytes;
        if (room > needed) {
            // For example, room 200 and needed 150 give a padding body of 46 bytes.
            const qint64 padding = room - needed - HeaderSize;
            blockBytes += blockHeader(PaddingType, roomLast, padding) + QByteArray(padding, '\0');
        }
        // When the read fails, the empty old bytes differ in size, so writeOver writes the whole
        // span.
        const auto oldBytes = reader.read(roomStart, room);
        if (writeOver(stream, roomStart, blockBytes, oldBytes.value_or(QByteArray()), error))
            return true;
        error = QStringLiteral("Writing the Vorbis comments into %1 failed: %2").arg(shownName, error);
        return false;
    }

    const std::vector<Piece> pieces = rewrittenFile(layout, streamStart, bytes, reader.size());
    if (file && writeFile(*file, pieces, error))
        return true;
    if (file) {
        error = QStringLiteral("Saving %1 failed: %2").arg(shownName, error);
        return false;
    }
    // A stream in memory is rebuilt whole, since it has no file to replace.
    if (auto *buffer = qobject_cast<QBuffer *>(&stream))
        return writeBuffer(*buffer, pieces);
    error = QStringLiteral("The Vorbis comments need more room than the stream has, and a stream that is not a file "
                           "cannot be rewritten.");
    return false;
}

} // namespace FlacWriter
