#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <vector>

class TArtistGenreDatabase;
class TArtistLinkDatabase;

// A read-only table over one of the artist databases, for the database pages. The databases
// change behind it (a load adds what the user agreed to, the dialogs edit them): the row count
// is taken anew only by Refresh, and a row that no longer exists shows empty until then.
class TDatabaseListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct TColumn
    {
        const char *caption;
        // In pixels; 0 for the last column, which fills the rest.
        int width;
        // Sorts the database by this column; empty when the column does not sort.
        std::function<void()> sort;
    };
    // How the model reads its database.
    struct TSource
    {
        std::function<int()> count;
        // The texts of the columns for an existing entry.
        std::function<QStringList(int row)> rowTexts;
    };

    TDatabaseListModel(std::vector<TColumn> columns, TSource source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const std::vector<TColumn> &Columns() const { return m_columns; }

    // Takes the database's entry count and shows every row anew.
    void Refresh();
    // Sorts the database by the column, when that column sorts, and shows it anew.
    void SortByColumn(int column);

private:
    std::vector<TColumn> m_columns;
    TSource m_source;
    int m_rows = 0;
};

// "Band", "Type", "URL": the links as the link database fills a list row.
class TArtistLinkListModel : public TDatabaseListModel
{
    Q_OBJECT

public:
    explicit TArtistLinkListModel(TArtistLinkDatabase &database, QObject *parent = nullptr);
};

// "Band", "Primary Genre", "More Genres": the first genre of an artist and the rest.
class TArtistGenreListModel : public TDatabaseListModel
{
    Q_OBJECT

public:
    explicit TArtistGenreListModel(TArtistGenreDatabase &database, QObject *parent = nullptr);
};
