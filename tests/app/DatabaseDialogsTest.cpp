// The dialogs of the two database pages and what New, Edit and Delete do with them, through the
// real window, down to the database files.
#include "app/DatabaseDialogs.h"
#include "app/MainWindow.h"

#include "WidgetTestSupport.h"
#include "session/FreshSettings.h"
#include "tags/TaggedFileList.h"
#include "tags/artists/ArtistDatabases.h"

#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

using namespace WidgetTestSupport;

namespace {

// Looks up a line edit by object name inside a dialog, so the field lookups below stay short.
QLineEdit *edit(const QDialog &dialog, const char *name)
{
    return child<QLineEdit>(dialog, name);
}

} // namespace

TEST(DatabaseDialogs, TheLinkTypeIsShownByItsFrameAndReturnedAsTyped)
{
    application();
    // The dialog is built without being shown, so ShowLinkType and LinkType can be checked
    // directly before Execute opens it.
    TformDBURL dialog;
    auto *type = child<QComboBox>(dialog, "editType");
    ASSERT_GT(type->count(), 5);
    // The preset entries take the form code, '=', description, and the first entry's code has four
    // characters.
    EXPECT_EQ(type->itemText(0).section(u'=', 0, 0).size(), 4);

    struct Case
    {
        const char *shown;
        const char *boxText; // what the box shows; its start when it ends in "="
        const char *returned;
    };
    // A bare code selects the preset that starts with that code and '='. A code with its
    // description returns the code alone. Free text such as "Bootlegs" comes back as typed, and
    // empty stays empty.
    const Case cases[] = {
        {"WOAR", "WOAR=", "WOAR"},
        {"WPUB=Publishers official webpage", "WPUB=", "WPUB"},
        {"Bootlegs", "Bootlegs", "Bootlegs"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        dialog.ShowLinkType(QString::fromUtf8(c.shown));
        // Only the start is compared, because a selected preset also carries its description after
        // the '='.
        EXPECT_TRUE(type->currentText().startsWith(QString::fromUtf8(c.boxText))) << c.shown;
        EXPECT_EQ(dialog.LinkType(), QString::fromUtf8(c.returned)) << c.shown;
    }

    // OK only for what the file can hold.
    QString artist = QStringLiteral("AC=DC"), url = QStringLiteral("http://x.example"),
            linkType = QStringLiteral("WOAR");
    // The flags start true, so the EXPECT_FALSE checks below pass only if the callback really ran
    // and read the button state.
    bool okForEquals = true, okForEmpty = true, okForColon = true;
    QString problem;
    // The callback runs while Execute shows the dialog modally. The starting artist "AC=DC" holds
    // '=', the character that ends the artist in a file line such as "Zither Band=:WOAR:…", so OK
    // starts disabled.
    answerNextDialog<TformDBURL>([&](TformDBURL &shown) {
        okForEquals = okButton(shown)->isEnabled();
        problem = child<QLabel>(shown, "labelProblem")->text();
        edit(shown, "editArtist")->clear();
        okForEmpty = okButton(shown)->isEnabled();
        edit(shown, "editArtist")->setText(QStringLiteral("Band"));
        // A ':' in the type is refused too, since ':' separates the type from the URL in a file
        // line.
        type->setEditText(QStringLiteral("my:type"));
        okForColon = okButton(shown)->isEnabled();
        type->setEditText(QStringLiteral("Fan site"));
        // The surrounding space and newline are trimmed away before the URL is returned, as the
        // check on url below shows.
        edit(shown, "editURL")->setText(QStringLiteral(" http://fans.example \n"));
        okButton(shown)->click();
    });
    // On OK, Execute returns true and writes the accepted artist, URL and type back through its
    // three reference arguments.
    ASSERT_TRUE(dialog.Execute(artist, url, linkType));
    EXPECT_FALSE(okForEquals);
    EXPECT_TRUE(problem.contains(u'=')) << problem.toStdString();
    EXPECT_FALSE(okForEmpty);
    EXPECT_FALSE(okForColon);
    EXPECT_EQ(artist, QStringLiteral("Band"));
    EXPECT_EQ(linkType, QStringLiteral("Fan site"));
    EXPECT_EQ(url, QStringLiteral("http://fans.example"));

    // Cancel leaves the values alone.
    answerNextDialog<TformDBURL>([](TformDBURL &shown) {
        edit(shown, "editArtist")->setText(QStringLiteral("Other"));
        // Rejecting takes the same path as Cancel, so Execute returns false.
        shown.reject();
    });
    EXPECT_FALSE(dialog.Execute(artist, url, linkType));
    EXPECT_EQ(artist, QStringLiteral("Band"));
}

TEST(DatabaseDialogs, BlankGenreLinesAreDropped)
{
    application();
    TformDBGenres dialog;
    QString artist = QStringLiteral("Band");
    QStringList genres {QStringLiteral("Rock")};
    QString shownGenres;
    answerNextDialog<TformDBGenres>([&](TformDBGenres &shown) {
        auto *memo = child<QPlainTextEdit>(shown, "memoGenres");
        // The memo shows the existing genres one per line, so a single "Rock" shows as just that
        // text.
        shownGenres = memo->toPlainText();
        // Only line breaks split genres, so "Folk; Blues" stays one genre. The empty line, the
        // whitespace-only line and the trailing newline add nothing.
        memo->setPlainText(QStringLiteral("Rock\n\n  \nFolk; Blues\n"));
        okButton(shown)->click();
    });
    ASSERT_TRUE(dialog.Execute(artist, genres));
    EXPECT_EQ(shownGenres, QStringLiteral("Rock"));
    EXPECT_EQ(genres, QStringList({QStringLiteral("Rock"), QStringLiteral("Folk; Blues")}));
}

namespace {

// Runs a real main window over a temporary data folder and a temporary music folder, and opens it
// on the URL database page. Each test's database files are written under m_data.
class DatabaseEditingTest : public FreshSettingsTest
{
protected:
    // The application object exists before SetUp builds the window.
    DatabaseEditingTest() { application(); }

    void SetUp() override
    {
        FreshSettingsTest::SetUp();
        // The window's databases live under the first path, and the music folder it loads is the
        // second.
        m_window = std::make_unique<TformMain>(TformMain::TOptions {m_data.path(), m_music.path()});
        bool loaded = false;
        // The connection is made before show so that the first FolderLoaded cannot be missed.
        QObject::connect(m_window.get(), &TformMain::FolderLoaded, m_window.get(), [&loaded] { loaded = true; });
        m_window->show();
        // Setup fails unless the initial folder load finishes within waitFor's limit.
        ASSERT_TRUE(waitFor([&] { return loaded; }));
        auto *pages = child<QTabWidget>(*m_window, "pcMain");
        // The URL page is brought to the front so that its actions work on the lvURLs list.
        pages->setCurrentWidget(child<QWidget>(*m_window, "tabURLDatabase"));
    }

    // The database file as written, read back by the database's own reader.
    QString dataFile(const QString &name) const
    {
        // Searches the data folder and its subfolders for the first file with this name, and
        // returns an empty path when none exists.
        QDirIterator files(m_data.path(), {name}, QDir::Files, QDirIterator::Subdirectories);
        return files.hasNext() ? files.next() : QString();
    }
    bool fileHasLink(const QString &line) const
    {
        TArtistLinkDatabase links;
        links.LoadFromFile(dataFile(QStringLiteral("URLs.txt")));
        // A fresh database read from disk is used, so the check sees what was saved, not the
        // window's copy in memory.
        return links.FindFileLine(line) != nullptr;
    }
    TArtistGenre *fileGenres(TArtistGenreDatabase &genres, const QString &artist) const
    {
        genres.LoadFromFile(dataFile(QStringLiteral("Genres.txt")));
        // The entry returned lives inside the database the caller passes in.
        return genres.FindArtist(artist);
    }
    void selectRow(const char *view, int row)
    {
        auto *list = child<QTreeView>(*m_window, view);
        // ClearAndSelect with Rows replaces any earlier selection with the whole row, as a click
        // would, and that is what enables Edit and Delete.
        list->selectionModel()->select(
            list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Actions are looked up by object name in the window's action map.
    QAction *action(const char *name) const { return m_window->Actions()[name]; }
    // These are the live databases of the window's file list, so their counts show what New and
    // Delete did.
    TArtistLinkDatabase &links() { return m_window->FileList().AutoAddArtistURLList(); }
    TArtistGenreDatabase &genres() { return m_window->FileList().AutoCorrectArtistGenreList(); }

    QTemporaryDir m_data;
    QTemporaryDir m_music;
    std::unique_ptr<TformMain> m_window;
};

// Fills all three fields and accepts the dialog. It is meant to run inside an answerNextDialog
// callback.
void fillLink(TformDBURL &dialog, const QString &artist, const QString &type, const QString &url)
{
    edit(dialog, "editArtist")->setText(artist);
    child<QComboBox>(dialog, "editType")->setEditText(type);
    edit(dialog, "editURL")->setText(url);
    okButton(dialog)->click();
}

} // namespace

TEST_F(DatabaseEditingTest, NewEditAndDeleteChangeTheLinkDatabaseAndItsFile)
{
    const qsizetype before = links().Count();
    // A stored link line is the artist, then "=:", then the type, then ':', then the URL.
    const QString line = QStringLiteral("Zither Band=:WOAR:http://zither.example/");

    answerNextDialog<TformDBURL>([](TformDBURL &dialog) {
        fillLink(
            dialog, QStringLiteral("Zither Band"), QStringLiteral("WOAR"), QStringLiteral("http://zither.example/"));
    });
    action("aURLDBNew")->trigger();
    // The file already holds the new line right after New, so adding a link also saves it.
    ASSERT_EQ(links().Count(), before + 1);
    EXPECT_TRUE(fileHasLink(line));

    // The same link again is not added a second time.
    answerNextDialog<TformDBURL>([](TformDBURL &dialog) {
        fillLink(
            dialog, QStringLiteral("Zither Band"), QStringLiteral("WOAR"), QStringLiteral("http://zither.example/"));
    });
    action("aURLDBNew")->trigger();
    EXPECT_EQ(links().Count(), before + 1);

    // Edit shows the selected entry and writes it back.
    qsizetype row = -1;
    // The database index serves as the view row, since the model lists entries in database order.
    for (qsizetype i = 0; i < links().Count(); ++i)
        if (links().Items(i).FileLine() == line)
            row = i;
    ASSERT_GE(row, 0);
    selectRow("lvURLs", int(row));
    // Edit is enabled only once a row is selected.
    ASSERT_TRUE(action("aURLDBEdit")->isEnabled());
    QString shownArtist, shownType;
    answerNextDialog<TformDBURL>([&](TformDBURL &dialog) {
        shownArtist = edit(dialog, "editArtist")->text();
        // LinkType returns just the code of the preset the entry shows.
        shownType = dialog.LinkType();
        fillLink(
            dialog, QStringLiteral("Zither Band"), QStringLiteral("WPUB"), QStringLiteral("http://label.example/"));
    });
    action("aURLDBEdit")->trigger();
    EXPECT_EQ(shownArtist, QStringLiteral("Zither Band"));
    EXPECT_EQ(shownType, QStringLiteral("WOAR"));
    const QString edited = QStringLiteral("Zither Band=:WPUB:http://label.example/");
    EXPECT_TRUE(fileHasLink(edited));
    // Edit replaces the old line in the file rather than adding a second one.
    EXPECT_FALSE(fileHasLink(line));

    // Delete asks first; No keeps the entry, Yes removes it.
    for (row = 0; row < links().Count() && links().Items(row).FileLine() != edited; ++row) { }
    ASSERT_LT(row, links().Count());
    selectRow("lvURLs", int(row));
    QString question;
    // The confirmation box is answered with No, and its text is captured so the message can be
    // checked.
    answerNextBox(QMessageBox::No, &question);
    action("aURLDBDelete")->trigger();
    // The question names the type in parentheses and the artist, then a blank line and the URL.
    EXPECT_TRUE(question.startsWith(QStringLiteral("Do you really want to remove this default (WPUB) URL for artist "
                                                   "Zither Band?")))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith(QStringLiteral("\n\nhttp://label.example/"))) << question.toStdString();
    EXPECT_TRUE(fileHasLink(edited));
    answerNextBox(QMessageBox::Yes);
    action("aURLDBDelete")->trigger();
    EXPECT_FALSE(fileHasLink(edited));
    // Yes removes the entry from memory and from the file, so the count returns to its starting
    // value.
    EXPECT_EQ(links().Count(), before);
}

TEST_F(DatabaseEditingTest, GenreEntriesAreAddedOncePerArtistAndARenamedArtistBecomesANewEntry)
{
    // Builds a dialog callback that sets the artist and the genre lines and then presses OK.
    auto fill = [](const QString &artist, const QString &lines) {
        return [artist, lines](TformDBGenres &dialog) {
            edit(dialog, "editArtist")->setText(artist);
            child<QPlainTextEdit>(dialog, "memoGenres")->setPlainText(lines);
            okButton(dialog)->click();
        };
    };
    QString shownGenres;
    answerNextDialog<TformDBGenres>([&](TformDBGenres &dialog) {
        shownGenres = child<QPlainTextEdit>(dialog, "memoGenres")->toPlainText();
        fill(QStringLiteral("Qanun Trio"), QStringLiteral("Folk\n\nWorld"))(dialog);
    });
    action("aGenreDBNew")->trigger();
    // New opens with "Other" as the default genre.
    EXPECT_EQ(shownGenres, QStringLiteral("Other"));
    TArtistGenreDatabase onDisk;
    TArtistGenre *entry = fileGenres(onDisk, QStringLiteral("Qanun Trio"));
    ASSERT_NE(entry, nullptr);
    // The blank line between "Folk" and "World" is dropped before saving.
    EXPECT_EQ(entry->Genres, QStringList({QStringLiteral("Folk"), QStringLiteral("World")}));

    // An artist already there is not added again, nor changed.
    const qsizetype count = genres().Count();
    answerNextDialog<TformDBGenres>(fill(QStringLiteral("Qanun Trio"), QStringLiteral("Jazz")));
    action("aGenreDBNew")->trigger();
    EXPECT_EQ(genres().Count(), count);
    // The existing entry keeps its two genres; the "Jazz" entry is discarded, not merged in.
    EXPECT_EQ(genres().FindArtist(QStringLiteral("Qanun Trio"))->Genres.size(), 2);

    // Edit with a new name adds an entry and keeps the edited one; with the same name it changes it.
    auto rowOf = [&](const QString &artist) {
        for (qsizetype i = 0; i < genres().Count(); ++i)
            if (genres().Items(i).Artist == artist)
                return int(i);
        return -1;
    };
    // The genre page is brought to the front so that lvGenres and the genre actions are in use.
    child<QTabWidget>(*m_window, "pcMain")->setCurrentWidget(child<QWidget>(*m_window, "tabGenreDatabase"));
    selectRow("lvGenres", rowOf(QStringLiteral("Qanun Trio")));
    answerNextDialog<TformDBGenres>(fill(QStringLiteral("Qanun Quartet"), QStringLiteral("Folk")));
    action("aGenreDBEdit")->trigger();
    // Renaming in Edit adds a new entry, and the file then holds both names.
    EXPECT_EQ(genres().Count(), count + 1);
    ASSERT_NE(fileGenres(onDisk, QStringLiteral("Qanun Trio")), nullptr);
    ASSERT_NE(fileGenres(onDisk, QStringLiteral("Qanun Quartet")), nullptr);
    // The row is looked up again, because the added entry can shift the rows.
    selectRow("lvGenres", rowOf(QStringLiteral("Qanun Trio")));
    answerNextDialog<TformDBGenres>(fill(QStringLiteral("Qanun Trio"), QStringLiteral("Maqam")));
    action("aGenreDBEdit")->trigger();
    // With the artist name unchanged, Edit replaces that entry's genres.
    EXPECT_EQ(fileGenres(onDisk, QStringLiteral("Qanun Trio"))->Genres, QStringList({QStringLiteral("Maqam")}));

    // Delete names the genres as comma text.
    selectRow("lvGenres", rowOf(QStringLiteral("Qanun Quartet")));
    QString question;
    answerNextBox(QMessageBox::Yes, &question);
    action("aGenreDBDelete")->trigger();
    // The single genre "Folk" ends the question after the artist and a blank line.
    EXPECT_TRUE(question.endsWith(QStringLiteral("Qanun Quartet?\n\nFolk"))) << question.toStdString();
    EXPECT_EQ(fileGenres(onDisk, QStringLiteral("Qanun Quartet")), nullptr);
}
