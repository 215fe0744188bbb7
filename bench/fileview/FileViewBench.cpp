// The file view over lists of 1,000 and 10,000 files built in memory: how long each operation
// takes per row. Work that scans the list for every row shows as a per-row cost ten times higher
// on the larger list; the program fails when any operation's per-row cost grows more than
// threefold (sorting may grow by its logarithm).
#include "app/FileView.h"
#include "app/FileViewModel.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/TaggedFileListEvents.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

int Rounds = 3;

void fill(TTaggedFileList &list, int count)
{
    for (int i = 0; i < count; ++i) {
        TTaggedFile &file = list.Add();
        file.SetFilename(QStringLiteral("/music/Artist %1/%2 Track.mp3").arg(i % 97).arg(i, 5, 10, QChar(u'0')));
        TTagID3v2 &id3v2 = file.TagID3v2();
        id3v2.SetTitle(QStringLiteral("Title %1").arg((i * 7919) % count));
        id3v2.SetArtist(QStringLiteral("Artist %1").arg(i % 97));
        id3v2.SetAlbum(QStringLiteral("Album %1").arg(i % 500));
        id3v2.SetYear(quint32(1960 + i % 60));
        id3v2.SetTrackNo(quint32(i % 20 + 1));
        if (i % 2)
            file.TagID3v1().SetTitle(QStringLiteral("Title %1").arg(i));
        if (i % 10 == 0)
            id3v2.UserStringTags().setValue(QStringLiteral("MusicBrainz Album Artist"), QStringLiteral("Various"));
        // Half the files unsaved, as after the corrections of a load.
        id3v2.SetChanged(i % 2 == 0);
        file.TagID3v1().SetChanged(false);
    }
}

// Reads every role the view asks for of every cell, as painting all rows would.
int readAll(const QAbstractItemModel &model, const QModelIndex &parent)
{
    int cells = 0;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            for (const int role :
                {Qt::DisplayRole, Qt::DecorationRole, Qt::BackgroundRole, Qt::ForegroundRole, Qt::TextAlignmentRole})
                cells += index.data(role).isValid() ? 1 : 0;
            if (index.parent() != parent)
                return -1;
        }
        cells += readAll(model, model.index(row, 0, parent));
    }
    return cells;
}

// Microseconds per file of each operation on a list of `count` files (best of the rounds).
std::map<std::string, double> measure(int count)
{
    std::map<std::string, double> best;
    for (int round = 0; round < Rounds; ++round) {
        QTemporaryDir databases;
        TTaggedFileList list(databases.path());
        TFileView view;
        view.resize(1000, 600);
        view.SetFileList(list);
        view.show();
        TFileViewModel &model = *view.FileModel();
        QElapsedTimer timer;
        const auto time = [&](const char *name, const std::function<void()> &operation) {
            timer.start();
            operation();
            QApplication::processEvents();
            const double perFile = double(timer.nsecsElapsed()) / 1000.0 / count;
            auto [entry, inserted] = best.try_emplace(name, perFile);
            if (!inserted)
                entry->second = std::min(entry->second, perFile);
        };
        time("add rows", [&] { fill(list, count); });
        time("read every cell", [&] {
            if (readAll(model, QModelIndex()) < 0)
                std::fprintf(stderr, "a child's parent is wrong\n");
        });
        time("all files changed", [&] { emit list.Events()->FilesChanged(0, count - 1); });
        // A save tells of each file it wrote on its own.
        time("each file changed", [&] {
            for (int i = 0; i < count; ++i)
                list.NotifyFileChanged(i);
        });
        time("expand all", [&] { view.expandAll(); });
        time("select all", [&] { view.selectAll(); });
        time("selected files", [&] { (void)view.SelectedFiles(); });
        time("current file", [&] { (void)view.CurrentTaggedFile(); });
        time("sort by title", [&] { view.SortFilesBy(TFileViewModel::ColTitle, Qt::AscendingOrder); });
        time("sort reversed", [&] { view.SortFilesBy(TFileViewModel::ColTitle, Qt::DescendingOrder); });
        time("filter", [&] { view.SetFilterText(QStringLiteral("Artist 1")); });
        time("filter cleared", [&] { view.SetFilterText(QString()); });
        time("collapse all", [&] { view.collapseAll(); });
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // `bench_fileview COUNT`: one round on COUNT files, for a profiler.
    if (argc > 1) {
        Rounds = 1;
        for (const auto &[name, perFile] : measure(std::atoi(argv[1])))
            std::printf("  %-18s %9.2f\n", name.c_str(), perFile);
        return 0;
    }
    const auto small = measure(1000);
    const auto large = measure(10000);
    std::printf("fileview: microseconds per file, 1,000 and 10,000 files (best of %d)\n", Rounds);
    bool flat = true;
    for (const auto &[name, perFile] : large) {
        const double growth = perFile / std::max(small.at(name), 0.01);
        // Sorting grows by log2(10,000) / log2(1,000), a third more; three times is a scan.
        const bool ok = growth <= 3.0 || perFile < 0.5;
        flat = flat && ok;
        std::printf("  %-18s %9.2f %9.2f  x%.2f%s\n", name.c_str(), small.at(name), perFile, growth,
            ok ? "" : "  (grows with the list)");
    }
    return flat ? 0 : 1;
}
