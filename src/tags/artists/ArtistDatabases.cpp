/*
 * Implements the two artist databases: parsing and writing their line files, lookups, and stable
 * sorts over the owned items. Genre lines are artist=genres, with genres joined and quoted by
 * GenresText and split back by SplitGenres. Link lines are artist=:type:address, and ParseLine
 * also reads the older artist=address form. Loading reads the lines through DatabaseText, clears,
 * sorts and then appends one entry per line. Saving builds one line per entry, sorts the lines and
 * writes them.
 */
#include "ArtistDatabases.h"

#include "DatabaseText.h"
#include "platform/Exceptions.h"
#include "tags/Genres.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Compares the items the pointers own. The sort is stable, so items with equal keys keep their
// current order: sorting by link type after sorting by artist leaves the artists ordered within
// each type.
template <typename T, typename Less>
void sortItems(std::vector<std::unique_ptr<T>> &items, Less less)
{
    std::stable_sort(items.begin(), items.end(), [&](const auto &a, const auto &b) { return less(*a, *b); });
}

} // namespace

// ---- genres ----

quint8 TArtistGenre::ID3v1Genre() const
{
    // The artist's genres form the outer loop, so the first of them that names a table entry wins,
    // not the lowest table index.
    for (const QString &genre : Genres) {
        for (int index = 0; index < ID3v1GenreCount; ++index) {
            if (genre.compare(QLatin1StringView(ID3v1GenreNames[size_t(index)]), Qt::CaseInsensitive) == 0)
                return quint8(index);
        }
    }
    // Reached when Genres is empty or no genre names a table entry.
    return DefaultGenre;
}

QString TArtistGenre::DisplayName() const
{
    // An entry without an artist shows the class name.
    return Artist.isEmpty() ? QStringLiteral("TArtistGenre") : Artist;
}

TArtistGenre *TArtistGenreDatabase::FindArtist(const QString &artist) const
{
    for (const auto &entry : m_items)
        if (entry->Artist == artist)
            return entry.get();
    return nullptr;
}

TArtistGenre &TArtistGenreDatabase::AddArtist(const QString &artist, const QString &genreText)
{
    TArtistGenre &entry = Add();
    entry.Artist = artist;
    // Parsed as in the file: an empty text gives no genres, while the text "" (two quotes) gives
    // one empty genre.
    entry.Genres = SplitGenres(genreText);
    return entry;
}

void TArtistGenreDatabase::SortArtist()
{
    sortItems(m_items,
        [](const TArtistGenre &a, const TArtistGenre &b) { return DatabaseText::compareText(a.Artist, b.Artist) < 0; });
}

void TArtistGenreDatabase::SortGenres()
{
    sortItems(m_items, [](const TArtistGenre &a, const TArtistGenre &b) {
        return DatabaseText::compareText(a.Genres.join(u'\n'), b.Genres.join(u'\n')) < 0;
    });
}

QString TArtistGenreDatabase::GenresText(const QStringList &genres)
{
    // A lone empty genre would otherwise be written as an empty text, which SplitGenres reads back
    // as no genres. Written as two quotes, it reads back as one empty genre.
    if (genres.size() == 1 && genres.first().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    for (QString genre : genres) {
        // For example a;b"c becomes "a;b""c".
        if (genre.contains(u';') || genre.contains(u'"')) {
            genre.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            genre = u'"' + genre + u'"';
        }
        parts.append(genre);
    }
    return parts.join(u';');
}

QStringList TArtistGenreDatabase::SplitGenres(const QString &text)
{
    QStringList genres;
    if (text.isEmpty())
        return genres;
    // Each pass reads one genre, an optional quoted part and then the text up to the next ';'. The
    // loop ends when no ';' follows, so "a;" gives ["a", ""].
    qsizetype i = 0;
    while (true) {
        QString genre;
        if (i < text.size() && text[i] == u'"') {
            // A quoted genre: "" stands for one quote; text after the closing quote is kept.
            ++i;
            while (i < text.size()) {
                if (text[i] == u'"') {
                    if (i + 1 < text.size() && text[i + 1] == u'"') {
                        genre += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                genre += text[i++];
            }
        }
        // For a quoted genre the search starts after the closing quote, so a ';' inside the quotes
        // never splits: "x;y";z gives ["x;y", "z"].
        const qsizetype end = text.indexOf(u';', i);
        genre += text.mid(i, end < 0 ? -1 : end - i);
        genres.append(genre);
        if (end < 0)
            break;
        i = end + 1;
    }
    return genres;
}

void TArtistGenreDatabase::LoadFromFile(const QString &fileName)
{
    QStringList lines = DatabaseText::readLines(fileName);
    // Cleared only after the lines were read, so a read that throws leaves the current entries in
    // place.
    Clear();
    DatabaseText::sortText(lines);
    for (const QString &line : std::as_const(lines)) {
        TArtistGenre &entry = Add();
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        entry.Artist = line.left(equals);
        entry.Genres = SplitGenres(line.mid(equals + 1));
    }
}

void TArtistGenreDatabase::SaveToFile(const QString &fileName) const
{
    QStringList lines;
    for (const auto &entry : m_items)
        lines.append(entry->Artist + u'=' + GenresText(entry->Genres));
    DatabaseText::sortText(lines);
    DatabaseText::writeLines(fileName, lines);
}

// ---- links ----

QString TArtistLink::FileLine() const
{
    return Artist + QStringLiteral("=:") + LinkType + u':' + Address;
}

QString TArtistLink::DisplayName() const
{
    // The file line without its address.
    return Artist + QStringLiteral("=:") + LinkType + u':';
}

TArtistLink *TArtistLinkDatabase::FindFileLine(const QString &line) const
{
    for (const auto &link : m_items)
        if (link->FileLine() == line)
            return link.get();
    return nullptr;
}

TArtistLink &TArtistLinkDatabase::AddLink(const QString &artist, const QString &linkType, const QString &address)
{
    TArtistLink &link = Add();
    link.Artist = artist;
    link.LinkType = linkType;
    link.Address = address;
    return link;
}

void TArtistLinkDatabase::SortArtist()
{
    sortItems(m_items,
        [](const TArtistLink &a, const TArtistLink &b) { return DatabaseText::compareText(a.Artist, b.Artist) < 0; });
}

void TArtistLinkDatabase::SortLinkType()
{
    sortItems(m_items, [](const TArtistLink &a, const TArtistLink &b) {
        return DatabaseText::compareText(a.LinkType, b.LinkType) < 0;
    });
}

void TArtistLinkDatabase::SortAddress()
{
    sortItems(m_items, [](const TArtistLink &a, const TArtistLink &b) {
        return a.Address.compare(b.Address, Qt::CaseInsensitive) < 0;
    });
}

void TArtistLinkDatabase::FillListItem(TArtistLinkListItem &item) const
{
    // An index outside the links leaves the row as it was.
    if (item.Index < 0 || item.Index >= Count())
        return;
    const TArtistLink &link = Items(item.Index);
    item.Caption = link.Artist;
    // Pads SubItems so that indexes 0 and 1 exist; any sub-items past them are kept.
    while (item.SubItems.size() < 2)
        item.SubItems.append(QString());
    item.SubItems[0] = link.LinkType;
    item.SubItems[1] = link.Address;
}

TArtistLink TArtistLinkDatabase::ParseLine(const QString &line)
{
    TArtistLink link;
    const qsizetype equals = line.indexOf(u'=');
    // Without '=', equals is -1, so the whole line becomes the value and the artist is empty.
    link.Artist = equals < 0 ? QString() : line.left(equals);
    QString value = line.mid(equals + 1);
    // Only the current form artist=:type:address carries a type. In the older form
    // artist=address the address itself may hold colons ("http://..."), so it is kept whole.
    const qsizetype colon = value.startsWith(u':') ? value.indexOf(u':', 1) : -1;
    if (colon > 0) {
        link.LinkType = value.mid(1, colon - 1);
        link.Address = value.mid(colon + 1);
    } else {
        link.LinkType = QStringLiteral("WOAR");
        link.Address = value.startsWith(u':') ? value.mid(1) : value;
    }
    return link;
}

void TArtistLinkDatabase::LoadFromFile(const QString &fileName)
{
    QStringList lines = DatabaseText::readLines(fileName);
    Clear();
    DatabaseText::sortTextUnique(lines);
    for (const QString &line : std::as_const(lines))
        Add() = ParseLine(line);
}

void TArtistLinkDatabase::SaveToFile(const QString &fileName) const
{
    QStringList lines;
    for (const auto &link : m_items)
        lines.append(link->FileLine());
    DatabaseText::sortTextUnique(lines);
    // Unlike the genre database, the link database creates its folder before writing.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    DatabaseText::writeLines(fileName, lines);
}
