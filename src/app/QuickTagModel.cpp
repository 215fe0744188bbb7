/*
 * Holds the tag panel's rows as a tree of Node objects under an invisible root, each parent owning
 * its children through unique_ptr, and serves them to Qt views as a QAbstractItemModel whose
 * indexes carry their Node as internal pointer. A rebuild is BeginRebuild, then AddGroup and
 * AddRow calls, then EndRebuild; in between m_rebuilding keeps append and RemoveLastRow from
 * sending per-row signals, since the whole change is one model reset. m_groups remembers each
 * category's group node for GroupRow and loses it when that node is removed or the rows are
 * rebuilt. Texts, shading and editability come from TQuickTagHelper each time a view asks.
 */
#include "QuickTagModel.h"

#include "QuickTagHelper.h"

#include "tags/DisplayTables.h"

#include <QApplication>
#include <QColor>
#include <QStyle>

namespace {

// RowShade Group gets GroupColour, Gap gets GapColour, and any other shade that is not Default
// gets ChangedColour.
const QColor GroupColour(0xED, 0xF3, 0xFE);
const QColor ChangedColour(0xFF, 0xFF, 0x99);
const QColor GapColour(0xFB, 0x8E, 0x92);

// The three history categories, which iconOf shows with the reload icon instead of the page icon.
bool isHistory(int category)
{
    return category == qdcID3v2History || category == qdcVorbisHistory || category == qdcWaveHistory;
}

} // namespace

TQuickTagModel::TQuickTagModel(QObject *parent)
    : QAbstractItemModel(parent)
{ }

TQuickTagModel::~TQuickTagModel() = default;

// The reset begins before the children are freed, so views drop their indexes before those
// indexes' internal pointers would dangle; clearing m_groups keeps GroupRow from handing out freed
// nodes. Must be followed by EndRebuild.
void TQuickTagModel::BeginRebuild(TTaggedFile *shownFile)
{
    beginResetModel();
    m_rebuilding = true;
    m_root.children.clear();
    m_groups.fill(nullptr);
    m_shownFile = shownFile;
}

// Once the flag is down, later appends and removals send their own insert and remove signals
// again.
void TQuickTagModel::EndRebuild()
{
    m_rebuilding = false;
    endResetModel();
}

void TQuickTagModel::Clear()
{
    BeginRebuild(nullptr);
    EndRebuild();
}

// The raw pointer is taken before the move, since the unique_ptr is empty afterwards. A category
// of CategoryCount or more still gets a top-level row but is not registered for GroupRow.
QModelIndex TQuickTagModel::AddGroup(quint8 category)
{
    auto node = std::make_unique<Node>();
    node->record.category = category;
    node->group = true;
    Node *added = node.get();
    const QModelIndex index = append(&m_root, std::move(node));
    if (category < CategoryCount)
        m_groups[category] = added;
    return index;
}

// An invalid parent puts the row at the top level; the text starts empty.
QModelIndex TQuickTagModel::AddRow(const QModelIndex &parent, quint8 category, quint8 sub, TTaggedFile *file, int index)
{
    auto node = std::make_unique<Node>();
    node->record = {category, sub, file, QString(), index};
    return append(parent.isValid() ? nodeOf(parent) : &m_root, std::move(node));
}

// The new row number is the current child count, so a parent with 3 children gets row 3; rows are
// only ever removed from the end, so a stored row stays a node's true position.
QModelIndex TQuickTagModel::append(Node *parent, std::unique_ptr<Node> node)
{
    const int row = int(parent->children.size());
    node->parent = parent;
    node->row = row;
    if (!m_rebuilding)
        beginInsertRows(parent == &m_root ? QModelIndex() : indexOf(parent), row, row);
    Node *added = node.get();
    parent->children.push_back(std::move(node));
    if (!m_rebuilding)
        endInsertRows();
    // The returned index is in FieldColumn, the default column of indexOf.
    return indexOf(added);
}

// The parent is mapped to column 0 because rows hang only under column 0 (rowCount gives 0
// elsewhere). Any m_groups entry pointing at the last child is cleared before pop_back frees it
// and its whole subtree.
void TQuickTagModel::RemoveLastRow(const QModelIndex &parent)
{
    Node *node = parent.isValid() ? nodeOf(parent) : &m_root;
    if (node->children.empty())
        return;
    const int row = int(node->children.size()) - 1;
    if (!m_rebuilding)
        beginRemoveRows(parent.isValid() ? parent.siblingAtColumn(0) : QModelIndex(), row, row);
    for (Node *&group : m_groups)
        if (group == node->children.back().get())
            group = nullptr;
    node->children.pop_back();
    if (!m_rebuilding)
        endRemoveRows();
}

// Out-of-range categories and categories without a group row both give an invalid index.
QModelIndex TQuickTagModel::GroupRow(int category) const
{
    if (category < 0 || category >= CategoryCount || !m_groups[size_t(category)])
        return {};
    return indexOf(m_groups[size_t(category)]);
}

// Lists the category of each top-level row, including any added with AddRow and an invalid parent.
QList<int> TQuickTagModel::Groups() const
{
    QList<int> groups;
    for (const auto &node : m_root.children)
        groups << node->record.category;
    return groups;
}

const TQuickTagRecord *TQuickTagModel::Record(const QModelIndex &index) const
{
    Node *node = nodeOf(index);
    return node ? &node->record : nullptr;
}

// Emits no dataChanged; views see the text on their next request or after RefreshTexts.
void TQuickTagModel::SetRowText(const QModelIndex &index, const QString &text)
{
    if (Node *node = nodeOf(index))
        node->record.text = text;
}

// A depth-first walk with an explicit stack; each non-empty list of siblings gets one dataChanged
// from its first Field cell to its last Data cell, because a range must lie under a single parent.
void TQuickTagModel::RefreshTexts()
{
    // One range per level: the view repaints what it shows of it.
    std::vector<Node *> parents {&m_root};
    while (!parents.empty()) {
        Node *parent = parents.back();
        parents.pop_back();
        if (parent->children.empty())
            continue;
        emit dataChanged(
            indexOf(parent->children.front().get(), FieldColumn), indexOf(parent->children.back().get(), DataColumn));
        for (const auto &child : parent->children)
            parents.push_back(child.get());
    }
}

// Indexes of other models are refused so a foreign internal pointer is never cast to Node.
TQuickTagModel::Node *TQuickTagModel::nodeOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node *>(index.internalPointer());
}

// The root has no index of its own: Qt's invalid index stands for it.
QModelIndex TQuickTagModel::indexOf(Node *node, int column) const
{
    if (!node || node == &m_root)
        return {};
    return createIndex(node->row, column, node);
}

QModelIndex TQuickTagModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *node = parent.isValid() ? nodeOf(parent) : &m_root;
    // Bad rows, columns or foreign parents give an invalid index instead of indexing out of range.
    if (!node || row < 0 || row >= int(node->children.size()) || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex TQuickTagModel::parent(const QModelIndex &child) const
{
    const Node *node = nodeOf(child);
    // Top-level rows report an invalid parent, matching indexOf for the root.
    if (!node || node->parent == &m_root)
        return {};
    return indexOf(node->parent);
}

int TQuickTagModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has child rows.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const Node *node = parent.isValid() ? nodeOf(parent) : &m_root;
    return node ? int(node->children.size()) : 0;
}

int TQuickTagModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QIcon TQuickTagModel::iconOf(const Node &node) const
{
    // The style's own pictures: folders for the groups, a page for an entry, reload for history.
    QStyle *style = QApplication::style();
    // A group shows an open folder while it has rows and a closed one when empty; picture, lyrics
    // and comment entries get no icon.
    if (node.group)
        return style->standardIcon(node.children.empty() ? QStyle::SP_DirClosedIcon : QStyle::SP_DirOpenIcon);
    switch (node.record.category) {
    case qdcID3v2Images:
    case qdcID3v2Lyrics:
    case qdcID3v2Comments:
        return {};
    default:
        return style->standardIcon(isHistory(node.record.category) ? QStyle::SP_BrowserReload : QStyle::SP_FileIcon);
    }
}

QVariant TQuickTagModel::data(const QModelIndex &index, int role) const
{
    Node *node = nodeOf(index);
    if (!node)
        return {};
    // Writable although data is const: nodeOf hands back a non-const Node, which lets the shown
    // text be stored in the record.
    TQuickTagRecord &record = node->record;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // A group row shows its category's name from the current display table, and nothing in the
        // Data column.
        if (node->group)
            return index.column() == FieldColumn
                ? CurrentDisplayTable(TDisplayTableId::Categories)->text(record.category)
                : QString();
        if (index.column() == FieldColumn)
            return TQuickTagHelper::FieldText(record);
        const QString text = TQuickTagHelper::DataText(record);
        // The editors start from the text last shown; a picture row keeps its caption.
        if (record.file && !(record.category == qdcID3v2Images && record.sub == PictureRow))
            record.text = text;
        return text;
    }
    case Qt::DecorationRole:
        if (index.column() == FieldColumn)
            return iconOf(*node);
        return {};
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // Both roles come from the same shade, so background and text colour change together;
        // Default returns nothing and the style's palette applies.
        const TQuickTagHelper::TRowShade shade = TQuickTagHelper::RowShade(record, node->group);
        if (shade == TQuickTagHelper::TRowShade::Default)
            return {};
        // Light backgrounds of our own: the text on them is dark whatever the theme.
        if (role == Qt::ForegroundRole)
            return QColor(Qt::black);
        return shade == TQuickTagHelper::TRowShade::Group ? GroupColour
            : shade == TQuickTagHelper::TRowShade::Gap    ? GapColour
                                                          : ChangedColour;
    }
    default:
        return {};
    }
}

Qt::ItemFlags TQuickTagModel::flags(const QModelIndex &index) const
{
    const Node *node = nodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only Data cells of entry rows can be edited, and only when EditingAllowed says so.
    if (!node->group && index.column() == DataColumn && TQuickTagHelper::EditingAllowed(node->record))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TQuickTagModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers have text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == FieldColumn ? QStringLiteral("Field") : QStringLiteral("Data");
}
