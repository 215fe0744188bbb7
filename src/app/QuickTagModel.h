#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class TTaggedFile;

// One row of the tag panel. An entry row points into one list of its file's tags by position
// (name=value list, picture list, text list, WAV entry list), so it shows whatever that list
// holds there now; group rows have no file.
struct TQuickTagRecord
{
    // TQuickDataCategory: 0 stream information to 13 WAV history.
    quint8 category = 0;
    // ID3v1 rows: the TQuickDataField; ID3v2 images: PictureRow or ImageRow; otherwise EntryRow.
    quint8 sub = 1;
    TTaggedFile *file = nullptr;
    // The Data text shown last, for the editors to start from; a picture row's caption.
    QString text;
    // Position of the entry in its list.
    int index = -1;
};

// The rows of the tag panel (`vstQuick`): one group row per category with its entry rows below,
// a picture row with its image row below it. Texts, icons and colours are worked out on demand
// from the tag objects (TQuickTagHelper), so a row always shows its entry's current value.
class TQuickTagModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { FieldColumn, DataColumn, ColumnCount };
    static constexpr quint8 EntryRow = 1;
    static constexpr quint8 ImageRow = 1;
    static constexpr quint8 PictureRow = 2;
    static constexpr int CategoryCount = 14;

    explicit TQuickTagModel(QObject *parent = nullptr);
    ~TQuickTagModel() override;

    // A rebuild empties the rows and adds the new ones as one reset of the model. `shownFile` is
    // the file the rows will point to: a listed file or the shared multi-selection file.
    void BeginRebuild(TTaggedFile *shownFile);
    void EndRebuild();
    // No rows, no file.
    void Clear();
    TTaggedFile *ShownFile() const { return m_shownFile; }

    // A group row at the end; it becomes the category's group row for added rows.
    QModelIndex AddGroup(quint8 category);
    // A row at the end of `parent`'s rows.
    QModelIndex AddRow(const QModelIndex &parent, quint8 category, quint8 sub, TTaggedFile *file, int index);
    // Removes the last row under `parent` with the rows below it.
    void RemoveLastRow(const QModelIndex &parent);
    // The group row of the last rebuild for that category; invalid when it has none.
    QModelIndex GroupRow(int category) const;
    // The categories of the group rows, top to bottom.
    QList<int> Groups() const;

    // Null for an invalid index.
    const TQuickTagRecord *Record(const QModelIndex &index) const;
    void SetRowText(const QModelIndex &index, const QString &text);
    // Every row's texts may have changed behind the model: the views ask again.
    void RefreshTexts();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Node
    {
        TQuickTagRecord record;
        Node *parent = nullptr;
        int row = 0;
        bool group = false;
        std::vector<std::unique_ptr<Node>> children;
    };

    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(Node *node, int column = 0) const;
    QModelIndex append(Node *parent, std::unique_ptr<Node> node);
    QIcon iconOf(const Node &node) const;

    Node m_root;
    std::array<Node *, CategoryCount> m_groups {};
    TTaggedFile *m_shownFile = nullptr;
    bool m_rebuilding = false;
};
