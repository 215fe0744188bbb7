// Reads the tags of a generated folder of 2,000 MP3 files (ID3v2.3 on all, a 100 KB cover on half
// of them, ID3v1 on all) and keeps every tag in memory, as a loaded folder does. Prints files per
// second and the memory the loaded tags hold.
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Even indices get a cover, so 1,000 of the 2,000 files carry one.
constexpr int FileCount = 2000;
constexpr int CoverSize = 100 * 1024;

QByteArray bytes4(char a, char b, char c, char d)
{
    QByteArray out;
    out.append(a).append(b).append(c).append(d);
    return out;
}

// Seven bits per byte with the high bit clear; for example, 200 becomes 00 00 01 48.
QByteArray syncSafe(quint32 v)
{
    return bytes4(char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F));
}

// The size field is a plain big-endian count of the body alone, followed by two zero flag bytes.
QByteArray frame(const QByteArray &id, const QByteArray &body)
{
    const quint32 n = quint32(body.size());
    return id + bytes4(char(n >> 24), char(n >> 16), char(n >> 8), char(n)) + QByteArray(2, '\0') + body;
}

QByteArray mp3File(int index, bool withCover)
{
    // The explicit lengths 7 and 6 keep the leading zero byte, which a length-less QByteArray
    // constructor would stop at.
    QByteArray frames = frame("TIT2", "\x00Title " + QByteArray::number(index))
        + frame("TPE1",
            QByteArray("\x00"
                       "Artist",
                7))
        + frame("TALB",
            QByteArray("\x00"
                       "Album",
                6))
        + frame("TRCK", "\x00" + QByteArray::number(index % 20 + 1) + "/20") + frame("TCON", QByteArray("\x00(17)", 5));
    if (withCover) {
        QByteArray cover(CoverSize, '\0');
        // The cover bytes depend on the index, so no two covers are identical.
        for (int i = 0; i < CoverSize; ++i)
            cover[i] = char((i * 131 + index) & 0xFF);
        frames += frame("APIC", QByteArray("\x00image/jpeg\x00\x03\x00", 14) + cover);
    }
    // The 1 KB of zero padding is counted in the tag size below.
    frames += QByteArray(1024, '\0');
    // The size in the header excludes the 10-byte header itself.
    QByteArray file = "ID3" + QByteArray("\x03\x00\x00", 3) + syncSafe(quint32(frames.size())) + frames;
    // A few MPEG-1 Layer 3 frames at 128 kbit/s, 44.1 kHz.
    for (int f = 0; f < 8; ++f) {
        // Each audio frame is 417 bytes, with only its 4-byte header set.
        QByteArray audio(417, '\0');
        audio[0] = char(0xFF);
        audio[1] = char(0xFB);
        audio[2] = char(0x90);
        audio[3] = char(0x44);
        file += audio;
    }
    // The 128-byte trailer holds "TAG" and then the title from offset 3; everything else is zero.
    QByteArray v1(128, '\0');
    v1.replace(0, 3, "TAG");
    v1.replace(3, 5, "Title");
    file += v1;
    return file;
}

// Returns the first number after `field`, in kB; for "VmRSS:   12345 kB" that is 12345. It returns
// -1 when the file cannot be read or the field is absent.
long memoryKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    for (int i = 0; i < FileCount; ++i) {
        QFile file(dir.filePath(QStringLiteral("track%1.mp3").arg(i, 4, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(mp3File(i, i % 2 == 0)) < 0) {
            std::fprintf(stderr, "cannot write the test folder\n");
            return 1;
        }
    }
    // Sorting by name makes the reading order follow the creation index.
    const QStringList names = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    // This baseline is taken after generation, so the difference below covers only the loading.
    const long before = memoryKb("VmRSS:");

    struct Loaded
    {
        TTagID3v1 id3v1;
        TTagID3v2 id3v2;
    };
    // Every Loaded stays alive until exit, so the growth in resident memory reflects the tags that
    // are kept.
    std::vector<std::unique_ptr<Loaded>> tags;
    tags.reserve(size_t(names.size()));
    QElapsedTimer timer;
    timer.start();
    int pictures = 0;
    for (const QString &name : names) {
        auto loaded = std::make_unique<Loaded>();
        const QString path = dir.filePath(name);
        loaded->id3v1.LoadFromFile(path);
        // Requiring valid stream info checks that the generated audio frames were recognised
        // behind the tag.
        if (!loaded->id3v2.LoadFromFile(path) || !loaded->id3v2.StreamInfo().valid) {
            std::fprintf(stderr, "%s was not read\n", qPrintable(name));
            return 1;
        }
        pictures += int(loaded->id3v2.Pictures().Count());
        tags.push_back(std::move(loaded));
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const long after = memoryKb("VmRSS:");
    std::printf("id3v2 read: %d files (%d with a 100 KB cover) in %.3f s = %.0f files/s\n", FileCount, pictures,
        seconds, FileCount / seconds);
    std::printf("id3v2 read: memory held by the loaded tags %ld KB (%.1f KB per file), peak RSS %ld KB\n",
        after - before, double(after - before) / FileCount, memoryKb("VmHWM:"));
    return 0;
}
