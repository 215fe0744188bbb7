// Saves a title change into 1,000 MP3 files whose tag has padding (written in place) and into 1,000
// whose tag must grow (rewritten), each against a bare program doing the same I/O: rewriting the
// tag's bytes in place, and copying the file durably (write a copy, fdatasync, rename it over the
// original). Each save is a whole edit: load the tag, change the title, save. The passes alternate
// within each round, and the medians of the rounds are compared.
//
//   bench_id3v2_write [ROUNDS] [AUDIO_KB]
#include "tags/id3v2/ID3v2Support.h"
#include "tags/id3v2/TagID3v2.h"

#include "WriteBenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace WriteBench;

namespace {

QByteArray mp3(int index, int padding, int audioSize)
{
    TTagID3v2 tag;
    tag.AutoChangeTagToPreferredVersion(id3v23);
    tag.SetTitle(QStringLiteral("Title %1").arg(index));
    tag.SetArtist(QStringLiteral("Artist"));
    tag.SetAlbum(QStringLiteral("Album"));
    QByteArray file = tag.BuildTag();
    file.append(QByteArray(padding, '\0'));
    QByteArray size;
    AppendSyncSafe32(size, quint32(file.size() - 10));
    file.replace(6, 4, size);
    // MPEG-1 Layer 3 frames at 128 kbit/s, 44.1 kHz, as the reader expects behind the tag.
    QByteArray audio(audioSize, char(index));
    for (int at = 0; at + 4 <= audioSize; at += 417)
        audio.replace(at, 4, QByteArray("\xFF\xFB\x90\x44", 4));
    return file + audio;
}

bool saveTitle(const QString &path, const QString &title)
{
    TTagID3v2 tag;
    if (!tag.LoadFromFile(path))
        return false;
    tag.SetTitle(title);
    if (tag.SaveToFile(path))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(tag.LastError()));
    return false;
}

// What any writer must do for a change that fits: read the header and tag, write the tag's bytes
// back over themselves.
bool bareInPlace(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char header[10];
    bool ok = ::pread(fd, header, 10, 0) == 10;
    const size_t size = ok
        ? 10 + ((header[6] & 0x7Fu) << 21 | (header[7] & 0x7Fu) << 14 | (header[8] & 0x7Fu) << 7 | (header[9] & 0x7Fu))
        : 0;
    QByteArray tag(qsizetype(size), Qt::Uninitialized);
    ok = ok && ::pread(fd, tag.data(), size, 0) == ssize_t(size)
        && ::pwrite(fd, tag.constData(), size, 0) == ssize_t(size);
    return ::close(fd) == 0 && ok;
}

} // namespace

int main(int argc, char **argv)
{
    // The writer adds no padding, so a title longer than the last round's never fits.
    auto growingTitle
        = [](int round) { return QStringLiteral("A longer title %1 ").arg(round) + QString(16 * (round + 1), u'x'); };
    return runWriterBenchmark(argc, argv, {"id3v2", "mp3", mp3, saveTitle, bareInPlace, growingTitle});
}
