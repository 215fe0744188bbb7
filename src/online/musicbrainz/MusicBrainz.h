#pragma once

#include "online/download/Transfer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TXMLNode;

// Artists and releases found in the MusicBrainz web service, or kept in the INI caches
// "Artists.ini" and "Releases.ini". Answers of version 2 of the service's XML interface are read,
// and so are recorded answers of version 1; both fill the same properties. Every item's ID is an
// MBID (see MusicBrainz::IsMBID) in lower case: an item without one is dropped where it is read.

class TMBArtist
{
public:
    QString ArtistID;
    QString Name;
    QString SortName;
    QString LifeSpanBegin;
    QString LifeSpanEnd;
    QString Disambiguation;
    QString ArtistType;
    int Score = 0;

    void Assign(const TMBArtist &source) { *this = source; }
    // The ID, or the class name for an item without one.
    QString DisplayName() const;
    // "ArtistID:       <id>" and the other properties, one line each, for diagnostics.
    QStringList AsText() const;
    bool operator==(const TMBArtist &) const = default;
};

enum TMBArtistField {
    mbaArtistID,
    mbaName,
    mbaSortName,
    mbaLifeSpanBegin,
    mbaLifeSpanEnd,
    mbaDisambiguation,
    mbaArtistType,
    mbaScore,
};

class TMBRelease
{
public:
    QString ReleaseID;
    QString Title;
    QString TextRepresentationLanguage;
    QString TextRepresentationScript;
    QString ArtistID;
    QString ArtistName;
    quint16 TrackCount = 0;
    QStringList DiscIDs;
    QString ArtistSortName;
    QString ASIN;
    // "date=country" per release event.
    QStringList ReleaseDates;
    QString ReleaseType;
    int Score = 0;

    void Assign(const TMBRelease &source) { *this = source; }
    QString DisplayName() const;
    bool operator==(const TMBRelease &) const = default;
};

enum TMBReleaseField {
    mbrReleaseID,
    mbrTitle,
    mbrTextRepresentationLanguage,
    mbrTextRepresentationScript,
    mbrArtistID,
    mbrArtistName,
    mbrTrackCount,
    mbrDiscIDs,
    mbrArtistSortName,
    mbrASIN,
    mbrReleaseDates,
    mbrReleaseType,
    mbrScore,
};

// What both lists share: the items, the cache file they came from and the last failure.
template <typename Item>
class TMBList
{
public:
    Item &Add()
    {
        m_items.append(Item());
        return m_items.last();
    }
    Item &Items(int index) { return m_items[index]; }
    const Item &Items(int index) const { return m_items.at(index); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    const QList<Item> &All() const { return m_items; }

    // The cache file of the last LoadFromFile, where SaveToFile writes.
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    // Why the last Search, LoadFromFile or SaveToFile failed; empty after a success.
    const QString &LastError() const { return m_lastError; }

protected:
    QList<Item> m_items;
    QString m_fileName;
    QString m_lastError;
};

class TMBArtistList : public TMBList<TMBArtist>
{
public:
    // The first artist with exactly that ID or name (letter case counts), or none.
    const TMBArtist *FindByID(const QString &id) const;
    const TMBArtist *FindByName(const QString &name) const;

    // Replaces the items by the service's answer to a search for `name`, in the service's order.
    // False with LastError "MusicBrainz lookup failed: <reason>" when the request failed, was
    // not answered with success or brought no result document; the list is then empty.
    bool Search(const QString &name, const Transfer::TTransferOptions &options = {});
    // Replaces the items by those of an answer (version 1 or 2). False, with LastError, for
    // anything that is not a result document; exceptions of the XML library are caught.
    bool ParseAnswer(const QByteArray &answer);

    // In place, by one property: text ignoring letter case in the user's locale, Score descending.
    void Sort(TMBArtistField field);

    // The cache: one section per artist, named by its ID. A missing file is an empty list.
    bool LoadFromFile(const QString &fileName);
    // Writes the items (sorted by ID) to FileName(), atomically; sections of other IDs go.
    bool SaveToFile();
};

class TMBReleaseList : public TMBList<TMBRelease>
{
public:
    const TMBRelease *FindByID(const QString &id) const;
    const TMBRelease *FindByArtistAndTitle(const QString &artistID, const QString &title) const;

    // A search for releases of the artist `artistID` (an MBID, or empty for any artist) titled
    // like `title` (empty for any title); see TMBArtistList::Search.
    bool Search(const QString &artistID, const QString &title, const Transfer::TTransferOptions &options = {});
    bool ParseAnswer(const QByteArray &answer);

    // Score descending, TrackCount ascending, the rest as for artists.
    void Sort(TMBReleaseField field);

    bool LoadFromFile(const QString &fileName);
    bool SaveToFile();
};

// The comma text of a string list: items separated by commas, an item holding a space, a comma, a
// double quote or a control character (or an empty one) enclosed in double quotes with inner
// quotes doubled. Reading also splits unquoted items at spaces.
QString MBCommaText(const QStringList &items);
QStringList MBFromCommaText(const QString &text);
