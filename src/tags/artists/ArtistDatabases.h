#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The two user databases keyed by artist: which genres an artist belongs to ("Genres.txt") and
// which web links belong to an artist ("URLs.txt"). Both are line files, read in any of the
// usual encodings and written as UTF-16 LE with a byte-order mark and CR LF line breaks.

// An owning, ordered collection. Items are heap objects: a reference stays valid while others are
// added or removed.
template <typename T>
class TArtistCollection
{
public:
    TArtistCollection() = default;
    TArtistCollection(const TArtistCollection &) = delete;
    TArtistCollection &operator=(const TArtistCollection &) = delete;

    // Appends an empty item.
    T &Add()
    {
        m_items.push_back(std::make_unique<T>());
        return *m_items.back();
    }
    qsizetype Count() const { return qsizetype(m_items.size()); }
    T &Items(qsizetype index) { return *m_items.at(size_t(index)); }
    const T &Items(qsizetype index) const { return *m_items.at(size_t(index)); }
    void Delete(qsizetype index) { m_items.erase(m_items.begin() + index); }
    void Clear() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    std::vector<std::unique_ptr<T>> m_items;
};

// One artist and the genres it belongs to.
class TArtistGenre
{
public:
    QString Artist;
    // Genre texts; only ";" separates them in the file (see GenresText).
    QStringList Genres;

    // The ID3v1 genre index: the first genre that names an entry of the genre table, letter case
    // ignored; "Other" (12) without genres or when none does.
    quint8 ID3v1Genre() const;
    QString DisplayName() const;
};

class TArtistGenreDatabase : public TArtistCollection<TArtistGenre>
{
public:
    // The first entry of exactly this artist (case-sensitive), or nullptr.
    TArtistGenre *FindArtist(const QString &artist) const;
    // Appends an entry with the genres of `genreText` (";"-separated, quoted as in the file).
    TArtistGenre &AddArtist(const QString &artist, const QString &genreText);

    void SortArtist();
    void SortGenres();

    // Replaces the entries by the lines of the file: every line, sorted, gives one entry (a line
    // without "=" an entry without artist and genres). Throws Exception when the file cannot be
    // read or decoded.
    void LoadFromFile(const QString &fileName);
    // Writes one sorted line per entry, replacing the file atomically. The folder must exist.
    // Throws Exception on failure.
    void SaveToFile(const QString &fileName) const;

    // The genres as one text: joined with ";", a genre holding ";" or '"' in double quotes with
    // inner quotes doubled, a single empty genre as "".
    static QString GenresText(const QStringList &genres);
    // The reverse of GenresText.
    static QStringList SplitGenres(const QString &text);
};

// One web link of an artist. LinkType is an ID3v2 URL frame identifier ("WOAR") or the
// description of a user URL frame.
class TArtistLink
{
public:
    QString Artist;
    QString LinkType;
    QString Address;

    // Artist + "=:" + LinkType + ":" + Address, as the file stores it.
    QString FileLine() const;
    QString DisplayName() const;
};

// A row of a list view as the link database fills it.
struct TArtistLinkListItem
{
    qsizetype Index = -1;
    QString Caption;
    QStringList SubItems;
};

class TArtistLinkDatabase : public TArtistCollection<TArtistLink>
{
public:
    // The first link whose FileLine is exactly `line`, or nullptr.
    TArtistLink *FindFileLine(const QString &line) const;
    TArtistLink &AddLink(const QString &artist, const QString &linkType, const QString &address);

    void SortArtist();
    void SortLinkType();
    void SortAddress();

    // For a row whose Index is a valid link index: Artist as caption, LinkType and Address as the
    // first two sub-items.
    void FillListItem(TArtistLinkListItem &item) const;

    // Replaces the links by the lines of the file, sorted, duplicates (ignoring letter case)
    // dropped. Lines of the older form artist=address have the type "WOAR". Throws Exception when
    // the file cannot be read or decoded.
    void LoadFromFile(const QString &fileName);
    // Writes the sorted FileLines without duplicates, creating the folder when needed and
    // replacing the file atomically. Throws Exception on failure.
    void SaveToFile(const QString &fileName) const;

    // One link from a file line.
    static TArtistLink ParseLine(const QString &line);
};
