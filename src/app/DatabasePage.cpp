/*
 * Binds one database list model to its tree view and to the page's New, Edit and Delete actions.
 * The view shows flat, read-only rows with single-row selection, and a header click sorts through
 * the model only while the page is editable. Edit and Delete emit their request with the selected
 * row, and emit nothing when no row is selected. The actions' enabled state is recomputed on each
 * selection change and each model reset.
 */
#include "DatabasePage.h"

#include "DatabaseListModels.h"

#include <QAction>
#include <QHeaderView>
#include <QTreeView>

TDatabasePage::TDatabasePage(QTreeView *view, TDatabaseListModel *model, QAction *newAction, QAction *editAction,
    QAction *deleteAction, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_model(model)
    , m_newAction(newAction)
    , m_editAction(editAction)
    , m_deleteAction(deleteAction)
{
    m_view->setModel(m_model);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *header = m_view->header();
    header->setStretchLastSection(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false); // a click sorts ascending, always
    // A width of 0 leaves that section alone; as the last section stretches, it takes the
    // remaining space.
    for (size_t column = 0; column < m_model->Columns().size(); ++column)
        if (const int width = m_model->Columns()[column].width)
            header->resizeSection(int(column), width);

    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_editable)
            m_model->SortByColumn(column);
    });
    // A reset (refresh, sort) clears the selection without telling the selection model's users.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TDatabasePage::updateActions);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDatabasePage::updateActions);
    // A double-click goes through the Edit action, so it does nothing while that action is
    // disabled.
    connect(m_view, &QAbstractItemView::doubleClicked, m_editAction, &QAction::trigger);

    connect(newAction, &QAction::triggered, this, &TDatabasePage::newRequested);
    connect(m_editAction, &QAction::triggered, this, [this] {
        if (const int row = SelectedRow(); row >= 0)
            emit editRequested(row);
    });
    connect(m_deleteAction, &QAction::triggered, this, [this] {
        if (const int row = SelectedRow(); row >= 0)
            emit deleteRequested(row);
    });
    updateActions();
}

void TDatabasePage::Refresh()
{
    m_model->Refresh();
}

int TDatabasePage::SelectedRow() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // The view allows a single selection, so the first selected row is the only one.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TDatabasePage::SetEditable(bool editable)
{
    m_editable = editable;
    updateActions();
}

void TDatabasePage::updateActions()
{
    const bool selected = SelectedRow() >= 0;
    // New needs only an editable page; Edit and Delete also need a selected row.
    m_newAction->setEnabled(m_editable);
    m_editAction->setEnabled(m_editable && selected);
    m_deleteAction->setEnabled(m_editable && selected);
}
