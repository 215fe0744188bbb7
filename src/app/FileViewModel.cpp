/*
 * Presents a TTaggedFileList as a tree of up to three levels: a row per file, under it a row per
 * tag the file has, and under the ID3v2 tag row a MusicBrainz row when that tag carries the
 * album-artist key. One FileNode per file holds the Nodes of all its rows, and each index's
 * internal pointer is the Node of its row; m_nodeOf maps a file to its node. The list's events
 * drive the model: appends insert rows, changes insert or remove child rows (or make one layout
 * change when there are many), reorders permute the nodes, and anything inconsistent rebuilds
 * everything. Alongside this it keeps counts of changed and filter-matching files and signals when
 * they move, and FilterMatchesChanged gives the view the file rows it must hide or show again.
 */
#include "FileViewModel.h"

#include "FileRowIcons.h"

#include "platform/NameValueList.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/TaggedFileListEvents.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

#include <QBrush>
#include <QColor>

#include <array>

namespace {

const QColor UnsavedColour(0xFF, 0xFF, 0x99);
const QColor OddFileColour(0xED, 0xF3, 0xFE);
const QColor GapColour(0xFB, 0x8E, 0x92);

// The ID3v2 user string key that decides whether a file has a MusicBrainz row, and whose value the
// MusicBrainz row's Artist column shows first.
const QString MusicBrainzAlbumArtist = QStringLiteral("MusicBrainz Album Artist");

struct ColumnInfo
{
    const char *caption;
    Qt::Alignment alignment;
    // What a click on the column's header sorts the list by; nothing for columns that do not sort.
    void (TTaggedFileList::*sort)(Qt::SortOrder);
};

// Indexed by column number in headerData, data and SortFiles; Tags and Genres have no sort member,
// so ColumnSorts refuses them.
const std::array<ColumnInfo, TFileViewModel::ColCount> Columns {{
    {"Filename", Qt::AlignLeft, &TTaggedFileList::SortFilenameOnly},
    {"Path", Qt::AlignLeft, &TTaggedFileList::SortFilepathRelative},
    {"Tags", Qt::AlignHCenter, nullptr},
    {"Track", Qt::AlignRight, &TTaggedFileList::SortPreferredTrackNo},
    {"Title", Qt::AlignLeft, &TTaggedFileList::SortPreferredTitle},
    {"Artist", Qt::AlignLeft, &TTaggedFileList::SortPreferredArtist},
    {"Album", Qt::AlignLeft, &TTaggedFileList::SortPreferredAlbum},
    {"Year", Qt::AlignLeft, &TTaggedFileList::SortPreferredYear},
    {"Genres", Qt::AlignLeft, nullptr},
}};

// Both conditions are needed: a file without an ID3v2 tag has no ID3v2 row to hang the MusicBrainz
// row under.
bool hasMusicBrainzRow(const TTaggedFile &file)
{
    const TTagID3v2 &tag = file.TagID3v2();
    return tag.TagExists() && tag.UserStringTags().indexOf(MusicBrainzAlbumArtist) >= 0;
}

// An MPEG stream that does not start right after the tags in front of it.
bool hasGap(const TTaggedFile &file)
{
    // Only the presence of the name in the stream information counts; its value is not read.
    return NameValueList::indexOfName(file.StreamInformation(), u"X:Gap") >= 0;
}

// Dark text on light rows and light text on dark ones, whatever the theme's text colour is.
QColor readableTextOn(const QColor &background)
{
    // The fills set in background() decide the text colour, so a row with a fill stays readable
    // under both light and dark themes.
    return background.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

// Wave and any value the switch does not name both fall through to the Wave tag, so a reference is
// returned for every input.
const TTagBase &TagOfKind(const TTaggedFile &file, TFileTagKind kind)
{
    switch (kind) {
    case TFileTagKind::ID3v1:
        return file.TagID3v1();
    case TFileTagKind::ID3v2:
        return file.TagID3v2();
    case TFileTagKind::Vorbis:
        return file.TagVorbis();
    case TFileTagKind::Wave:
        break;
    }
    return file.TagWave();
}

// A row of the model; an index's internal pointer is its row's node. Tag and MusicBrainz nodes
// live inside their file's node, so a row keeps its node while its file moves.
struct TFileViewModel::Node
{
    // Picks which branch index(), parent(), rowCount() and display() take for this row.
    TFileRowKind kind;
    // Only Tag rows use it; File and MusicBrainz nodes carry ID3v2, which is the tag the
    // MusicBrainz row's parent belongs to.
    TFileTagKind tag;
    // Every node, the file's own included, points here; this is how parent(), Row() and FileRowOf
    // reach the file from any index.
    FileNode *owner;
    // The row under its parent; -1 for a tag the file does not have.
    int row;
};

struct TFileViewModel::FileNode
{
    // Tag rows start at -1 and get their numbers from placeChildren; the MusicBrainz row is always
    // row 0 under the ID3v2 row.
    explicit FileNode(TTaggedFile &taggedFile, int fileRow)
        : file(&taggedFile)
        , self {TFileRowKind::File, TFileTagKind::ID3v2, this, fileRow}
        , musicBrainz {TFileRowKind::MusicBrainz, TFileTagKind::ID3v2, this, 0}
    {
        for (int kind = 0; kind < FileTagKindCount; ++kind)
            tags[size_t(kind)] = {TFileRowKind::Tag, TFileTagKind(kind), this, -1};
    }

    Node &tag(TFileTagKind kind) { return tags[size_t(kind)]; }
    // A linear search over the tag nodes; a row number that no existing tag holds gives null, and
    // index() then returns an invalid index.
    const Node *tagAtRow(int row) const
    {
        for (const Node &node : tags)
            if (node.row == row)
                return &node;
        return nullptr;
    }

    TTaggedFile *file;
    Node self;
    std::array<Node, FileTagKindCount> tags;
    Node musicBrainz;
    // The count of tags whose row is not -1, which is the file row's rowCount.
    int tagRows = 0;
    // Whether the ID3v2 row shows its child right now; syncChildren compares it with the file to
    // decide on an insert or a removal.
    bool hasMusicBrainz = false;
    // What the counts hold of this file.
    bool changed = false;
    // updateCounts moves a count only when the file's present state differs from these flags, so
    // calling it twice on the same file never counts the file twice.
    bool matches = false;
};

TFileViewModel::TFileViewModel(TTaggedFileList &list, QObject *parent)
    : QAbstractItemModel(parent)
    , m_list(list)
{
    const TTaggedFileListEvents *events = list.Events();
    connect(events, &TTaggedFileListEvents::FilesAdded, this, &TFileViewModel::filesAdded);
    connect(events, &TTaggedFileListEvents::FilesCleared, this, &TFileViewModel::filesCleared);
    connect(events, &TTaggedFileListEvents::FilesChanged, this, &TFileViewModel::filesChanged);
    connect(events, &TTaggedFileListEvents::FilesReordered, this, &TFileViewModel::filesReordered);
    // The model starts out filled from the list as it already stands; later changes arrive through
    // the connections made above.
    rebuild();
}

TFileViewModel::~TFileViewModel() = default;

// --- Structure -------------------------------------------------------------------------------

QModelIndex TFileViewModel::index(int row, int column, const QModelIndex &parent) const
{
    // Negative rows and columns past ColCount give an invalid index, as Qt requires.
    if (row < 0 || column < 0 || column >= ColCount)
        return {};
    if (!parent.isValid()) {
        if (row >= int(m_files.size()))
            return {};
        // The internal pointer of a file row is its node's self, so for a file row, node->owner is
        // the node that holds it.
        return createIndex(row, column, &m_files[size_t(row)]->self);
    }
    const auto *node = static_cast<const Node *>(parent.internalPointer());
    if (node->kind == TFileRowKind::File) {
        if (const Node *tag = node->owner->tagAtRow(row))
            return createIndex(row, column, tag);
        return {};
    }
    // Only the ID3v2 tag row has a child, only at row 0, and only while hasMusicBrainz is set.
    if (node->kind == TFileRowKind::Tag && node->tag == TFileTagKind::ID3v2 && node->owner->hasMusicBrainz && row == 0)
        return createIndex(0, column, &node->owner->musicBrainz);
    return {};
}

QModelIndex TFileViewModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const auto *node = static_cast<const Node *>(child.internalPointer());
    switch (node->kind) {
    case TFileRowKind::File:
        return {};
    case TFileRowKind::Tag:
        // The file row's number comes from self.row, which filesReordered keeps current when files
        // move.
        return createIndex(node->owner->self.row, 0, &node->owner->self);
    case TFileRowKind::MusicBrainz:
        break;
    }
    // The MusicBrainz row's parent is the ID3v2 tag row, at whatever row that tag currently holds
    // among the file's tags.
    const Node &id3v2 = node->owner->tag(TFileTagKind::ID3v2);
    return createIndex(id3v2.row, 0, &id3v2);
}

int TFileViewModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_files.size());
    // Only column 0 carries children, following Qt's tree convention.
    if (parent.column() != 0)
        return 0;
    const auto *node = static_cast<const Node *>(parent.internalPointer());
    if (node->kind == TFileRowKind::File)
        return node->owner->tagRows;
    if (node->kind == TFileRowKind::Tag && node->tag == TFileTagKind::ID3v2)
        return node->owner->hasMusicBrainz ? 1 : 0;
    return 0;
}

int TFileViewModel::columnCount(const QModelIndex &) const
{
    return ColCount;
}

std::unique_ptr<TFileViewModel::FileNode> TFileViewModel::makeNode(TTaggedFile &file, int row)
{
    auto node = std::make_unique<FileNode>(file, row);
    placeChildren(*node);
    return node;
}

// Numbers the tags that exist 0, 1, … in array order and leaves the others at -1; for example,
// tags at array slots 0 and 2 get rows 0 and 1. No row signals are sent, so this is for new nodes
// and for bulkChange, whose layout change covers the shift.
void TFileViewModel::placeChildren(FileNode &node)
{
    node.tagRows = 0;
    for (Node &tag : node.tags)
        tag.row = TagOfKind(*node.file, tag.tag).TagExists() ? node.tagRows++ : -1;
    node.hasMusicBrainz = hasMusicBrainzRow(*node.file);
}

// Gives the node's current position, or an invalid index when its tag row or MusicBrainz row has
// gone; remapPersistentIndexes depends on this to drop indexes to vanished rows.
QModelIndex TFileViewModel::indexOfNode(const Node &node, int column) const
{
    switch (node.kind) {
    case TFileRowKind::File:
        return createIndex(node.owner->self.row, column, &node);
    case TFileRowKind::Tag:
        return node.row >= 0 ? createIndex(node.row, column, &node) : QModelIndex();
    case TFileRowKind::MusicBrainz:
        break;
    }
    return node.owner->hasMusicBrainz ? createIndex(0, column, &node) : QModelIndex();
}

// Every persistent index follows its node to the place the node now holds. This works because
// nodes keep their addresses while their files move.
void TFileViewModel::remapPersistentIndexes()
{
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &old : from)
        to.append(indexOfNode(*static_cast<const Node *>(old.internalPointer()), old.column()));
    changePersistentIndexList(from, to);
}

// `position` counts the tag rows already kept ahead of the current tag, which is where that tag is
// inserted or removed. Example: tags at slots 0 and 2 sit at rows 0 and 1; if slot 1 appears it is
// inserted at row 1 and slot 2 moves to row 2. The later rows are renumbered before the end call,
// so the model is already consistent when views hear of the change.
void TFileViewModel::syncChildren(FileNode &node)
{
    const TTaggedFile &file = *node.file;
    const QModelIndex fileIndex = createIndex(node.self.row, 0, &node.self);
    int position = 0;
    for (Node &tag : node.tags) {
        const bool wanted = TagOfKind(file, tag.tag).TagExists();
        const bool shown = tag.row >= 0;
        if (wanted && !shown) {
            beginInsertRows(fileIndex, position, position);
            tag.row = position;
            ++node.tagRows;
            // A newly inserted ID3v2 row brings its MusicBrainz child in the same insert, and a
            // removed one takes the child away, so the check below finds nothing left to do for
            // either.
            if (tag.tag == TFileTagKind::ID3v2)
                node.hasMusicBrainz = hasMusicBrainzRow(file);
        } else if (!wanted && shown) {
            beginRemoveRows(fileIndex, position, position);
            tag.row = -1;
            --node.tagRows;
            if (tag.tag == TFileTagKind::ID3v2)
                node.hasMusicBrainz = false;
        }
        if (wanted != shown) {
            // The rows after it move with it.
            const int shift = wanted ? 1 : -1;
            for (Node &later : node.tags)
                if (later.tag > tag.tag && later.row >= 0)
                    later.row += shift;
            if (wanted)
                endInsertRows();
            else
                endRemoveRows();
        }
        if (wanted)
            ++position;
    }

    // This handles an ID3v2 row that stayed in place but gained or lost the album-artist key.
    const Node &id3v2 = node.tag(TFileTagKind::ID3v2);
    const bool wanted = id3v2.row >= 0 && hasMusicBrainzRow(file);
    if (wanted == node.hasMusicBrainz)
        return;
    const QModelIndex id3v2Index = createIndex(id3v2.row, 0, &id3v2);
    if (wanted)
        beginInsertRows(id3v2Index, 0, 0);
    else
        beginRemoveRows(id3v2Index, 0, 0);
    node.hasMusicBrainz = wanted;
    if (wanted)
        endInsertRows();
    else
        endRemoveRows();
}

// --- Following the list ----------------------------------------------------------------------

void TFileViewModel::rebuild()
{
    // The old changed count is kept so that a rebuild which ends at the same total sends no
    // signal. Matching passes -1, which no count ever equals, so that signal always goes out.
    const int changedBefore = m_changedCount;
    beginResetModel();
    m_files.clear();
    m_nodeOf.clear();
    m_changedCount = m_matchingCount = 0;
    m_files.reserve(size_t(m_list.Count()));
    for (int i = 0; i < m_list.Count(); ++i) {
        m_files.push_back(makeNode(m_list.Item(i), i));
        m_nodeOf.insert(m_files.back()->file, m_files.back().get());
        updateCounts(*m_files.back());
    }
    endResetModel();
    // After a reset every row needs a filter check; an empty list has no range to give.
    if (!m_files.empty())
        emit FilterMatchesChanged(0, int(m_files.size()) - 1);
    announceCounts(changedBefore, -1);
}

void TFileViewModel::filesAdded(int first, int last)
{
    // Anything but an append to what is shown means the model lost track of the list.
    if (first != int(m_files.size()) || last < first || last >= m_list.Count()) {
        rebuild();
        return;
    }
    const int changedBefore = m_changedCount;
    // New nodes take their list index as their row, which matches because the append starts at
    // m_files.size().
    beginInsertRows(QModelIndex(), first, last);
    for (int i = first; i <= last; ++i) {
        m_files.push_back(makeNode(m_list.Item(i), i));
        m_nodeOf.insert(m_files.back()->file, m_files.back().get());
        updateCounts(*m_files.back());
    }
    endInsertRows();
    emit FilterMatchesChanged(first, last);
    announceCounts(changedBefore, -1);
}

void TFileViewModel::filesCleared()
{
    const int changedBefore = m_changedCount;
    beginResetModel();
    m_files.clear();
    m_nodeOf.clear();
    m_changedCount = m_matchingCount = 0;
    endResetModel();
    announceCounts(changedBefore, -1);
}

void TFileViewModel::filesChanged(int first, int last)
{
    // A list whose size differs from the model's cannot be matched up row by row.
    if (int(m_files.size()) != m_list.Count()) {
        rebuild();
        return;
    }
    // Clamps the range to the rows that exist; for example, -3..100 on 10 files becomes 0..9. A
    // range that ends up empty changes nothing.
    first = std::max(first, 0);
    last = std::min(last, int(m_files.size()) - 1);
    if (first > last)
        return;
    for (int i = first; i <= last; ++i) {
        // Every row in the range must still hold the same file; if a row now holds a different
        // file, the list was reordered or replaced without the model being told.
        if (m_files[size_t(i)]->file != &m_list.Item(i)) {
            rebuild();
            return;
        }
    }
    const int changedBefore = m_changedCount;
    const int matchingBefore = m_matchingCount;
    // Ranges that span BulkChange rows or more take the single layout change rather than signals
    // per file.
    if (last - first >= BulkChange)
        bulkChange(first, last);
    else
        announcedChange(first, last);
    // Sent on both paths, so that the view checks whether these rows should be hidden again.
    emit FilterMatchesChanged(first, last);
    announceCounts(changedBefore, matchingBefore);
}

// Each change announced as it is: the rows added and removed under each file, then the values.
void TFileViewModel::announcedChange(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        FileNode &node = *m_files[size_t(i)];
        syncChildren(node);
        updateCounts(node);
    }
    // One signal covers all the file rows. Tag rows and MusicBrainz rows have other parents, and a
    // dataChanged range must share one parent, so they are signalled per file below.
    emit dataChanged(index(first, 0), index(last, ColCount - 1));
    for (int i = first; i <= last; ++i) {
        const FileNode &node = *m_files[size_t(i)];
        if (node.tagRows == 0)
            continue;
        const QModelIndex fileIndex = index(i, 0);
        emit dataChanged(index(0, 0, fileIndex), index(node.tagRows - 1, ColCount - 1, fileIndex));
        if (node.hasMusicBrainz) {
            const QModelIndex mb = indexOfNode(node.musicBrainz, 0);
            emit dataChanged(mb, mb.siblingAtColumn(ColCount - 1));
        }
    }
}

// Many files at once (the corrections of a load): one layout change. A tree view finds the row of
// each index it is told of by a search through its rows, so a signal per file costs it the square
// of the list's size.
void TFileViewModel::bulkChange(int first, int last)
{
    // An empty parent list means the whole model may have changed.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    for (int i = first; i <= last; ++i) {
        FileNode &node = *m_files[size_t(i)];
        // Child rows are renumbered without insert or remove signals; the remap and layoutChanged
        // that follow tell views where each index now is.
        placeChildren(node);
        updateCounts(node);
    }
    remapPersistentIndexes();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFileViewModel::filesReordered()
{
    const int count = m_list.Count();
    if (int(m_files.size()) != count) {
        rebuild();
        return;
    }
    // Where each file's row was, checked before anything moves.
    std::vector<int> oldRow(size_t(count), -1);
    std::vector<bool> taken(size_t(count), false);
    for (int i = 0; i < count; ++i) {
        const FileNode *node = m_nodeOf.value(&m_list.Item(i));
        // A file the model has no node for, or two list positions that claim the same old row,
        // means the list is not a reordering of the model's files.
        if (!node || taken[size_t(node->self.row)]) {
            rebuild();
            return;
        }
        oldRow[size_t(i)] = node->self.row;
        taken[size_t(node->self.row)] = true;
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Only the unique_ptrs move; each FileNode stays at its address, so index pointers and
    // m_nodeOf stay valid. Example: three files reversed give oldRow = {2, 1, 0}.
    std::vector<std::unique_ptr<FileNode>> reordered(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        reordered[size_t(i)] = std::move(m_files[size_t(oldRow[size_t(i)])]);
        reordered[size_t(i)]->self.row = i;
    }
    m_files.swap(reordered);
    remapPersistentIndexes();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// --- Counts and the filter -------------------------------------------------------------------

void TFileViewModel::updateCounts(FileNode &node)
{
    // Both counts are adjusted from the node's remembered flags, so they change by at most one per
    // file for each call.
    const bool changed = node.file->TagOrFileChanged();
    if (changed != node.changed) {
        m_changedCount += changed ? 1 : -1;
        node.changed = changed;
    }
    const bool matches = matchesFilter(*node.file);
    if (matches != node.matches) {
        m_matchingCount += matches ? 1 : -1;
        node.matches = matches;
    }
}

bool TFileViewModel::matchesFilter(const TTaggedFile &file) const
{
    // An empty filter lets every file through.
    if (m_filterText.isEmpty())
        return true;
    // A case-insensitive substring test on the name, relative path, and preferred title, artist
    // and album; one hit is enough.
    const auto has = [this](const QString &text) { return text.contains(m_filterText, Qt::CaseInsensitive); };
    return has(file.FilenameOnly()) || has(file.FilePathRelative()) || has(file.PreferredTitle())
        || has(file.PreferredArtist()) || has(file.PreferredAlbum());
}

void TFileViewModel::announceCounts(int changedBefore, int matchingBefore)
{
    if (m_changedCount != changedBefore)
        emit ChangedFileCountChanged(m_changedCount);
    if (m_matchingCount != matchingBefore)
        emit MatchingFileCountChanged(m_matchingCount, int(m_files.size()));
}

void TFileViewModel::SetFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    for (const auto &node : m_files)
        updateCounts(*node);
    if (!m_files.empty())
        emit FilterMatchesChanged(0, int(m_files.size()) - 1);
    // Passing the current changed count as "before" means only the matching count is announced,
    // since the filter has no bearing on which files are changed.
    announceCounts(m_changedCount, -1);
}

bool TFileViewModel::FileMatchesFilter(int row) const
{
    // A row out of range counts as not matching.
    return row >= 0 && row < int(m_files.size()) && m_files[size_t(row)]->matches;
}

// --- Rows and sorting ------------------------------------------------------------------------

std::optional<TFileRow> TFileViewModel::Row(const QModelIndex &index) const
{
    // Indexes from another model are rejected, because only this model's internal pointers are
    // Nodes.
    if (!index.isValid() || index.model() != this)
        return std::nullopt;
    const auto *node = static_cast<const Node *>(index.internalPointer());
    return TFileRow {node->kind, node->owner->file, node->tag};
}

TTaggedFile *TFileViewModel::FileOf(const QModelIndex &index) const
{
    const auto row = Row(index);
    return row ? row->file : nullptr;
}

int TFileViewModel::FileRowOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    // For a file, tag or MusicBrainz row alike, gives the top-level row of the file it belongs to.
    return static_cast<const Node *>(index.internalPointer())->owner->self.row;
}

QModelIndex TFileViewModel::IndexOfFile(const TTaggedFile *file, int column) const
{
    // A hash lookup instead of a scan of the rows; a file the model does not hold gives an invalid
    // index.
    const FileNode *node = m_nodeOf.value(file);
    return node ? index(node->self.row, column) : QModelIndex();
}

bool TFileViewModel::ColumnSorts(int column)
{
    return column >= 0 && column < ColCount && Columns[size_t(column)].sort;
}

bool TFileViewModel::SortFiles(int column, Qt::SortOrder order)
{
    // Refused for columns with no sort member and while the list is busy; otherwise the column's
    // member is called on the list.
    if (!ColumnSorts(column) || m_list.Busy())
        return false;
    (m_list.*Columns[size_t(column)].sort)(order);
    return true;
}

void TFileViewModel::sort(int column, Qt::SortOrder order)
{
    // Qt's sort entry point goes through the same checks; its result is dropped.
    SortFiles(column, order);
}

// --- Data ------------------------------------------------------------------------------------

QVariant TFileViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(Columns[size_t(section)].caption);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Columns[size_t(section)].alignment | Qt::AlignVCenter);
    return {};
}

QVariant TFileViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= ColCount)
        return {};
    const auto &node = *static_cast<const Node *>(index.internalPointer());
    switch (role) {
    case Qt::DisplayRole:
        return display(node, index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Columns[size_t(index.column())].alignment | Qt::AlignVCenter);
    case Qt::DecorationRole:
        // Only the Filename cell of a file row carries an icon.
        if (node.kind == TFileRowKind::File && index.column() == ColFilename)
            return FileRowIcon(FileRowIconKind(*node.owner->file));
        return {};
    case Qt::BackgroundRole:
        return background(node);
    case Qt::ForegroundRole: {
        // The text colour is set only where background() gives a fill; elsewhere the theme's
        // colour stands.
        const QVariant fill = background(node);
        if (!fill.isValid())
            return {};
        return QBrush(readableTextOn(fill.value<QBrush>().color()));
    }
    default:
        return {};
    }
}

namespace {

// Track to Genres of a tag; a file row shows those of its preferred tag.
QVariant tagValue(const TTagBase &tag, int column)
{
    switch (column) {
    case TFileViewModel::ColTrack:
        return tag.GetTrackString();
    case TFileViewModel::ColTitle:
        return tag.GetTitle();
    case TFileViewModel::ColArtist:
        return tag.GetArtist();
    case TFileViewModel::ColAlbum:
        return tag.GetAlbum();
    case TFileViewModel::ColYear:
        return QString::number(tag.GetYear());
    case TFileViewModel::ColGenres:
        return tag.GetGenreString();
    default:
        return {};
    }
}

} // namespace

QVariant TFileViewModel::display(const Node &node, int column) const
{
    const TTaggedFile &file = *node.owner->file;
    switch (node.kind) {
    case TFileRowKind::File:
        if (column == ColFilename)
            return file.FilenameOnly();
        if (column == ColPath)
            return file.FilePathRelative();
        if (column == ColTags)
            return file.TagsAvailable();
        // File rows own their Filename, Path and Tags values; the tag columns come from the
        // preferred tag.
        return tagValue(file.PreferredTag(), column);
    case TFileRowKind::Tag:
        if (column == ColTags)
            return TagOfKind(file, node.tag).GetTagDescription();
        return tagValue(TagOfKind(file, node.tag), column);
    case TFileRowKind::MusicBrainz:
        if (column == ColTags)
            return QStringLiteral("MBrainz");
        // The MusicBrainz row fills only Tags, Artist, Album and Year; its other columns stay
        // blank.
        if (column == ColArtist || column == ColAlbum || column == ColYear)
            return musicBrainzValue(file, column);
        break;
    }
    return {};
}

QString TFileViewModel::musicBrainzValue(const TTaggedFile &file, int column) const
{
    const TTagID3v2 &tag = file.TagID3v2();
    if (column == ColArtist) {
        // A stored album artist wins; with no lookup set, the stored value is returned even when
        // empty.
        const QString albumArtist = tag.UserStringTags().value(MusicBrainzAlbumArtist);
        if (!albumArtist.isEmpty() || !m_musicBrainzLookup)
            return albumArtist;
    }
    if (!m_musicBrainzLookup)
        return {};
    // The lookup supplies Album and Year, and Artist when none is stored.
    const TMusicBrainzRowValues cached = m_musicBrainzLookup(tag);
    return column == ColArtist ? cached.artist : (column == ColAlbum ? cached.album : cached.year);
}

void TFileViewModel::SetMusicBrainzLookup(TMusicBrainzLookup lookup)
{
    m_musicBrainzLookup = std::move(lookup);
    // A new lookup can change the MusicBrainz values of any file, so every file row is told to
    // repaint.
    if (!m_files.empty())
        emit dataChanged(index(0, 0), index(int(m_files.size()) - 1, ColCount - 1));
}

QVariant TFileViewModel::background(const Node &node) const
{
    const TTaggedFile &file = *node.owner->file;
    // The gap fill is for file rows and takes precedence over the unsaved fill.
    if (node.kind == TFileRowKind::File && hasGap(file))
        return QBrush(GapColour);
    // For a changed file, the file row and each changed tag row are filled; Wave rows, unchanged
    // tags and the MusicBrainz row get no fill and no stripe.
    if (file.TagOrFileChanged()) {
        const bool marked = node.kind == TFileRowKind::File
            || (node.kind == TFileRowKind::Tag && node.tag != TFileTagKind::Wave
                && TagOfKind(file, node.tag).Changed());
        return marked ? QVariant(QBrush(UnsavedColour)) : QVariant();
    }
    // The stripe follows the file's row, so the tag rows of a file at row 3 are filled along with
    // it, and none of a file at row 4 are.
    return node.owner->self.row % 2 ? QVariant(QBrush(OddFileColour)) : QVariant();
}
