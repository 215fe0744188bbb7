/*
 * Reads MusicBrainz web-service XML answers, in both the version 1 and version 2 layouts, into
 * artist and release lists, and searches, sorts and caches those lists. Search builds a query,
 * fetches it through MusicBrainz::Get and passes the body to ParseAnswer. ParseAnswer walks the
 * result list's children with a reader per item type and keeps only items whose ID is a valid
 * MBID, lower-cased. LoadFromFile and SaveToFile map each item to an INI section named by its ID,
 * and a save leaves the file holding exactly the list's IDs. Search, ParseAnswer, LoadFromFile and
 * SaveToFile report failures in the list's last error.
 */
#include "MusicBrainz.h"

#include "MusicBrainzService.h"
#include "online/xml/XMLLib.h"
#include "support/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <functional>

using MusicBrainz::IsMBID;
using MusicBrainz::LookupFailed;

namespace {

// ---- Reading answers

QString attribute(const TXMLNode *node, const QString &name)
{
    // A root carries no attributes in this document configuration, and asking would raise.
    if (!node || !node->Parent())
        return {};
    // A missing attribute has a negative index and gives an empty string.
    const TXMLAttributeList &attributes = node->Attributes();
    const int index = attributes.IndexOf(name);
    return index >= 0 ? attributes.Items(index)->Value().Text() : QString();
}

TXMLNode *find(TXMLNode *node, const QString &path)
{
    // Null in gives null out, so lookups can be chained through elements that may be missing.
    return node ? node->FindNode(path) : nullptr;
}

QString text(TXMLNode *node, const QString &path)
{
    const TXMLNode *found = find(node, path);
    return found ? found->Value().Text() : QString();
}

// Version 1 keeps some values in attributes, version 2 in child elements of the same name.
QString attributeOrText(TXMLNode *node, const QString &name)
{
    const QString value = attribute(node, name);
    // An attribute that is present but empty also falls back to the child element.
    return value.isEmpty() ? text(node, name) : value;
}

// The score is "ext:score" in version 1, "ns2:score" or "score" in version 2.
int score(const TXMLNode *node)
{
    // The first attribute named "score" or ending in ":score" decides. A non-number gives 0, and a
    // number is clamped to 0..255: "300" gives 255, "-5" gives 0.
    const TXMLAttributeList &attributes = node->Attributes();
    for (int i = 0; i < attributes.Count(); ++i) {
        const QString &name = attributes.Items(i)->Name();
        if (name == u"score" || name.endsWith(u":score")) {
            bool ok = false;
            const int value = attributes.Items(i)->Value().Text().trimmed().toInt(&ok);
            return ok ? std::clamp(value, 0, 255) : 0;
        }
    }
    return 0;
}

QList<TXMLNode *> children(TXMLNode *node)
{
    QList<TXMLNode *> result;
    if (node) {
        for (int i = 0; i < node->Nodes().Count(); ++i)
            result.append(node->Nodes()[i]);
    }
    return result;
}

// MBIDs are lower case at the service; the caches match section names ignoring case while the
// lists compare IDs exactly, so every ID is brought to lower case where it is read.
QString identifier(const QString &id)
{
    // Anything IsMBID rejects becomes empty, which parse and LoadFromFile treat as an item to
    // skip.
    return IsMBID(id) ? id.toLower() : QString();
}

void readArtist(TXMLNode *element, TMBArtist &artist)
{
    // Fields the answer lacks stay empty, and Score is 0 without a score attribute.
    artist.ArtistID = identifier(attribute(element, QStringLiteral("id")));
    artist.Name = text(element, QStringLiteral("name"));
    artist.SortName = text(element, QStringLiteral("sort-name"));
    TXMLNode *lifeSpan = find(element, QStringLiteral("life-span"));
    // life-span may be absent; a null node passes through attributeOrText and gives empty strings.
    artist.LifeSpanBegin = attributeOrText(lifeSpan, QStringLiteral("begin"));
    artist.LifeSpanEnd = attributeOrText(lifeSpan, QStringLiteral("end"));
    artist.Disambiguation = text(element, QStringLiteral("disambiguation"));
    artist.ArtistType = attribute(element, QStringLiteral("type"));
    artist.Score = score(element);
}

void readRelease(TXMLNode *element, TMBRelease &release)
{
    release.ReleaseID = identifier(attribute(element, QStringLiteral("id")));
    release.Title = text(element, QStringLiteral("title"));
    TXMLNode *representation = find(element, QStringLiteral("text-representation"));
    release.TextRepresentationLanguage = attributeOrText(representation, QStringLiteral("language"));
    release.TextRepresentationScript = attributeOrText(representation, QStringLiteral("script"));

    // Version 2 credits artists; the first credit is the release's artist.
    TXMLNode *artist = find(element, QStringLiteral("artist-credit/name-credit/artist"));
    if (!artist)
        artist = find(element, QStringLiteral("artist"));
    // The fallback covers version 1, which nests the artist directly under the release.
    release.ArtistID = identifier(attribute(artist, QStringLiteral("id")));
    release.ArtistName = text(artist, QStringLiteral("name"));
    release.ArtistSortName = text(artist, QStringLiteral("sort-name"));
    release.ASIN = text(element, QStringLiteral("asin"));

    // Version 1 gives the count as an attribute of the release's track-list; a missing or
    // non-numeric count gives 0.
    qint64 tracks = attribute(find(element, QStringLiteral("track-list")), QStringLiteral("count")).toInt();
    release.DiscIDs.clear();
    for (TXMLNode *disc : children(find(element, QStringLiteral("disc-list"))))
        release.DiscIDs.append(attribute(disc, QStringLiteral("id")));
    // Version 2 sums the track-list counts of every medium element, and appends each medium's disc
    // IDs after those of any top-level disc-list.
    if (TXMLNode *media = find(element, QStringLiteral("medium-list"))) {
        qint64 mediaTracks = 0;
        for (TXMLNode *medium : children(media)) {
            if (medium->Name() != u"medium")
                continue;
            mediaTracks += attribute(find(medium, QStringLiteral("track-list")), QStringLiteral("count")).toInt();
            for (TXMLNode *disc : children(find(medium, QStringLiteral("disc-list"))))
                release.DiscIDs.append(attribute(disc, QStringLiteral("id")));
        }
        // Only when no medium gave a count is the list's track-count child used: media counting 10
        // and 12 give 22, media without counts fall back to that child.
        if (mediaTracks == 0)
            mediaTracks = text(media, QStringLiteral("track-count")).toInt();
        tracks += mediaTracks;
    }
    // The sum is kept in qint64 and only then clamped to 0..65535 to fit quint16.
    release.TrackCount = quint16(std::clamp<qint64>(tracks, 0, 65535));

    release.ReleaseDates.clear();
    // Each event becomes "date=country", the country coming from version 2's ISO 3166-1 code when
    // there is no attribute. An event with neither value still adds "=".
    if (TXMLNode *events = find(element, QStringLiteral("release-event-list"))) {
        for (TXMLNode *event : children(events)) {
            QString country = attribute(event, QStringLiteral("country"));
            if (country.isEmpty())
                country = text(event, QStringLiteral("area/iso-3166-1-code-list/iso-3166-1-code"));
            release.ReleaseDates.append(attributeOrText(event, QStringLiteral("date")) + u'=' + country);
        }
    } else if (find(element, QStringLiteral("date")) || find(element, QStringLiteral("country"))) {
        release.ReleaseDates.append(
            text(element, QStringLiteral("date")) + u'=' + text(element, QStringLiteral("country")));
    }

    // Version 2 types the release group ("Album"); version 1 the release ("Album Official").
    if (TXMLNode *group = find(element, QStringLiteral("release-group"))) {
        release.ReleaseType = attribute(group, QStringLiteral("type"));
        // Version 2 groups may carry primary-type as a child element instead of a type attribute.
        if (release.ReleaseType.isEmpty())
            release.ReleaseType = text(group, QStringLiteral("primary-type"));
    } else {
        release.ReleaseType = attribute(element, QStringLiteral("type"));
    }
    release.Score = score(element);
}

// Fills `items` from the children of the result list `listName`; false with `error` for an answer
// that is not a result document.
template <typename Item, typename Reader>
bool parse(const QByteArray &answer, const QString &listName, QList<Item> &items, QString &error, Reader read,
    QString Item::*id)
{
    // Both out-parameters are cleared first, so a failure never leaves stale items or a stale
    // error.
    items.clear();
    error.clear();
    try {
        TXMLLib document;
        // Refused are a document that fails to load, has no root, or whose root is not "metadata".
        if (!document.LoadFromMemory(answer) || !document.Root() || document.Root()->Name() != u"metadata") {
            error = LookupFailed(QStringLiteral("the answer is not a MusicBrainz result"));
            return false;
        }
        // A missing list yields no children, so a valid answer without matches succeeds with an
        // empty list.
        for (TXMLNode *element : children(document.Root()->FindNode(listName))) {
            Item item;
            read(element, item);
            // An item without an identifier could be neither chosen nor cached.
            if (!(item.*id).isEmpty())
                items.append(item);
        }
        return true;
    } catch (const Exception &exception) {
        items.clear();
        error = LookupFailed(QStringLiteral("the answer is not valid XML (%1)").arg(exception.message()));
        return false;
    }
}

// ---- Sorting

int compareText(const QString &a, const QString &b)
{
    // Case-folded first, then compared in the user's locale, so "abc" and "ABC" compare equal and
    // keep their order in a stable sort.
    return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
}

int compareLists(const QStringList &a, const QStringList &b)
{
    // By their text form, a line per item.
    return compareText(a.join(u'\n'), b.join(u'\n'));
}

template <typename Item>
void sortBy(QList<Item> &items, const std::function<int(const Item &, const Item &)> &compare)
{
    // stable_sort keeps the existing order among equal items, so sorting by one field and then
    // another keeps the first as the tie-break.
    std::stable_sort(items.begin(), items.end(), [&](const Item &a, const Item &b) { return compare(a, b) < 0; });
}

// ---- Caches

// A value with a line break would end its line and start keys or sections of its own.
QByteArray iniValue(const QString &value)
{
    // "a\r\nb" becomes "a b": the pair is replaced first so it yields one space, not two.
    QString flat = value;
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(u'\r', u' ');
    flat.replace(u'\n', u' ');
    return flat.toUtf8();
}

bool loadIni(IniFile &ini, const QString &fileName, QString &error, QList<QByteArray> &sections)
{
    // The cache's folder is created even when only reading.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    ini.setFileName(fileName);
    if (!ini.load()) {
        error = QStringLiteral("the cache %1 could not be read").arg(fileName);
        return false;
    }
    // Sections are ordered by their names, case-folded and locale-aware, so a loaded list comes
    // out ordered by ID.
    sections = ini.sections();
    std::stable_sort(sections.begin(), sections.end(), [](const QByteArray &a, const QByteArray &b) {
        return compareText(QString::fromUtf8(a), QString::fromUtf8(b)) < 0;
    });
    return true;
}

// Opens the cache for writing and drops the sections of IDs the list no longer holds.
bool openForSave(IniFile &ini, const QString &fileName, const QSet<QString> &ids, QString &error)
{
    // m_fileName is set by LoadFromFile, so a list never loaded has no file to save to.
    if (fileName.isEmpty()) {
        error = QStringLiteral("the cache has no file name");
        return false;
    }
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    ini.setFileName(fileName);
    // An unreadable file is written anew: the list is what the cache is to hold.
    ini.load();
    for (const QByteArray &section : ini.sections()) {
        // Exactly: a section of an ID in upper case goes, and is written anew in lower case.
        if (!ids.contains(QString::fromUtf8(section)))
            ini.eraseSection(section);
    }
    return true;
}

bool saveIni(const IniFile &ini, QString &error)
{
    QString reason;
    // On failure save fills reason, which is passed on in the message.
    if (ini.save(&reason))
        return true;
    error = QStringLiteral("the cache %1 could not be written: %2").arg(ini.fileName(), reason);
    return false;
}

QString readText(const IniFile &ini, const QByteArray &section, const char *key)
{
    // Values are written as UTF-8 and read back the same way.
    return QString::fromUtf8(ini.readString(section, key));
}

} // namespace

// ---- TMBArtist, TMBRelease

QString TMBArtist::DisplayName() const
{
    // Falls back to the type name when there is no ID.
    return ArtistID.isEmpty() ? QStringLiteral("TMBArtist") : ArtistID;
}

QStringList TMBArtist::AsText() const
{
    return {
        QStringLiteral("ArtistID:       ") + ArtistID,
        QStringLiteral("Score:          ") + QString::number(Score),
        QStringLiteral("Name:           ") + Name,
        QStringLiteral("SortName:       ") + SortName,
        QStringLiteral("ArtistType:     ") + ArtistType,
        QStringLiteral("Disambiguation: ") + Disambiguation,
        QStringLiteral("LifeSpanBegin:  ") + LifeSpanBegin,
        QStringLiteral("LifeSpanEnd:    ") + LifeSpanEnd,
    };
}

QString TMBRelease::DisplayName() const
{
    return ReleaseID.isEmpty() ? QStringLiteral("TMBRelease") : ReleaseID;
}

// ---- TMBArtistList

const TMBArtist *TMBArtistList::FindByID(const QString &id) const
{
    // Exact, case-sensitive comparison; IDs read by this code are lower case, so an upper-case ID
    // given here finds nothing.
    for (const TMBArtist &artist : m_items) {
        if (artist.ArtistID == id)
            return &artist;
    }
    return nullptr;
}

const TMBArtist *TMBArtistList::FindByName(const QString &name) const
{
    // The first exact match wins; later artists with the same name are never returned.
    for (const TMBArtist &artist : m_items) {
        if (artist.Name == name)
            return &artist;
    }
    return nullptr;
}

bool TMBArtistList::Search(const QString &name, const Transfer::TTransferOptions &options)
{
    // The list is emptied even when the search then fails.
    Clear();
    m_lastError.clear();
    // A name that is empty after trimming and escaping is refused without a request.
    const QString query = MusicBrainz::LuceneEscape(name.trimmed());
    if (query.isEmpty()) {
        m_lastError = LookupFailed(QStringLiteral("no artist name to search for"));
        return false;
    }
    const Transfer::TTransferResult result
        = MusicBrainz::Get("/ws/2/artist/?query=" + QUrl::toPercentEncoding(query) + "&limit=50", options, m_lastError);
    // Get reports failure through the error text, so an empty error means the body can be parsed.
    if (!m_lastError.isEmpty())
        return false;
    return ParseAnswer(result.Body);
}

bool TMBArtistList::ParseAnswer(const QByteArray &answer)
{
    // Items are keyed by ArtistID, and those without a valid one are dropped.
    return parse(answer, QStringLiteral("artist-list"), m_items, m_lastError, readArtist, &TMBArtist::ArtistID);
}

void TMBArtistList::Sort(TMBArtistField field)
{
    using C = std::function<int(const TMBArtist &, const TMBArtist &)>;
    const auto byText = [](QString TMBArtist::*member) -> C {
        return [member](const TMBArtist &a, const TMBArtist &b) { return compareText(a.*member, b.*member); };
    };
    C compare;
    switch (field) {
    case mbaArtistID:
        compare = byText(&TMBArtist::ArtistID);
        break;
    case mbaName:
        compare = byText(&TMBArtist::Name);
        break;
    case mbaSortName:
        compare = byText(&TMBArtist::SortName);
        break;
    case mbaLifeSpanBegin:
        compare = byText(&TMBArtist::LifeSpanBegin);
        break;
    case mbaLifeSpanEnd:
        compare = byText(&TMBArtist::LifeSpanEnd);
        break;
    case mbaDisambiguation:
        compare = byText(&TMBArtist::Disambiguation);
        break;
    case mbaArtistType:
        compare = byText(&TMBArtist::ArtistType);
        break;
    case mbaScore:
        // Higher scores come first; scores lie in 0..255, so the difference cannot overflow.
        compare = [](const TMBArtist &a, const TMBArtist &b) { return b.Score - a.Score; };
        break;
    }
    sortBy(m_items, compare);
}

// The file name is kept even when loading fails, so a later SaveToFile writes to it.
bool TMBArtistList::LoadFromFile(const QString &fileName)
{
    m_fileName = fileName;
    Clear();
    m_lastError.clear();
    IniFile ini;
    QList<QByteArray> sections;
    if (!loadIni(ini, fileName, m_lastError, sections))
        return false;
    for (const QByteArray &section : sections) {
        // Section names that are not MBIDs are skipped; Score is not part of the cache.
        const QString id = identifier(QString::fromUtf8(section));
        if (id.isEmpty())
            continue;
        TMBArtist &artist = Add();
        artist.ArtistID = id;
        artist.Name = readText(ini, section, "Name");
        artist.SortName = readText(ini, section, "SortName");
        artist.LifeSpanBegin = readText(ini, section, "LifeSpanBegin");
        artist.LifeSpanEnd = readText(ini, section, "LifeSpanEnd");
        artist.Disambiguation = readText(ini, section, "Disambiguation");
        artist.ArtistType = readText(ini, section, "ArtistType");
    }
    return true;
}

bool TMBArtistList::SaveToFile()
{
    m_lastError.clear();
    QSet<QString> ids;
    // IDs are lowered to match the lower-case section names that openForSave compares against
    // exactly.
    for (const TMBArtist &artist : m_items)
        ids.insert(artist.ArtistID.toLower());
    IniFile ini;
    if (!openForSave(ini, m_fileName, ids, m_lastError))
        return false;
    // This reorders the list itself by ID; items without a valid MBID stay in the list but are not
    // written.
    Sort(mbaArtistID);
    for (const TMBArtist &artist : m_items) {
        if (!IsMBID(artist.ArtistID))
            continue;
        const QByteArray section = artist.ArtistID.toLower().toUtf8();
        ini.writeString(section, "Name", iniValue(artist.Name));
        ini.writeString(section, "SortName", iniValue(artist.SortName));
        ini.writeString(section, "LifeSpanBegin", iniValue(artist.LifeSpanBegin));
        ini.writeString(section, "LifeSpanEnd", iniValue(artist.LifeSpanEnd));
        ini.writeString(section, "Disambiguation", iniValue(artist.Disambiguation));
        ini.writeString(section, "ArtistType", iniValue(artist.ArtistType));
    }
    return saveIni(ini, m_lastError);
}

// ---- TMBReleaseList

const TMBRelease *TMBReleaseList::FindByID(const QString &id) const
{
    for (const TMBRelease &release : m_items) {
        if (release.ReleaseID == id)
            return &release;
    }
    return nullptr;
}

const TMBRelease *TMBReleaseList::FindByArtistAndTitle(const QString &artistID, const QString &title) const
{
    // Both the artist ID and the title must match exactly, case included.
    for (const TMBRelease &release : m_items) {
        if (release.ArtistID == artistID && release.Title == title)
            return &release;
    }
    return nullptr;
}

bool TMBReleaseList::Search(const QString &artistID, const QString &title, const Transfer::TTransferOptions &options)
{
    Clear();
    m_lastError.clear();
    QStringList terms;
    const QString titleTerms = MusicBrainz::LuceneEscape(title.trimmed());
    if (!titleTerms.isEmpty())
        terms.append(QStringLiteral("release:(%1)").arg(titleTerms));
    if (!artistID.isEmpty()) {
        // An artist ID that is given but invalid is an error rather than being left out of the
        // query.
        if (!IsMBID(artistID)) {
            m_lastError = LookupFailed(QStringLiteral("\"%1\" is not a MusicBrainz identifier").arg(artistID));
            return false;
        }
        terms.append(QStringLiteral("arid:") + identifier(artistID));
    }
    if (terms.isEmpty()) {
        m_lastError = LookupFailed(QStringLiteral("no artist or title to search for"));
        return false;
    }
    // The joined query is percent-encoded as a whole, spaces and parentheses included.
    const QByteArray query = QUrl::toPercentEncoding(terms.join(QLatin1String(" AND ")));
    const Transfer::TTransferResult result
        = MusicBrainz::Get("/ws/2/release/?query=" + query + "&limit=50", options, m_lastError);
    if (!m_lastError.isEmpty())
        return false;
    return ParseAnswer(result.Body);
}

bool TMBReleaseList::ParseAnswer(const QByteArray &answer)
{
    return parse(answer, QStringLiteral("release-list"), m_items, m_lastError, readRelease, &TMBRelease::ReleaseID);
}

void TMBReleaseList::Sort(TMBReleaseField field)
{
    using C = std::function<int(const TMBRelease &, const TMBRelease &)>;
    const auto byText = [](QString TMBRelease::*member) -> C {
        return [member](const TMBRelease &a, const TMBRelease &b) { return compareText(a.*member, b.*member); };
    };
    const auto byList = [](QStringList TMBRelease::*member) -> C {
        return [member](const TMBRelease &a, const TMBRelease &b) { return compareLists(a.*member, b.*member); };
    };
    C compare;
    switch (field) {
    case mbrReleaseID:
        compare = byText(&TMBRelease::ReleaseID);
        break;
    case mbrTitle:
        compare = byText(&TMBRelease::Title);
        break;
    case mbrTextRepresentationLanguage:
        compare = byText(&TMBRelease::TextRepresentationLanguage);
        break;
    case mbrTextRepresentationScript:
        compare = byText(&TMBRelease::TextRepresentationScript);
        break;
    case mbrArtistID:
        compare = byText(&TMBRelease::ArtistID);
        break;
    case mbrArtistName:
        compare = byText(&TMBRelease::ArtistName);
        break;
    case mbrTrackCount:
        compare = [](const TMBRelease &a, const TMBRelease &b) { return int(a.TrackCount) - int(b.TrackCount); };
        break;
    case mbrDiscIDs:
        compare = byList(&TMBRelease::DiscIDs);
        break;
    case mbrArtistSortName:
        compare = byText(&TMBRelease::ArtistSortName);
        break;
    case mbrASIN:
        compare = byText(&TMBRelease::ASIN);
        break;
    case mbrReleaseDates:
        compare = byList(&TMBRelease::ReleaseDates);
        break;
    case mbrReleaseType:
        compare = byText(&TMBRelease::ReleaseType);
        break;
    case mbrScore:
        compare = [](const TMBRelease &a, const TMBRelease &b) { return b.Score - a.Score; };
        break;
    }
    sortBy(m_items, compare);
}

bool TMBReleaseList::LoadFromFile(const QString &fileName)
{
    m_fileName = fileName;
    Clear();
    m_lastError.clear();
    IniFile ini;
    QList<QByteArray> sections;
    if (!loadIni(ini, fileName, m_lastError, sections))
        return false;
    for (const QByteArray &section : sections) {
        const QString id = identifier(QString::fromUtf8(section));
        if (id.isEmpty())
            continue;
        TMBRelease &release = Add();
        release.ReleaseID = id;
        release.Title = readText(ini, section, "Title");
        release.TextRepresentationLanguage = readText(ini, section, "TextRepresentationLanguage");
        release.TextRepresentationScript = readText(ini, section, "TextRepresentationScript");
        // Passed through identifier, so an invalid stored artist ID becomes empty.
        release.ArtistID = identifier(readText(ini, section, "ArtistID"));
        release.ArtistName = readText(ini, section, "ArtistName");
        // Clamped because the file may hold any integer; a missing key gives 0.
        const int tracks = ini.readInteger(section, "TrackCount", 0);
        release.TrackCount = quint16(std::clamp(tracks, 0, 65535));
        // Lists are stored as comma text, which MBFromCommaText reads back.
        release.DiscIDs = MBFromCommaText(readText(ini, section, "DiscIDs"));
        release.ArtistSortName = readText(ini, section, "ArtistSortName");
        release.ASIN = readText(ini, section, "ASIN");
        release.ReleaseDates = MBFromCommaText(readText(ini, section, "ReleaseDates"));
        release.ReleaseType = readText(ini, section, "ReleaseType");
    }
    return true;
}

bool TMBReleaseList::SaveToFile()
{
    m_lastError.clear();
    QSet<QString> ids;
    for (const TMBRelease &release : m_items)
        ids.insert(release.ReleaseID.toLower());
    IniFile ini;
    if (!openForSave(ini, m_fileName, ids, m_lastError))
        return false;
    // Unlike the artist list, releases are written in list order without sorting.
    for (const TMBRelease &release : m_items) {
        if (!IsMBID(release.ReleaseID))
            continue;
        const QByteArray section = release.ReleaseID.toLower().toUtf8();
        ini.writeString(section, "Title", iniValue(release.Title));
        ini.writeString(section, "TextRepresentationLanguage", iniValue(release.TextRepresentationLanguage));
        ini.writeString(section, "TextRepresentationScript", iniValue(release.TextRepresentationScript));
        ini.writeString(section, "ArtistID", iniValue(identifier(release.ArtistID)));
        ini.writeString(section, "ArtistName", iniValue(release.ArtistName));
        ini.writeInteger(section, "TrackCount", release.TrackCount);
        ini.writeString(section, "DiscIDs", iniValue(MBCommaText(release.DiscIDs)));
        ini.writeString(section, "ArtistSortName", iniValue(release.ArtistSortName));
        ini.writeString(section, "ASIN", iniValue(release.ASIN));
        ini.writeString(section, "ReleaseDates", iniValue(MBCommaText(release.ReleaseDates)));
        ini.writeString(section, "ReleaseType", iniValue(release.ReleaseType));
    }
    return saveIni(ini, m_lastError);
}

// ---- Comma text

QString MBCommaText(const QStringList &items)
{
    QStringList parts;
    for (const QString &item : items) {
        // An item is quoted when it is empty or holds a blank, control character, quote or comma;
        // quotes inside are doubled. The items a, b c and an empty one give a,"b c","".
        const bool quote = item.isEmpty() || std::any_of(item.begin(), item.end(), [](QChar c) {
            return c.unicode() <= u' ' || c == u'"' || c == u',';
        });
        if (!quote) {
            parts.append(item);
            continue;
        }
        QString quoted = item;
        quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
        parts.append(u'"' + quoted + u'"');
    }
    return parts.join(u',');
}

QStringList MBFromCommaText(const QString &text)
{
    QStringList items;
    // Blanks around items are skipped, and a quoted item keeps everything up to its closing quote,
    // reading "" as one quote. Empty or all-blank text gives an empty list.
    const qsizetype size = text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < size && text.at(i).unicode() <= u' ')
            ++i;
    };
    skipBlanks();
    if (i >= size)
        return items;
    for (;;) {
        QString item;
        // An unclosed quote takes the rest of the text as the item.
        if (text.at(i) == u'"') {
            ++i;
            while (i < size) {
                if (text.at(i) == u'"') {
                    if (i + 1 < size && text.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // An unquoted item ends at a comma or at any character up to the space.
            while (i < size && text.at(i) != u',' && text.at(i).unicode() > u' ')
                item += text.at(i++);
        }
        items.append(item);
        // Without a comma the loop still goes on, so "a b" gives two items, a and b, and so does
        // "x"y after a closing quote.
        skipBlanks();
        if (i >= size)
            return items;
        if (text.at(i) == u',') {
            ++i;
            skipBlanks();
            // A trailing comma adds one empty item: "a," gives a and an empty item.
            if (i >= size) {
                items.append(QString());
                return items;
            }
        }
    }
}
