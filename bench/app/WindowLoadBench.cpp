// The window loading a folder, offscreen, as a user sees it: how long until the first rows show,
// the longest time the event loop is kept from running during the load (and its corrections), the
// whole load, and the peak memory of the process.
//
//   bench_window_load DIR    prints "first_rows_ms stall_ms load_ms peak_kib rows"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "tags/TaggedFileList.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_window_load DIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    TOrlentaApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);

    TformMain window({home.filePath(QStringLiteral("data")), QString()});
    window.show();
    QCoreApplication::processEvents();
    // After the show, which puts the stored settings in place.
    window.Actions()["aLoadRecursive"]->setChecked(true);
    // No questions about unknown artists: nobody is there to answer them.
    for (const char *name : {"cbAutoCorrectURLs", "cbAutoCorrectGenres"})
        if (auto *box = window.findChild<QCheckBox *>(QString::fromLatin1(name)))
            box->setChecked(false);
    const auto *files = window.findChild<QTreeView *>(QStringLiteral("vstFiles"));

    QElapsedTimer clock;
    qint64 firstRows = -1;
    qint64 longestStall = 0;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
        if (firstRows < 0 && files->model() && files->model()->rowCount() > 0)
            firstRows = now;
    });
    bool done = false;
    QObject::connect(&window, &TformMain::FolderLoaded, [&] { done = true; });
    clock.start();
    ticker.start();
    window.LoadFolder(folder);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 loadTime = clock.elapsed();
    // The end of the load is a wait of its own until the ticker's next turn.
    longestStall = std::max(longestStall, loadTime - lastTick);
    struct rusage usage
    {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld %lld %lld %ld %d\n", static_cast<long long>(firstRows), static_cast<long long>(longestStall),
        static_cast<long long>(loadTime), usage.ru_maxrss, files->model() ? files->model()->rowCount() : 0);
    std::fprintf(stderr, "%d files listed\n", window.FileList().Count());
    return 0;
}
