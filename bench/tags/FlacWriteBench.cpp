// Saves a title change into 1,000 FLAC files whose comments are followed by padding (written in
// place) and into 1,000 whose comments must grow past it (rewritten), each against a bare program
// doing the same I/O: rewriting the comment block's bytes in place, and copying the file durably.
// Each save is a whole edit: load the comments, change the title, save. The passes alternate within
// each round, and the medians of the rounds are compared.
//
//   bench_flac_write [ROUNDS] [AUDIO_KB]
#include "tags/vorbis/FlacWriter.h"
#include "tags/vorbis/TagVorbis.h"

#include "WriteBenchSupport.h"

#include <QDir>
#include <QTemporaryDir>

using namespace WriteBench;

namespace {

constexpr qint64 CommentOffset = 4 + 4 + 34; // "fLaC", then the STREAMINFO block

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray blockHeader(int type, bool last, qint64 length)
{
    const char header[4] = {char((last ? 0x80 : 0) | type), char(length >> 16), char(length >> 8), char(length)};
    return QByteArray(header, 4);
}

QByteArray flac(int index, int padding, int audioSize)
{
    // 4096-sample blocks, 44.1 kHz, 2 channels, 16 bits, no MD5.
    QByteArray streamInfo("\x10\x00\x10\x00\x00\x00\x00\x00\x00\x00\x0A\xC4\x42\xF0\x00\x00\x00\x00", 18);
    streamInfo += QByteArray(16, '\0');
    QByteArray comments = le32(7) + "Orlenta" + le32(3);
    for (const QByteArray &line : {QByteArray("TITLE=Title ") + QByteArray::number(index), QByteArray("ARTIST=Artist"),
             QByteArray("ALBUM=Album")})
        comments += le32(quint32(line.size())) + line;
    QByteArray file
        = "fLaC" + blockHeader(0, false, 34) + streamInfo + blockHeader(4, padding == 0, comments.size()) + comments;
    if (padding > 0)
        file += blockHeader(1, true, padding) + QByteArray(padding, '\0');
    // Frames begin with the sync code 0xFFF8; the bytes behind it are never decoded here.
    QByteArray audio(audioSize, char(index));
    for (int at = 0; at + 2 <= audioSize; at += 4096)
        audio.replace(at, 2, QByteArray("\xFF\xF8", 2));
    return file + audio;
}

bool saveTitle(const QString &path, const QString &title)
{
    TTagVorbis tag;
    if (!tag.LoadFromFile(path))
        return false;
    tag.SetTitle(title);
    if (tag.SaveToFile(path))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(tag.LastError()));
    return false;
}

// What any writer must do for a change that fits: read the comment block's header and body and
// write them back over themselves.
bool bareInPlace(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char header[4];
    bool ok = ::pread(fd, header, 4, CommentOffset) == 4;
    const size_t size = ok ? 4 + (size_t(header[1]) << 16 | size_t(header[2]) << 8 | header[3]) : 0;
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    ok = ok && ::pread(fd, block.data(), size, CommentOffset) == ssize_t(size)
        && ::pwrite(fd, block.constData(), size, CommentOffset) == ssize_t(size);
    return ::close(fd) == 0 && ok;
}

} // namespace

int main(int argc, char **argv)
{
    // A rewrite leaves fresh padding, so each round's title outgrows it and the last title.
    auto growingTitle = [](int round) {
        return QStringLiteral("A longer title %1 ").arg(round)
            + QString(int(FlacWriter::NewPadding) * 2 * (round + 1), u'x');
    };
    return runWriterBenchmark(argc, argv, {"flac", "flac", flac, saveTitle, bareInPlace, growingTitle});
}
