// Saves a title change into 1,000 MP3 files whose tag has padding (written in place) and into 1,000
// whose tag must grow (rewritten), each against a bare program doing the same I/O: rewriting the
// tag's bytes in place, and copying the file durably (write, fdatasync, rename over the original).
#include "tags/id3v2/ID3v2Support.h"
#include "tags/id3v2/TagID3v2.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int FileCount = 1000;
constexpr int AudioSize = 400 * 1024;

QByteArray mp3(int index, int padding)
{
    TTagID3v2 tag;
    tag.AutoChangeTagToPreferredVersion(id3v23);
    tag.SetTitle(QStringLiteral("Title %1").arg(index));
    tag.SetArtist(QStringLiteral("Artist"));
    QByteArray file = tag.BuildTag();
    file.append(QByteArray(padding, '\0'));
    QByteArray size;
    AppendSyncSafe32(size, quint32(file.size() - 10));
    file.replace(6, 4, size);
    return file + QByteArray(AudioSize, char(index));
}

QStringList makeFolder(const QString &dir, int padding)
{
    QStringList paths;
    for (int i = 0; i < FileCount; ++i) {
        const QString path = QStringLiteral("%1/%2.mp3").arg(dir).arg(i, 4, 10, QLatin1Char('0'));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(mp3(i, padding));
        paths.append(path);
    }
    ::sync();
    return paths;
}

template <typename Work>
double filesPerSecond(const QStringList &paths, Work work)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths)
        if (!work(path))
            std::fprintf(stderr, "failed: %s\n", qPrintable(path));
    return paths.size() / (double(timer.nsecsElapsed()) / 1e9);
}

bool saveTitle(const QString &path, const QString &title)
{
    TTagID3v2 tag;
    if (!tag.LoadFromFile(path))
        return false;
    tag.SetTitle(title);
    return tag.SaveToFile(path);
}

} // namespace

int main()
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-id3v2-XXXXXX"));
    QDir().mkpath(dir.filePath("pad"));
    QDir().mkpath(dir.filePath("grow"));

    QStringList padded = makeFolder(dir.filePath("pad"), 4096);
    const double inPlace = filesPerSecond(padded, [](const QString &p) { return saveTitle(p, "New title"); });
    const double bareInPlace = filesPerSecond(padded, [](const QString &p) {
        // What any writer must do: read the header and tag, write the tag's bytes back.
        const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR);
        char header[10];
        bool ok = fd >= 0 && ::pread(fd, header, 10, 0) == 10;
        const qsizetype size
            = 10 + ((header[6] & 0x7F) << 21 | (header[7] & 0x7F) << 14 | (header[8] & 0x7F) << 7 | (header[9] & 0x7F));
        QByteArray tag(size, '\0');
        ok = ok && ::pread(fd, tag.data(), size_t(size), 0) == size
            && ::pwrite(fd, tag.constData(), size_t(size), 0) == size;
        if (fd >= 0)
            ::close(fd);
        return ok;
    });

    QStringList tight = makeFolder(dir.filePath("grow"), 0);
    int round = 0;
    const double growing = filesPerSecond(tight, [&round](const QString &p) {
        return saveTitle(p, QStringLiteral("A longer title that does not fit %1").arg(++round));
    });
    const double bareCopy = filesPerSecond(tight, [](const QString &p) {
        QFile in(p);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray target = QFile::encodeName(p);
        const QByteArray temp = target + ".copy";
        const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = out >= 0;
        while (ok && !in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            ok = ::write(out, chunk.constData(), size_t(chunk.size())) == chunk.size();
        }
        ok = ok && ::fdatasync(out) == 0;
        if (out >= 0)
            ::close(out);
        return ok && ::rename(temp.constData(), target.constData()) == 0;
    });

    std::printf("id3v2 save in place: %.0f files/s, bare in-place rewrite %.0f files/s (ratio %.2f, target <= 2)\n",
        inPlace, bareInPlace, bareInPlace / inPlace);
    std::printf("id3v2 save growing: %.0f files/s, bare durable copy %.0f files/s (ratio %.2f, target <= 1.5)\n",
        growing, bareCopy, bareCopy / growing);
    return 0;
}
