/*
 * Drives a database page: a QTreeView, a list model over an artist database, and New, Edit and
 * Delete actions that TDatabasePage binds together. The fixture adds three links in mixed order
 * and case, then refreshes once. The tests check column texts and widths, check that header clicks
 * sort the database itself, and check that the rows follow the database only at the next Refresh.
 * They also check that Edit and Delete are enabled only while a row is selected and send that row
 * in their signals. The genre model tests split each artist's genre list into a primary column and
 * a remaining column, and check how those columns sort.
 */
#include "app/DatabasePage.h"
#include "app/DatabaseListModels.h"

#include "WidgetTestSupport.h"
#include "tags/artists/ArtistDatabases.h"

#include <QAction>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using namespace WidgetTestSupport;

namespace {

// Collects the display text of every top-level row in one column.
QStringList columnTexts(const QAbstractItemModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

// Collects the display text of every column in one top-level row.
QStringList rowTexts(const QAbstractItemModel &model, int row)
{
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column)
        texts << model.index(row, column).data().toString();
    return texts;
}

// A database page as the window shows it: the list view with its page actions.
class DatabasePageTest : public ::testing::Test
{
protected:
    DatabasePageTest()
    {
        // The links are added unsorted and in mixed case, so each header sort produces a different
        // order.
        m_links.AddLink(QStringLiteral("Cello"), QStringLiteral("WPUB"), QStringLiteral("http://c.example"));
        m_links.AddLink(QStringLiteral("alto"), QStringLiteral("Bootlegs"), QStringLiteral("http://b.example"));
        m_links.AddLink(QStringLiteral("Bass"), QStringLiteral("WOAR"), QStringLiteral("http://A.example"));
        m_view.resize(600, 300);
        m_page.Refresh(); // as the window does when the page comes to the front
    }

    void clickHeader(int column)
    {
        // The click lands 10 pixels into the section at half the header's height, going through
        // the real header so the page's own click handling runs.
        const QHeaderView *header = m_view.header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }
    // Gives the centre of the row's first cell. It is meaningful only after the view has been
    // shown and laid out.
    QPoint rowPoint(int row) const { return m_view.visualRect(m_model.index(row, 0)).center(); }

    // Members are built in declaration order, so this line must stay first.
    QApplication &m_application = application(); // before any widget
    TArtistLinkDatabase m_links;
    // The model reads m_links by reference, which is why the database is declared before it.
    TArtistLinkListModel m_model {m_links};
    QTreeView m_view;
    QAction m_new {QStringLiteral("New...")};
    QAction m_edit {QStringLiteral("Edit...")};
    QAction m_delete {QStringLiteral("Delete")};
    // The page is declared last, after everything it points to, so it is destroyed first.
    TDatabasePage m_page {&m_view, &m_model, &m_new, &m_edit, &m_delete};
};

} // namespace

TEST_F(DatabasePageTest, ShowsTheLinksInTheirColumns)
{
    m_view.show();
    ASSERT_EQ(m_model.columnCount(), 3);
    EXPECT_EQ(m_model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Band"));
    EXPECT_EQ(m_model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Type"));
    EXPECT_EQ(m_model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("URL"));
    EXPECT_EQ(m_view.header()->sectionSize(0), 200);
    EXPECT_EQ(m_view.header()->sectionSize(1), 150);
    // The first two columns have fixed widths of 200 and 150. The last column takes the rest: 600
    // minus 350 minus the two frame borders.
    EXPECT_EQ(m_view.header()->sectionSize(2), 600 - 350 - m_view.frameWidth() * 2); // the rest
    // Refresh does not sort, so row 1 is still the second link added.
    EXPECT_EQ(rowTexts(m_model, 1),
        QStringList({QStringLiteral("alto"), QStringLiteral("Bootlegs"), QStringLiteral("http://b.example")}));
}

TEST_F(DatabasePageTest, HeaderClickSortsTheDatabase)
{
    m_view.show();
    clickHeader(1);
    // Sorting by type gives Bootlegs, WOAR, WPUB.
    EXPECT_EQ(columnTexts(m_model, 1),
        QStringList({QStringLiteral("Bootlegs"), QStringLiteral("WOAR"), QStringLiteral("WPUB")}));
    EXPECT_EQ(m_links.Items(0).LinkType, QStringLiteral("Bootlegs")); // the database itself, not a view of it
    clickHeader(2);
    // Sorting by URL orders A.example, b.example, c.example, which brings the artists to Bass,
    // alto, Cello.
    EXPECT_EQ(columnTexts(m_model, 0),
        QStringList({QStringLiteral("Bass"), QStringLiteral("alto"), QStringLiteral("Cello")}));
    clickHeader(0);
    // Artists are compared without case. Plain code order would have put "alto" last, after
    // "Cello".
    EXPECT_EQ(columnTexts(m_model, 0),
        QStringList({QStringLiteral("alto"), QStringLiteral("Bass"), QStringLiteral("Cello")}));
    // A second click sorts the same way again.
    clickHeader(0);
    EXPECT_EQ(columnTexts(m_model, 0),
        QStringList({QStringLiteral("alto"), QStringLiteral("Bass"), QStringLiteral("Cello")}));
}

// The database changes behind the view: the rows follow at the next refresh, and a row that went
// away meanwhile shows empty instead of reading past the end.
TEST_F(DatabasePageTest, RefreshTakesTheDatabaseAsItIsNow)
{
    m_links.AddLink(QStringLiteral("Drums"), QStringLiteral("WOAR"), QStringLiteral("http://d.example"));
    // The model keeps the count from the last refresh until the page is refreshed again.
    EXPECT_EQ(m_model.rowCount(), 3);
    m_page.Refresh();
    EXPECT_EQ(m_model.rowCount(), 4);
    // The higher index is deleted first, so index 2 still names the original third link. That
    // leaves two entries while the model still reports four rows.
    m_links.Delete(3);
    m_links.Delete(2);
    EXPECT_EQ(rowTexts(m_model, 3), QStringList({QString(), QString(), QString()}));
    m_page.Refresh();
    EXPECT_EQ(m_model.rowCount(), 2);
}

TEST_F(DatabasePageTest, EditAndDeleteFollowTheSelection)
{
    m_view.show();
    // New is always available; Edit and Delete wait for a selection.
    EXPECT_TRUE(m_new.isEnabled());
    EXPECT_FALSE(m_edit.isEnabled());
    EXPECT_FALSE(m_delete.isEnabled());
    QSignalSpy edits(&m_page, &TDatabasePage::editRequested);
    QSignalSpy deletions(&m_page, &TDatabasePage::deleteRequested);
    QSignalSpy news(&m_page, &TDatabasePage::newRequested);

    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, rowPoint(2));
    EXPECT_TRUE(m_edit.isEnabled());
    EXPECT_TRUE(m_delete.isEnabled());
    m_delete.trigger();
    ASSERT_EQ(deletions.size(), 1);
    // The signal carries the row that was selected when Delete was triggered.
    EXPECT_EQ(deletions.first().first().toInt(), 2);

    // Qt Test's double click is the second click of a pair.
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, rowPoint(1));
    QTest::mouseDClick(m_view.viewport(), Qt::LeftButton, {}, rowPoint(1));
    ASSERT_EQ(edits.size(), 1);
    // The double click asks for an edit of the row it hit, row 1.
    EXPECT_EQ(edits.first().first().toInt(), 1);
    m_new.trigger();
    EXPECT_EQ(news.size(), 1);

    // Ctrl+click takes the selection away; so does a refresh (and a sort).
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(1));
    EXPECT_FALSE(m_edit.isEnabled());
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, rowPoint(0));
    EXPECT_TRUE(m_edit.isEnabled());
    m_page.Refresh();
    // Refresh clears the selection, which disables Edit and Delete again.
    EXPECT_FALSE(m_edit.isEnabled());
    EXPECT_FALSE(m_delete.isEnabled());
    m_edit.trigger();
    // A disabled action sends nothing, so the edit count stays at one.
    EXPECT_EQ(edits.size(), 1);
}

TEST(DatabaseListModelsTest, SplitsTheGenresAfterThePrimaryOne)
{
    TArtistGenreDatabase genres;
    struct Case
    {
        QStringList genres;
        QString primary;
        QString more;
    };
    // The first genre is the primary one, and the rest are joined with ';'. A genre that contains
    // ';' is quoted only in the second column; as the primary it is shown bare.
    const Case cases[] = {
        {{QStringLiteral("Rock"), QStringLiteral("Pop"), QStringLiteral("Jazz")}, QStringLiteral("Rock"),
            QStringLiteral("Pop;Jazz")},
        {{QStringLiteral("Rock")}, QStringLiteral("Rock"), QString()},
        {{}, QString(), QString()},
        {{QString()}, QString(), QString()},
        // A genre holding ";" stays whole on either side.
        {{QStringLiteral("Drum;Bass"), QStringLiteral("Pop")}, QStringLiteral("Drum;Bass"), QStringLiteral("Pop")},
        {{QStringLiteral("Pop"), QStringLiteral("Drum;Bass")}, QStringLiteral("Pop"), QStringLiteral("\"Drum;Bass\"")},
    };
    for (const Case &each : cases) {
        TArtistGenre &entry = genres.Add();
        // Artists are named "Artist 1", "Artist 2" and so on, using the count right after each
        // Add.
        entry.Artist = QStringLiteral("Artist %1").arg(genres.Count());
        entry.Genres = each.genres;
    }
    const TArtistGenreListModel model(genres);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Primary Genre"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("More Genres"));
    // The primary genre column is 100 wide.
    EXPECT_EQ(model.Columns()[1].width, 100);
    for (int row = 0; row < model.rowCount(); ++row) {
        const Case &each = cases[row];
        EXPECT_EQ(rowTexts(model, row), QStringList({genres.Items(row).Artist, each.primary, each.more}))
            << each.genres.join(u'|').toStdString();
    }
}

TEST(DatabaseListModelsTest, GenreHeadersSortByArtistAndPrimaryGenre)
{
    TArtistGenreDatabase genres;
    genres.AddArtist(QStringLiteral("b"), QStringLiteral("Jazz"));
    // AddArtist splits its text at ';', so "blues;Rock" gives "blues" as the primary genre.
    genres.AddArtist(QStringLiteral("C"), QStringLiteral("blues;Rock"));
    genres.AddArtist(QStringLiteral("a"), QStringLiteral("Rock"));
    TArtistGenreListModel model(genres);
    model.SortByColumn(1);
    // Primary genres sort without case, which puts "blues" before "Jazz".
    EXPECT_EQ(
        columnTexts(model, 1), QStringList({QStringLiteral("blues"), QStringLiteral("Jazz"), QStringLiteral("Rock")}));
    model.SortByColumn(0);
    EXPECT_EQ(columnTexts(model, 0), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("C")}));
    model.SortByColumn(2); // the more-genres column does not sort
    EXPECT_EQ(columnTexts(model, 0), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("C")}));
}
