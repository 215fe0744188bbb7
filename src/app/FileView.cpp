#include "FileView.h"

#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/TaggedFileListEvents.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

// Column widths in pixels; 0 keeps the header's default.
constexpr std::array<int, TFileViewModel::ColCount> ColumnWidths {150, 138, 56, 0, 150, 150, 150, 0, 100};

// The rows a selection range covers, each as its column-0 index.
template <typename Visit>
bool forEachRow(const QItemSelectionRange &range, Visit visit)
{
    for (int row = range.top(); row <= range.bottom(); ++row)
        if (!visit(range.model()->index(row, 0, range.parent())))
            return false;
    return true;
}

// Whole-row ranges for the rows [first, last] under `parent` that `shown` accepts, one per run.
template <typename Shown>
void appendRuns(QItemSelection &selection, const QAbstractItemModel &model, const QModelIndex &parent, int first,
    int last, Shown shown)
{
    const int lastColumn = TFileViewModel::ColCount - 1;
    int runStart = -1;
    for (int row = first; row <= last + 1; ++row) {
        const bool take = row <= last && shown(row);
        if (take && runStart < 0)
            runStart = row;
        if (!take && runStart >= 0) {
            selection.append(
                QItemSelectionRange(model.index(runStart, 0, parent), model.index(row - 1, lastColumn, parent)));
            runStart = -1;
        }
    }
}

// The rows' own text colours suit their own backgrounds; a selected row shows the selection's
// background, so it takes the selection's text colour.
class TRowColourDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected)
            option->palette.setBrush(QPalette::Text, option->palette.brush(QPalette::HighlightedText));
    }
};

} // namespace

TFileView::TFileView(QWidget *parent)
    : QTreeView(parent)
{
    setObjectName(QStringLiteral("vstFiles"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // Row colours carry meaning (unsaved changes, odd files); the view's own alternation would hide them.
    setAlternatingRowColors(false);
    setItemDelegate(new TRowColourDelegate(this));
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header(), &QHeaderView::sectionClicked, this, &TFileView::headerClicked);
}

TFileView::~TFileView() = default;

void TFileView::SetFileList(TTaggedFileList &list)
{
    TFileViewModel *old = m_model;
    m_model = new TFileViewModel(list, this);
    setModel(m_model);
    delete old;
    for (int column = 0; column < TFileViewModel::ColCount; ++column)
        if (ColumnWidths[size_t(column)] > 0)
            setColumnWidth(column, ColumnWidths[size_t(column)]);
    SetPathColumnVisible(false);
    m_sortColumn = -1;
    showSortIndicator();

    connect(m_model, &TFileViewModel::FilterMatchesChanged, this, &TFileView::applyFilter);
    connect(m_model, &TFileViewModel::MatchingFileCountChanged, this, &TFileView::MatchingFileCountChanged);
    connect(m_model, &TFileViewModel::ChangedFileCountChanged, this, &TFileView::ChangedFileCountChanged);
    // A new load shows the list in the order it was found in.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_sortColumn = -1;
        showSortIndicator();
    });
    // The rows point into the list's files: they go with it.
    connect(list.Events(), &QObject::destroyed, this, [this, model = m_model] {
        if (m_model != model)
            return;
        setModel(nullptr);
        delete m_model;
        m_model = nullptr;
    });
    m_model->SetFilterText(m_filterText);
    applyFilter(0, m_model->rowCount() - 1);
    emit MatchingFileCountChanged(m_model->MatchingFileCount(), m_model->rowCount());
    emit ChangedFileCountChanged(m_model->ChangedFileCount());
}

void TFileView::SetPathColumnVisible(bool visible)
{
    setColumnHidden(TFileViewModel::ColPath, !visible);
}

// QTreeView finds the rows of each change by a search through every row it shows, which makes a
// save that tells of its files one by one cost the square of the list's size. Rows here are of one
// height and have no editors, so a repaint is all a change needs; repaints are coalesced.
void TFileView::dataChanged(const QModelIndex &, const QModelIndex &, const QList<int> &)
{
    viewport()->update();
}

// --- Sorting ---------------------------------------------------------------------------------

bool TFileView::SortFilesBy(int column, Qt::SortOrder order)
{
    if (!m_model || !m_model->SortFiles(column, order))
        return false;
    m_sortColumn = column;
    m_sortOrder = order;
    showSortIndicator();
    if (currentIndex().isValid())
        scrollTo(currentIndex());
    emit FilesSorted(column, order);
    return true;
}

void TFileView::headerClicked(int column)
{
    const Qt::SortOrder order
        = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // The header has turned its glyph already; a refused sort puts it back.
    if (!SortFilesBy(column, order))
        showSortIndicator();
}

void TFileView::showSortIndicator()
{
    header()->setSortIndicator(m_sortColumn, m_sortOrder);
}

// --- Selection -------------------------------------------------------------------------------

// Selection ranges are per parent, and the selection model compares them pairwise: one range per
// expanded file keeps that bounded by what the user opened, where the tag rows of every file
// would cost each later selection change the square of the list's size.
void TFileView::selectAll()
{
    if (!m_model || !selectionModel())
        return;
    QItemSelection selection;
    const auto shownFile = [this](int row) { return !isRowHidden(row, QModelIndex()); };
    appendRuns(selection, *m_model, QModelIndex(), 0, m_model->rowCount() - 1, shownFile);
    const auto always = [](int) { return true; };
    const std::function<void(const QModelIndex &)> addOpened = [&](const QModelIndex &parent) {
        const int rows = m_model->rowCount(parent);
        appendRuns(selection, *m_model, parent, 0, rows - 1, always);
        for (int row = 0; row < rows; ++row)
            if (const QModelIndex child = m_model->index(row, 0, parent); isExpanded(child))
                addOpened(child);
    };
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (const QModelIndex file = m_model->index(row, 0); isExpanded(file) && shownFile(row))
            addOpened(file);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

namespace {

// Up to `limit` distinct selected rows (as column-0 indexes), in selection order. Works on the
// selection's ranges: asking the selection model row by row costs its whole selection each time.
QModelIndexList selectedRows(const QItemSelectionModel &selection, qsizetype limit)
{
    QModelIndexList rows;
    QSet<QModelIndex> seen;
    for (const QItemSelectionRange &range : selection.selection()) {
        const bool more = forEachRow(range, [&](const QModelIndex &row) {
            if (!seen.contains(row)) {
                seen.insert(row);
                rows.append(row);
            }
            return rows.size() < limit;
        });
        if (!more)
            break;
    }
    return rows;
}

} // namespace

void TFileView::SelectNextFile()
{
    if (!m_model || !selectionModel())
        return;
    const QModelIndexList selected = selectedRows(*selectionModel(), 2);
    QModelIndex parent;
    int after = -1;
    if (selected.size() == 1) {
        parent = selected.first().parent();
        after = selected.first().row();
    } else if (!selected.isEmpty()) {
        return;
    }
    for (int row = after + 1; row < m_model->rowCount(parent); ++row) {
        if (isRowHidden(row, parent))
            continue;
        const QModelIndex next = m_model->index(row, 0, parent);
        selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(next);
        return;
    }
}

QList<TTaggedFile *> TFileView::SelectedFiles() const
{
    if (!m_model || !selectionModel())
        return {};
    std::vector<int> fileRows;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        if (!range.parent().isValid()) {
            for (int row = range.top(); row <= range.bottom(); ++row)
                fileRows.push_back(row);
        } else {
            fileRows.push_back(m_model->FileRowOf(range.topLeft()));
        }
    }
    std::sort(fileRows.begin(), fileRows.end());
    fileRows.erase(std::unique(fileRows.begin(), fileRows.end()), fileRows.end());
    QList<TTaggedFile *> files;
    files.reserve(qsizetype(fileRows.size()));
    for (const int row : fileRows)
        files.append(m_model->FileOf(m_model->index(row, 0)));
    return files;
}

TCurrentTaggedFile TFileView::CurrentTaggedFile() const
{
    if (!m_model || !selectionModel())
        return {};
    const QModelIndexList selected = selectedRows(*selectionModel(), 2);
    if (selected.isEmpty())
        return {};
    if (selected.size() == 1)
        return {m_model->FileOf(selected.first()), false};
    return {&MultiSelectionTaggedFile(), true};
}

// --- Filter ----------------------------------------------------------------------------------

void TFileView::SetFilterText(const QString &text)
{
    m_filterText = text;
    if (m_model)
        m_model->SetFilterText(text);
}

void TFileView::applyFilter(int first, int last)
{
    if (!m_model)
        return;
    bool hidSome = false;
    for (int row = std::max(first, 0); row <= last && row < m_model->rowCount(); ++row) {
        const bool hide = !m_model->FileMatchesFilter(row);
        if (hide == isRowHidden(row, QModelIndex()))
            continue;
        setRowHidden(row, QModelIndex(), hide);
        hidSome = hidSome || hide;
    }
    if (hidSome && selectionModel() && selectionModel()->hasSelection())
        unselectHiddenRows();
}

// No action reaches a file the user cannot see. The selection is set anew rather than the hidden
// rows unselected: after an unselect the selection model merges on every query.
void TFileView::unselectHiddenRows()
{
    const auto shownFile = [this](int row) { return !isRowHidden(row, QModelIndex()); };
    const QItemSelection selection = selectionModel()->selection();
    QItemSelection kept;
    for (const QItemSelectionRange &range : selection) {
        if (!range.parent().isValid())
            appendRuns(kept, *m_model, QModelIndex(), range.top(), range.bottom(), shownFile);
        else if (shownFile(m_model->FileRowOf(range.topLeft())))
            kept.append(range);
    }
    if (kept == selection)
        return;
    // Cleared first, so that the selection model need not compare the two selections range by
    // range; and the view, which would look up every changed range's rows, repaints all of itself.
    setUpdatesEnabled(false);
    selectionModel()->clearSelection();
    selectionModel()->select(kept, QItemSelectionModel::Select);
    setUpdatesEnabled(true);
    viewport()->update();
}
