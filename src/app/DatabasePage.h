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

signals:
    void newRequested();
    void editRequested(int row);
    void deleteRequested(int row);

private:
    void updateActions();

    QTreeView *m_view;
    TDatabaseListModel *m_model;
    QAction *m_editAction;
    QAction *m_deleteAction;
};
