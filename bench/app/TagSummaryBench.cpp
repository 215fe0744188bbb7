// The tag panel's summary of a large selection, offscreen, as a user meets it: Select all on a
// folder of 500 MP3 files with 30 frames each (most shared, some not, a shared cover), timed from
// the action until the panel shows what the files share, painted. Medians of 5 rounds.
//
//   bench_tag_summary    prints "median_ms worst_ms rows"; exits 1 above 200 ms
#include "app/Application.h"
#include "app/MainWindow.h"
#include "tags/TaggedFileList.h"
#include "tags/id3v2/TagID3v2.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int FileCount = 500;
constexpr qint64 TargetMilliseconds = 200;

// MPEG-1 Layer III frames at 128 kbit/s, 44.1 kHz (417 bytes each).
QByteArray mpegFrames(int count)
{
    QByteArray frames;
    for (int i = 0; i < count; ++i) {
        QByteArray frame(417, '\0');
        frame[0] = char(0xFF);
        frame[1] = char(0xFB);
        frame[2] = char(0x90);
        frames += frame;
    }
    return frames;
}

QByteArray cover()
{
    // Not a decodable picture: the summary copies the first file's pictures, the panel draws
    // what it can; the bytes' size is what the copy costs.
    QByteArray bytes("\xFF\xD8\xFF\xE0", 4);
    bytes += QByteArray(80 * 1024, 'c');
    return bytes + QByteArray("\xFF\xD9", 2);
}

bool writeFiles(const QString &folder)
{
    const QByteArray picture = cover();
    const QString picturePath = folder + QStringLiteral("/.cover.jpg");
    QFile coverFile(picturePath);
    if (!coverFile.open(QIODevice::WriteOnly) || coverFile.write(picture) != picture.size())
        return false;
    coverFile.close();
    for (int i = 0; i < FileCount; ++i) {
        const QString path = QStringLiteral("%1/%2.mp3").arg(folder).arg(i, 3, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(mpegFrames(8)) < 0)
            return false;
        file.close();
        TTagID3v2 tag;
        tag.SetTitle(QStringLiteral("Track %1").arg(i));
        tag.SetArtist(QStringLiteral("The Band"));
        tag.SetAlbum(QStringLiteral("The Album"));
        tag.SetYear(2006);
        tag.SetTrackString(QStringLiteral("%1/%2").arg(i % 20 + 1).arg(20));
        tag.SetGenreString(QStringLiteral("Jazz"));
        for (const char *frame : {"TCOM", "TPUB", "TENC", "TBPM", "TKEY", "TLAN", "TCOP", "TEXT", "TOPE", "TOAL"})
            tag.UpdateStringTag(QString::fromLatin1(frame), QStringLiteral("Shared ") + QString::fromLatin1(frame));
        for (int j = 0; j < 8; ++j)
            tag.UpdateUserStringTag(
                QStringLiteral("Field %1").arg(j), j < 6 ? QStringLiteral("same") : QString::number(i));
        tag.UpdateURLTag(QStringLiteral("WOAR"), QStringLiteral("https://band.example/"));
        tag.UpdateUserURLTag(QStringLiteral("Homepage"), QStringLiteral("https://band.example/home"));
        TID3v2Text &comment = tag.Comments().Add();
        comment.SetLanguage("eng");
        comment.SetText(QStringLiteral("A comment of some length that every file carries alike."));
        tag.AddPictureFromFile(3, QStringLiteral("image/jpeg"), QStringLiteral("Front"), picturePath);
        if (!tag.SaveToFile(path)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(tag.LastError()));
            return false;
        }
    }
    return QFile::remove(picturePath);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    TOrlentaApplication app(argc, argv);
    QTemporaryDir music;
    if (!writeFiles(music.path()))
        return 2;

    TformMain window({home.filePath(QStringLiteral("data")), QString()});
    window.show();
    QCoreApplication::processEvents();
    // No questions about unknown artists: nobody is there to answer them.
    for (const char *name : {"cbAutoCorrectURLs", "cbAutoCorrectGenres"})
        if (auto *box = window.findChild<QCheckBox *>(QString::fromLatin1(name)))
            box->setChecked(false);
    bool loaded = false;
    QObject::connect(&window, &TformMain::FolderLoaded, [&] { loaded = true; });
    window.LoadFolder(music.path());
    while (!loaded)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    auto *files = window.findChild<QTreeView *>(QStringLiteral("vstFiles"));
    auto *panel = window.findChild<QTreeView *>(QStringLiteral("vstQuick"));
    if (!files || !panel || window.FileList().Count() != FileCount)
        return 2;
    std::vector<qint64> times;
    int rows = 0;
    for (int round = 0; round < 5; ++round) {
        files->clearSelection();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        window.Actions()["aSelectAll"]->trigger();
        // The panel is rebuilt on the next turn of the event loop, then painted.
        while (panel->model()->rowCount() == 0 && clock.elapsed() < 10000)
            QCoreApplication::processEvents();
        panel->viewport()->repaint();
        times.push_back(clock.elapsed());
        rows = 0;
        for (int group = 0; group < panel->model()->rowCount(); ++group)
            rows += 1 + panel->model()->rowCount(panel->model()->index(group, 0));
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "%lld %lld %d\n", static_cast<long long>(times[times.size() / 2]), static_cast<long long>(times.back()), rows);
    return times[times.size() / 2] <= TargetMilliseconds ? 0 : 1;
}
