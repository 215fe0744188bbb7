#include "DatabaseListModels.h"

#include "tags/artists/ArtistDatabases.h"

TDatabaseListModel::TDatabaseListModel(std::vector<TColumn> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
{ }

int TDatabaseListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDatabaseListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDatabaseListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= entryCount())
        return {};
    return rowTexts(index.row()).value(index.column());
}

QVariant TDatabaseListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return QString::fromUtf8(m_columns[size_t(section)].caption);
}

void TDatabaseListModel::Refresh()
{
    beginResetModel();
    m_rows = entryCount();
    endResetModel();
}

void TDatabaseListModel::SortByColumn(int column)
{
    if (sortDatabase(column))
        Refresh();
}

TArtistLinkListModel::TArtistLinkListModel(TArtistLinkDatabase &database, QObject *parent)
    : TDatabaseListModel({{"Band", 200}, {"Type", 150}, {"URL", 0}}, parent)
    , m_database(database)
{
    Refresh();
}

int TArtistLinkListModel::entryCount() const
{
    return int(m_database.Count());
}

QStringList TArtistLinkListModel::rowTexts(int row) const
{
    TArtistLinkListItem item;
    item.Index = row;
    m_database.FillListItem(item);
    return QStringList {item.Caption} + item.SubItems;
}

bool TArtistLinkListModel::sortDatabase(int column)
{
    switch (column) {
    case 0:
        m_database.SortArtist();
        return true;
    case 1:
        m_database.SortLinkType();
        return true;
    case 2:
        m_database.SortAddress();
        return true;
    default:
        return false;
    }
}

TArtistGenreListModel::TArtistGenreListModel(TArtistGenreDatabase &database, QObject *parent)
    : TDatabaseListModel({{"Band", 200}, {"Primary Genre", 100}, {"More Genres", 0}}, parent)
    , m_database(database)
{
    Refresh();
}

int TArtistGenreListModel::entryCount() const
{
    return int(m_database.Count());
}

QStringList TArtistGenreListModel::rowTexts(int row) const
{
    const TArtistGenre &entry = m_database.Items(row);
    if (entry.Genres.isEmpty())
        return {entry.Artist, QString(), QString()};
    // The genre text is cut after the first genre as the file writes it, so that a genre holding
    // ";" (written in quotes) stays whole; the primary genre shows without its quotes.
    const QString primary = entry.Genres.first();
    const QString text = TArtistGenreDatabase::GenresText(entry.Genres);
    const QString more = text.mid(TArtistGenreDatabase::GenresText({primary}).size() + 1);
    return {entry.Artist, primary, more};
}

bool TArtistGenreListModel::sortDatabase(int column)
{
    switch (column) {
    case 0:
        m_database.SortArtist();
        return true;
    case 1:
        m_database.SortGenres();
        return true;
    default:
        return false;
    }
}
