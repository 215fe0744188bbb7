#pragma once

#include <QObject>

class QAction;
class QTreeView;
class TDatabaseListModel;

// Runs one database page: shows the model in the page's list view with its columns, sorts the
// database on a header click, keeps the Edit and Delete actions to the selection and turns the
// page's actions into requests for the dialogs that change the database.
class TDatabasePage : public QObject
{
    Q_OBJECT

public:
    // The view, the model and the actions stay the caller's; the page lives no longer than they.
    TDatabasePage(QTreeView *view, TDatabaseListModel *model, QAction *newAction, QAction *editAction,
        QAction *deleteAction, QObject *parent = nullptr);

    // The window calls this when the page becomes the active one: the database may have changed
    // meanwhile. The selection is cleared.
    void Refresh();
    // The selected row, or -1.
    int SelectedRow() const;

    // Whether the database may be changed from the page now: while it may not (a load runs, or
    // nothing handles the requests yet) New, Edit and Delete stay off and the header does not sort.
    void SetEditable(bool editable);

signals:
    void newRequested();
    void editRequested(int row);
    void deleteRequested(int row);

private:
    bool m_editable = true;
    void updateActions();

    QTreeView *m_view;
    TDatabaseListModel *m_model;
    QAction *m_newAction;
    QAction *m_editAction;
    QAction *m_deleteAction;
};
