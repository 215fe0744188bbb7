/*
 * Holds the building blocks both pattern dialogs share: the scope sentence, a plain-text label,
 * the editable pattern combo box with its history helpers, a read-only preview table model, and
 * the view and column sizing for that model. The model's rows are replaced as a whole by SetRows,
 * and each row's kind decides its color and font.
 */
#include "PatternPreview.h"

#include <QBrush>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTreeView>

namespace PatternDialogs {

QString ScopeText(const TFileScope &scope)
{
    const auto count = scope.files.size();
    // A list that holds no files also gives this text, not only a missing list.
    if (!scope.list || count == 0)
        return QStringLiteral("No files are loaded.");
    if (scope.selectedOnly)
        return count == 1 ? QStringLiteral("Acting on the 1 selected file.")
                          : QStringLiteral("Acting on the %1 selected files.").arg(count);
    return count == 1 ? QStringLiteral("Acting on the 1 file of the list (none is selected).")
                      : QStringLiteral("Acting on all %1 files of the list (none is selected).").arg(count);
}

QLabel *MakePlainLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Plain text, so a pattern such as "<A>" is shown rather than read as a rich-text tag.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QComboBox *MakeFormatCombo(QWidget *parent, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("editFormat"));
    combo->setEditable(true);
    // The caller adds a pattern on OK; Enter is OK, not "add an item".
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(20);
    combo->addItems(items);
    combo->setMinimumContentsLength(30);
    return combo;
}

// Reads the item texts only; a pattern being typed is not among them until it is added.
QStringList FormatItems(const QComboBox &combo)
{
    QStringList formats;
    for (int i = 0; i < combo.count(); ++i)
        formats << combo.itemText(i);
    return formats;
}

void SetFormatItems(QComboBox &combo, const QStringList &formats)
{
    // clear() would also wipe the edit text, so the text is saved first and put back afterwards.
    const QString text = combo.currentText();
    combo.clear();
    combo.addItems(formats);
    combo.setEditText(text);
}

void AddFormatItem(QComboBox &combo, const QString &format)
{
    // The match is exact and case-sensitive, so "<a>" and "<A>" are both kept.
    if (combo.findText(format, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        combo.addItem(format);
}

void TPreviewModel::SetRows(const QStringList &headers, std::vector<TRow> rows)
{
    // The whole row set changes at once, so a model reset replaces per-row signals.
    beginResetModel();
    m_headers = headers;
    m_rows = std::move(rows);
    endResetModel();
}

int TPreviewModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TPreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant TPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const TRow &row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // A row with fewer cells than there are headers shows empty cells in the remaining
        // columns.
        return index.column() < row.cells.size() ? row.cells.at(index.column()) : QString();
    case Qt::ToolTipRole: {
        // The whole text of a cell the column cuts, and what happens to the file.
        const QString cell = index.column() < row.cells.size() ? row.cells.at(index.column()) : QString();
        // Example: the cell "a.mp3" with the note "name taken" gives "a.mp3\nname taken". In the
        // note's own column the cell equals the note, so it is not shown twice.
        return cell == row.note || row.note.isEmpty() ? cell : cell + u'\n' + row.note;
    }
    case Qt::ForegroundRole:
        // Unchanged and Skipped rows take the palette's disabled text color, Numbered and Mismatch
        // rows a fixed color, and Changes rows the default color.
        if (row.kind == TRowKind::Unchanged || row.kind == TRowKind::Skipped)
            return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
        if (row.kind == TRowKind::Numbered || row.kind == TRowKind::Mismatch)
            return QBrush(QColor(0xa0, 0x50, 0x00));
        return {};
    case Qt::FontRole:
        if (row.kind == TRowKind::Skipped) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

QVariant TPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers have no text.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
        return m_headers.at(section);
    return {};
}

QTreeView *MakePreviewView(QWidget *parent, TPreviewModel *model)
{
    auto *view = new QTreeView(parent);
    view->setObjectName(QStringLiteral("lvPreview"));
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAlternatingRowColors(true);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFocusPolicy(Qt::NoFocus); // Tab goes from the pattern to the options and the buttons
    view->header()->setStretchLastSection(true);
    return view;
}

void FitPreviewColumns(QTreeView &view, int columns)
{
    // The last column, the note, keeps room to be read.
    constexpr int NoteWidth = 160;
    // Example: a 760-pixel viewport with 3 columns caps each column at (760 − 160) / 3 = 200. A
    // 300-pixel viewport with 2 columns would give 70, so the cap rises to the 100 floor. Zero
    // columns divides by 1, and the loop below then does nothing.
    const int widest = std::max(100, (view.viewport()->width() - NoteWidth) / std::max(1, columns));
    for (int column = 0; column < columns; ++column) {
        view.resizeColumnToContents(column);
        if (view.columnWidth(column) > widest)
            view.setColumnWidth(column, widest);
    }
}

} // namespace PatternDialogs
