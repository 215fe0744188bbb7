#pragma once

#include <QObject>

class QWidget;
class TDatabasePage;
class TMessageTable;
class TTaggedFileList;
class TformDBGenres;
class TformDBURL;

// New, Edit and Delete of the two database pages: the dialogs that change an entry, the
// confirmations before a removal, saving the database and showing it anew.
class TDatabaseEditing : public QObject
{
    Q_OBJECT

public:
    // The dialogs are made once and kept; they belong to `window`.
    TDatabaseEditing(QWidget &window, TTaggedFileList &list, const TMessageTable &messages, TDatabasePage &urlPage,
        TDatabasePage &genrePage);

    void NewLink();
    void EditLink(int row);
    void DeleteLink(int row);
    void NewGenres();
    void EditGenres(int row);
    void DeleteGenres(int row);

private:
    bool confirm(const QString &text);
    // Saves the database and tells the user when its file is not written.
    void saveLinks();
    void saveGenres();
    void warnUnsaved(const QString &what);

    QWidget &m_window;
    TTaggedFileList &m_list;
    const TMessageTable &m_messages;
    TDatabasePage &m_urlPage;
    TDatabasePage &m_genrePage;
    TformDBURL *m_urlDialog;
    TformDBGenres *m_genreDialog;
};
