// The program behind bench/finder.sh.
//   finder_bench make DIR    builds a tree of 100,000 files in 5,000 folders below DIR
//   finder_bench find DIR    finds DIR/*.mp3 recursively with FindFiles and prints the count
#include "support/FileFinder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// 50 artist folders with 99 albums each: 5,000 folders of 20 files, 14 of them MP3 (some spelt
// in capitals), the rest pictures, text and other audio.
bool makeTree(const QString &root)
{
    const char *const others[] = {"cover.jpg", "back.JPG", "info.txt", "notes.nfo", "bonus.ogg", "live.flac"};
    int files = 0;
    int folders = 0;
    for (int artist = 0; artist < 50; ++artist) {
        const QString artistFolder = root + QStringLiteral("/Artist %1").arg(artist, 2, 10, QChar(u'0'));
        for (int album = -1; album < 99; ++album) {
            const QString folder
                = album < 0 ? artistFolder : artistFolder + QStringLiteral("/Album %1").arg(album, 2, 10, QChar(u'0'));
            if (!QDir().mkpath(folder))
                return false;
            ++folders;
            for (int track = 0; track < 20; ++track) {
                const QString name = track < 14
                    ? QStringLiteral("%1 Track.%2")
                          .arg(track + 1, 2, 10, QChar(u'0'))
                          .arg(track % 5 == 0 ? QStringLiteral("MP3") : QStringLiteral("mp3"))
                    : QString::fromLatin1(others[track - 14]);
                const QByteArray path = QFile::encodeName(folder + u'/' + name);
                const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0)
                    return false;
                ::close(fd);
                ++files;
            }
        }
    }
    std::printf("%d files in %d folders\n", files, folders);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s make|find DIR\n", argv[0]);
        return 2;
    }
    const QByteArray command(argv[1]);
    const QString dir = QFile::decodeName(argv[2]);
    if (command == "make")
        return makeTree(dir) ? 0 : 1;
    if (command == "find") {
        QStringList list;
        FindFiles(dir + QStringLiteral("/*.mp3"), list, true, false, true, true, false);
        std::printf("%lld\n", static_cast<long long>(list.size()));
        return 0;
    }
    std::fprintf(stderr, "unknown command %s\n", argv[1]);
    return 2;
}
