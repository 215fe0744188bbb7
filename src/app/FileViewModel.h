#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TTagBase;
class TTagID3v2;
class TTaggedFile;
class TTaggedFileList;

// What a row of the file view stands for.
enum class TFileRowKind { File, Tag, MusicBrainz };
// The tags a file row lists under it, in this order.
enum class TFileTagKind { ID3v1, ID3v2, Vorbis, Wave };
constexpr int FileTagKindCount = 4;

struct TFileRow
{
    TFileRowKind kind = TFileRowKind::File;
    TTaggedFile *file = nullptr;
    // For tag rows; ID3v2 for the MusicBrainz row.
    TFileTagKind tag = TFileTagKind::ID3v2;
};

// What the MusicBrainz row takes from the MusicBrainz caches for a file's ID3v2 tag: the cached
// artist's name, the cached release's title and its first release date. Empty when not cached.
struct TMusicBrainzRowValues
{
    QString artist;
    QString album;
    QString year;
};
using TMusicBrainzLookup = std::function<TMusicBrainzRowValues(const TTagID3v2 &)>;

// The rows of the file view over a TTaggedFileList: one top-level row per file in list order,
// under it a row for each tag the file has, and under the ID3v2 row the MusicBrainz row when the
// tag names an album artist. It follows the list through its events; a sort moves each row with
// its file, so selection, focus and expansion stay with the same files.
//
// Every call made per row (data, index, parent) takes constant time whatever the list's size.
class TFileViewModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column {
        ColFilename,
        ColPath,
        ColTags,
        ColTrack,
        ColTitle,
        ColArtist,
        ColAlbum,
        ColYear,
        ColGenres,
        ColCount
    };

    explicit TFileViewModel(TTaggedFileList &list, QObject *parent = nullptr);
    ~TFileViewModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts the list (see SortFiles).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    TTaggedFileList &FileList() const { return m_list; }
    std::optional<TFileRow> Row(const QModelIndex &index) const;
    TTaggedFile *FileOf(const QModelIndex &index) const;
    // The top-level row of the file an index belongs to, or -1.
    int FileRowOf(const QModelIndex &index) const;
    QModelIndex IndexOfFile(const TTaggedFile *file, int column = 0) const;

    // Sorts the list by a column: Filename by name only, Path by relative path, Track to Year by
    // the preferred tag's values. False, leaving the order as it was, for Tags and Genres and
    // while the list is busy (it refuses to sort then).
    bool SortFiles(int column, Qt::SortOrder order);
    static bool ColumnSorts(int column);

    // The quick filter: a file matches when its name, relative path, title, artist or album
    // contains the text, ignoring case; every file matches the empty text.
    void SetFilterText(const QString &text);
    const QString &FilterText() const { return m_filterText; }
    bool FileMatchesFilter(int row) const;
    int MatchingFileCount() const { return m_matchingCount; }
    // Files whose tags or name have changes not saved yet.
    int ChangedFileCount() const { return m_changedCount; }

    // Where the MusicBrainz row's cached values come from; without it they stay empty.
    void SetMusicBrainzLookup(TMusicBrainzLookup lookup);

signals:
    // The filter may now match rows [first, last] differently (new rows, changed files, new text).
    void FilterMatchesChanged(int first, int last);
    void MatchingFileCountChanged(int matching, int total);
    void ChangedFileCountChanged(int count);

private:
    struct FileNode;
    struct Node;

    void filesAdded(int first, int last);
    void filesCleared();
    void filesChanged(int first, int last);
    void filesReordered();
    void rebuild();

    void announcedChange(int first, int last);
    void bulkChange(int first, int last);

    std::unique_ptr<FileNode> makeNode(TTaggedFile &file, int row);
    // Sets the rows under a file to match its tags, quietly (new files, layout changes).
    static void placeChildren(FileNode &node);
    // The same, with each row added or removed announced.
    void syncChildren(FileNode &node);
    // Where a node's row is now; invalid for a row that is gone.
    QModelIndex indexOfNode(const Node &node, int column) const;
    // Points the persistent indexes at their nodes' rows after a layout change.
    void remapPersistentIndexes();
    // Refreshes what the counts keep of the node; true when the changed count moved.
    void updateCounts(FileNode &node);
    bool matchesFilter(const TTaggedFile &file) const;
    void announceCounts(int changedBefore, int matchingBefore);

    QVariant display(const Node &node, int column) const;
    QVariant background(const Node &node) const;
    QString musicBrainzValue(const TTaggedFile &file, int column) const;

    // Changes to more files than this come as one layout change.
    static constexpr int BulkChange = 32;

    TTaggedFileList &m_list;
    std::vector<std::unique_ptr<FileNode>> m_files;
    QHash<const TTaggedFile *, FileNode *> m_nodeOf;
    QString m_filterText;
    int m_matchingCount = 0;
    int m_changedCount = 0;
    TMusicBrainzLookup m_musicBrainzLookup;
};

// The tag of a kind in a file.
const TTagBase &TagOfKind(const TTaggedFile &file, TFileTagKind kind);
