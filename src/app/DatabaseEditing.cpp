/*
 * Turns the New, Edit and Delete requests of the two database pages into changes of the artist
 * link and genre databases that the tagged file list holds. Each handler shows the kept dialog or
 * a confirmation, changes the database in place, saves it and then refreshes its page, so the
 * page's model takes the new entry count. The link handlers work on the list's
 * AutoAddArtistURLList and the genre handlers on its AutoCorrectArtistGenreList. A cancelled
 * dialog, a declined removal or an out-of-range row returns before the database is touched.
 */
#include "DatabaseEditing.h"

#include "DatabaseDialogs.h"
#include "DatabasePage.h"
#include "MessageTable.h"

#include "tags/TaggedFileList.h"
#include "tags/artists/ArtistDatabases.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

// The object and both dialogs are children of the window, so Qt deletes them with it; the pages'
// signals carry rows taken from their selection.
TDatabaseEditing::TDatabaseEditing(QWidget &window, TTaggedFileList &list, const TMessageTable &messages,
    TDatabasePage &urlPage, TDatabasePage &genrePage)
    : QObject(&window)
    , m_window(window)
    , m_list(list)
    , m_messages(messages)
    , m_urlPage(urlPage)
    , m_genrePage(genrePage)
    , m_urlDialog(new TformDBURL(&window))
    , m_genreDialog(new TformDBGenres(&window))
{
    connect(&urlPage, &TDatabasePage::newRequested, this, &TDatabaseEditing::NewLink);
    connect(&urlPage, &TDatabasePage::editRequested, this, &TDatabaseEditing::EditLink);
    connect(&urlPage, &TDatabasePage::deleteRequested, this, &TDatabaseEditing::DeleteLink);
    connect(&genrePage, &TDatabasePage::newRequested, this, &TDatabaseEditing::NewGenres);
    connect(&genrePage, &TDatabasePage::editRequested, this, &TDatabaseEditing::EditGenres);
    connect(&genrePage, &TDatabasePage::deleteRequested, this, &TDatabaseEditing::DeleteGenres);
}

namespace {

// Whether the database file `fileName` could not be read when the list loaded it.
bool unreadable(const TTaggedFileList &list, const QString &fileName)
{
    // Only the file name part is compared, so an unreadable file listed with any folder still
    // matches.
    for (const QString &file : list.UnreadableDatabaseFiles())
        if (QFileInfo(file).fileName() == fileName)
            return true;
    return false;
}

} // namespace

// --- Links ---------------------------------------------------------------------------------------

void TDatabaseEditing::NewLink()
{
    QString artist, url, linkType;
    if (!m_urlDialog->Execute(artist, url, linkType))
        return;
    // A link whose FileLine is already found is a duplicate: nothing is added, saved or refreshed,
    // and no message is shown.
    TArtistLinkDatabase &links = m_list.AutoAddArtistURLList();
    const TArtistLink link {artist, linkType, url};
    if (links.FindFileLine(link.FileLine()))
        return;
    links.AddLink(artist, linkType, url);
    saveLinks();
    m_urlPage.Refresh();
}

void TDatabaseEditing::EditLink(int row)
{
    // The row is checked against the count again because the database may hold fewer entries than
    // the page still shows.
    TArtistLinkDatabase &links = m_list.AutoAddArtistURLList();
    if (row < 0 || row >= links.Count())
        return;
    // A reference into the database, so the dialog's results are written straight into the entry;
    // the values are copied out first, so a cancelled dialog changes nothing.
    TArtistLink &link = links.Items(row);
    QString artist = link.Artist, url = link.Address, linkType = link.LinkType;
    if (!m_urlDialog->Execute(artist, url, linkType))
        return;
    // The dialog is modal, but the database may have been reloaded meanwhile.
    if (row >= links.Count() || &links.Items(row) != &link)
        return;
    link.Artist = artist;
    link.Address = url;
    link.LinkType = linkType;
    saveLinks();
    m_urlPage.Refresh();
}

void TDatabaseEditing::DeleteLink(int row)
{
    TArtistLinkDatabase &links = m_list.AutoAddArtistURLList();
    if (row < 0 || row >= links.Count())
        return;
    const TArtistLink &link = links.Items(row);
    if (!confirm(FormatMessage(m_messages.MessageText(QStringLiteral("ConfirmationDBURLRemoval")),
            {link.Artist, link.LinkType, link.Address})))
        return;
    links.Delete(row);
    saveLinks();
    m_urlPage.Refresh();
}

// --- Genres --------------------------------------------------------------------------------------

void TDatabaseEditing::NewGenres()
{
    QString artist;
    // A new entry starts with the single genre Other in the dialog.
    QStringList genres {QStringLiteral("Other")};
    if (!m_genreDialog->Execute(artist, genres))
        return;
    TArtistGenreDatabase &database = m_list.AutoCorrectArtistGenreList();
    // An artist already present is neither replaced nor merged: the new entry is dropped without a
    // message.
    if (database.FindArtist(artist))
        return;
    database.AddArtist(artist, TArtistGenreDatabase::GenresText(genres));
    saveGenres();
    m_genrePage.Refresh();
}

void TDatabaseEditing::EditGenres(int row)
{
    TArtistGenreDatabase &database = m_list.AutoCorrectArtistGenreList();
    if (row < 0 || row >= database.Count())
        return;
    const TArtistGenre &edited = database.Items(row);
    QString artist = edited.Artist;
    QStringList genres = edited.Genres;
    // When the name is left unchanged, FindArtist finds the edited entry itself, which then takes
    // the new genres.
    if (!m_genreDialog->Execute(artist, genres))
        return;
    // An artist renamed to one not yet present becomes a new entry; the edited one stays.
    if (TArtistGenre *entry = database.FindArtist(artist)) {
        entry->Artist = artist;
        entry->Genres = genres;
    } else {
        database.AddArtist(artist, TArtistGenreDatabase::GenresText(genres));
    }
    saveGenres();
    m_genrePage.Refresh();
}

void TDatabaseEditing::DeleteGenres(int row)
{
    TArtistGenreDatabase &database = m_list.AutoCorrectArtistGenreList();
    if (row < 0 || row >= database.Count())
        return;
    const TArtistGenre &entry = database.Items(row);
    // The genres are joined with commas only for the question; the entry is deleted only on Yes.
    if (!confirm(FormatMessage(m_messages.MessageText(QStringLiteral("ConfirmationDBGenreRemoval")),
            {entry.Artist, entry.Genres.join(QStringLiteral(","))})))
        return;
    database.Delete(row);
    saveGenres();
    m_genrePage.Refresh();
}

// --- Shared --------------------------------------------------------------------------------------

bool TDatabaseEditing::confirm(const QString &text)
{
    // Plain text shows names that hold markup characters literally, and No as the default makes
    // Enter keep the entry.
    QMessageBox box(
        QMessageBox::Question, QStringLiteral("Orlenta"), text, QMessageBox::Yes | QMessageBox::No, &m_window);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TDatabaseEditing::saveLinks()
{
    // A file that could not be read is never written over: the change lives until the program ends.
    if (!m_list.SaveArtistURLList() && unreadable(m_list, QStringLiteral("URLs.txt")))
        warnUnsaved(QStringLiteral("artist link database"));
}

void TDatabaseEditing::saveGenres()
{
    // The same rule as for links, here with the file Genres.txt.
    if (!m_list.SaveArtistGenreList() && unreadable(m_list, QStringLiteral("Genres.txt")))
        warnUnsaved(QStringLiteral("artist genre database"));
}

void TDatabaseEditing::warnUnsaved(const QString &what)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Orlenta"),
        QStringLiteral("The file of the %1 could not be read when it was loaded, so it is not written over: "
                       "this change is lost when the program ends.")
            .arg(what),
        QMessageBox::Ok, &m_window);
    box.exec();
}
