// The file view driven as a user would: header clicks, Select all, Select next and the quick
// filter, over a loaded folder.
#include "FileViewFixture.h"

#include "app/FileFilterBar.h"
#include "app/FileView.h"
#include "tags/id3v2/TagID3v2.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

class FileViewTest : public FileViewFixture
{
protected:
    FileViewTest()
    {
        load();
        m_view.SetFileList(m_list);
        m_view.resize(900, 300);
        m_view.show();
    }

    TFileViewModel &model() { return *m_view.FileModel(); }
    QModelIndex row(const QString &name) { return model().IndexOfFile(&file(name)); }

    QStringList names(const QList<TTaggedFile *> &files)
    {
        QStringList result;
        for (const TTaggedFile *each : files)
            result << each->FilenameOnly();
        return result;
    }

    QStringList titles()
    {
        QStringList result;
        for (int i = 0; i < model().rowCount(); ++i)
            result << model().index(i, TFileViewModel::ColTitle).data().toString();
        return result;
    }

    void clickHeader(int column)
    {
        QHeaderView *header = m_view.header();
        const QPoint at(
            header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // The selected rows as "file/tag description", in selection order.
    QStringList selectedRows()
    {
        QStringList result;
        for (const QModelIndex &index : m_view.selectionModel()->selectedRows()) {
            const TFileRow r = *model().Row(index);
            result << r.file->FilenameOnly()
                    + (r.kind == TFileRowKind::File ? QString() : u'/' + index.siblingAtColumn(2).data().toString());
        }
        result.sort();
        return result;
    }

    TFileView m_view;
};

TEST_F(FileViewTest, HeaderClicksSortKeepSelectionAndReverse)
{
    EXPECT_TRUE(m_view.isColumnHidden(TFileViewModel::ColPath));
    m_view.SetPathColumnVisible(true);
    EXPECT_FALSE(m_view.isColumnHidden(TFileViewModel::ColPath));
    EXPECT_EQ(m_view.columnWidth(TFileViewModel::ColFilename), 150);
    EXPECT_EQ(m_view.columnWidth(TFileViewModel::ColTags), 56);

    m_view.expand(row("b.mp3"));
    m_view.selectionModel()->setCurrentIndex(
        row("c.wav"), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QSignalSpy sorted(&m_view, &TFileView::FilesSorted);

    clickHeader(TFileViewModel::ColTitle);
    EXPECT_EQ(titles(), (QStringList {"", "Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(m_view.header()->sortIndicatorSection(), int(TFileViewModel::ColTitle));
    EXPECT_EQ(m_view.header()->sortIndicatorOrder(), Qt::AscendingOrder);

    clickHeader(TFileViewModel::ColTitle);
    EXPECT_EQ(titles(), (QStringList {"Gamma", "Beta", "Alpha", ""}));
    EXPECT_EQ(m_view.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(sorted.size(), 2);

    // Selection, focus and expansion stayed with their files.
    EXPECT_EQ(names(m_view.SelectedFiles()), QStringList {"c.wav"});
    EXPECT_EQ(model().FileOf(m_view.currentIndex()), &file("c.wav"));
    EXPECT_TRUE(m_view.isExpanded(row("b.mp3")));
    EXPECT_FALSE(m_view.isExpanded(row("a.flac")));

    // Tags and Genres do not sort, and the glyph stays where the order came from.
    clickHeader(TFileViewModel::ColTags);
    EXPECT_EQ(titles(), (QStringList {"Gamma", "Beta", "Alpha", ""}));
    EXPECT_EQ(m_view.header()->sortIndicatorSection(), int(TFileViewModel::ColTitle));
    EXPECT_EQ(m_view.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Another column starts ascending.
    clickHeader(TFileViewModel::ColFilename);
    EXPECT_EQ(titles(), (QStringList {"Alpha", "Beta", "Gamma", ""}));
    EXPECT_EQ(sorted.size(), 3);

    // While a load runs a click is ignored, glyph included.
    m_list.StartLoadFromPath(m_dir.path());
    clickHeader(TFileViewModel::ColTitle);
    EXPECT_EQ(m_view.header()->sortIndicatorSection(), -1) << "a new load shows the list in found order";
    waitForLoad();
    EXPECT_EQ(sorted.size(), 3);
}

TEST_F(FileViewTest, SelectNextFileStaysOnItsLevel)
{
    // Nothing selected: the first row.
    m_view.SelectNextFile();
    EXPECT_EQ(selectedRows(), QStringList {"a.flac"});
    m_view.SelectNextFile();
    EXPECT_EQ(selectedRows(), QStringList {"b.mp3"});

    // A tag row moves to the file's next tag row, and no further.
    m_view.expand(row("b.mp3"));
    m_view.selectionModel()->select(
        model().index(0, 0, row("b.mp3")), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view.SelectNextFile();
    EXPECT_EQ(selectedRows(), QStringList {"b.mp3/ID3v2.3"});
    EXPECT_EQ(m_view.currentIndex().parent(), row("b.mp3"));
    m_view.SelectNextFile();
    EXPECT_EQ(selectedRows(), QStringList {"b.mp3/ID3v2.3"});

    // Two rows selected: nothing happens.
    m_view.selectionModel()->select(row("d.mp3"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_view.SelectNextFile();
    EXPECT_EQ(selectedRows(), (QStringList {"b.mp3/ID3v2.3", "d.mp3"}));

    // Rows the filter hides are passed over.
    m_view.SetFilterText(QStringLiteral("am")); // Yam and Gamma
    m_view.selectionModel()->select(row("a.flac"), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view.SelectNextFile();
    EXPECT_EQ(selectedRows(), QStringList {"c.wav"});
}

TEST_F(FileViewTest, SelectAllTakesEveryShownRowAndTheCurrentFileFollows)
{
    EXPECT_EQ(m_view.CurrentTaggedFile().file, nullptr);

    m_view.expand(row("b.mp3"));
    m_view.expand(model().index(1, 0, row("b.mp3")));
    m_view.expand(row("c.wav"));
    m_view.setFocus();
    QTest::keyClick(&m_view, Qt::Key_A, Qt::ControlModifier);
    // The rows shown: tag rows of opened files only.
    EXPECT_EQ(selectedRows(),
        (QStringList {
            "a.flac", "b.mp3", "b.mp3/ID3v1.1", "b.mp3/ID3v2.3", "b.mp3/MBrainz", "c.wav", "c.wav/Wave", "d.mp3"}));
    EXPECT_EQ(names(m_view.SelectedFiles()), (QStringList {"a.flac", "b.mp3", "c.wav", "d.mp3"}));
    EXPECT_TRUE(m_view.CurrentTaggedFile().multiSelection);
    EXPECT_EQ(m_view.CurrentTaggedFile().file, &MultiSelectionTaggedFile());

    // View order, not selection order: after a sort too.
    m_view.SortFilesBy(TFileViewModel::ColTitle, Qt::DescendingOrder);
    EXPECT_EQ(names(m_view.SelectedFiles()), (QStringList {"c.wav", "b.mp3", "a.flac", "d.mp3"}));

    // The filter drops hidden files from the selection, and Select all leaves them out.
    m_view.SetFilterText(QStringLiteral("road"));
    EXPECT_EQ(names(m_view.SelectedFiles()), (QStringList {"b.mp3", "a.flac"}));
    m_view.clearSelection();
    m_view.selectAll();
    EXPECT_EQ(names(m_view.SelectedFiles()), (QStringList {"b.mp3", "a.flac"}));

    // One tag row selected stands for its file.
    m_view.selectionModel()->select(
        model().index(0, 0, row("a.flac")), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const TCurrentTaggedFile current = m_view.CurrentTaggedFile();
    EXPECT_EQ(current.file, &file("a.flac"));
    EXPECT_FALSE(current.multiSelection);
}

TEST_F(FileViewTest, FilterBarHidesRowsAndCounts)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *bar = new TFileFilterBar(m_view, &page);
    layout->addWidget(bar);
    auto *edit = WidgetTestSupport::child<QLineEdit>(page, "edFilter");
    auto *count = WidgetTestSupport::child<QLabel>(page, "lblFilterCount");
    ASSERT_TRUE(edit && count);
    EXPECT_EQ(count->text(), QStringLiteral("4 of 4 files"));

    QTest::keyClicks(edit, QStringLiteral("GAM"));
    EXPECT_EQ(count->text(), QStringLiteral("1 of 4 files"));
    for (const char *name : {"a.flac", "b.mp3", "d.mp3"})
        EXPECT_TRUE(m_view.isRowHidden(row(name).row(), {})) << name;
    EXPECT_FALSE(m_view.isRowHidden(row("c.wav").row(), {}));

    // Hidden rows stay with their files through a sort.
    m_view.SortFilesBy(TFileViewModel::ColTitle, Qt::DescendingOrder);
    for (const char *name : {"a.flac", "b.mp3", "d.mp3"})
        EXPECT_TRUE(m_view.isRowHidden(row(name).row(), {})) << name;
    EXPECT_FALSE(m_view.isRowHidden(row("c.wav").row(), {}));

    // A file that comes to match shows up.
    file("d.mp3").TagID3v2().SetTitle(QStringLiteral("Gamma too"));
    m_list.NotifyFileChanged(m_list.IndexOf(&file("d.mp3")));
    EXPECT_FALSE(m_view.isRowHidden(row("d.mp3").row(), {}));
    EXPECT_EQ(count->text(), QStringLiteral("2 of 4 files"));

    edit->clear();
    EXPECT_EQ(count->text(), QStringLiteral("4 of 4 files"));
    EXPECT_FALSE(m_view.isRowHidden(row("a.flac").row(), {}));

    // A new load counts its files as they come.
    m_list.StartLoadFromPath(m_dir.path());
    waitForLoad();
    EXPECT_EQ(count->text(), QStringLiteral("4 of 4 files"));
}

} // namespace
