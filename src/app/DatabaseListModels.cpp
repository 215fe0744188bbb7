/*
 * Table models for the database pages that read the artist databases only through callbacks: each
 * column carries its caption, its width and an optional sort callback, and a source gives the
 * entry count and the texts of one row. The row count is cached in m_rows and changes only inside
 * a model reset, so the views see a stable size until Refresh or a sort. The two subclasses bind
 * these callbacks to a link or a genre database held by reference, which must outlive the model.
 */
#include "DatabaseListModels.h"

#include "tags/artists/ArtistDatabases.h"

namespace {

QStringList linkRow(const TArtistLinkDatabase &database, int row)
{
    // Only Index is set before the call; Caption becomes the first column and SubItems the columns
    // after it.
    TArtistLinkListItem item;
    item.Index = row;
    database.FillListItem(item);
    return QStringList {item.Caption} + item.SubItems;
}

QStringList genreRow(const TArtistGenreDatabase &database, int row)
{
    const TArtistGenre &entry = database.Items(row);
    if (entry.Genres.isEmpty())
        return {entry.Artist, QString(), QString()};
    // The genre text is cut after the first genre as the file writes it, so that a genre holding
    // ";" (written in quotes) stays whole; the primary genre shows without its quotes.
    const QString primary = entry.Genres.first();
    const QString text = TArtistGenreDatabase::GenresText(entry.Genres);
    // The +1 skips the one separator character after the primary genre; with a single genre the
    // position lies past the end, so mid gives an empty More Genres.
    const QString more = text.mid(TArtistGenreDatabase::GenresText({primary}).size() + 1);
    return {entry.Artist, primary, more};
}

} // namespace

TDatabaseListModel::TDatabaseListModel(std::vector<TColumn> columns, TSource source, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
    , m_source(std::move(source))
{
    m_rows = m_source.count();
}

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
    // Rows past the database's current count read as empty, and a column past the row's texts
    // gives an empty string through value().
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_source.count())
        return {};
    return m_source.rowTexts(index.row()).value(index.column());
}

QVariant TDatabaseListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return QString::fromUtf8(m_columns[size_t(section)].caption);
}

void TDatabaseListModel::Refresh()
{
    // The cached count must change between the begin and the end of the reset, so a view never
    // sees a size that disagrees with the model.
    beginResetModel();
    m_rows = m_source.count();
    endResetModel();
}

void TDatabaseListModel::SortByColumn(int column)
{
    // A column without a sort callback, such as More Genres, ignores the click.
    if (column < 0 || column >= columnCount() || !m_columns[size_t(column)].sort)
        return;
    m_columns[size_t(column)].sort();
    Refresh();
}

TArtistLinkListModel::TArtistLinkListModel(TArtistLinkDatabase &database, QObject *parent)
    : TDatabaseListModel(
        {
            {"Band", 200, [&database] { database.SortArtist(); }},
            {"Type", 150, [&database] { database.SortLinkType(); }},
            {"URL", 0, [&database] { database.SortAddress(); }},
        },
        {[&database] { return int(database.Count()); }, [&database](int row) { return linkRow(database, row); }},
        parent)
{ }

TArtistGenreListModel::TArtistGenreListModel(TArtistGenreDatabase &database, QObject *parent)
    : TDatabaseListModel(
        {
            {"Band", 200, [&database] { database.SortArtist(); }},
            {"Primary Genre", 100, [&database] { database.SortGenres(); }},
            {"More Genres", 0, {}},
        },
        {[&database] { return int(database.Count()); }, [&database](int row) { return genreRow(database, row); }},
        parent)
{ }
