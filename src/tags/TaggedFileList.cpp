/*
 * Holds the files of a loaded folder and runs the work that spans them: loading, sorting, reading
 * and setting one field over the selection, corrections across files, saving in an order that lets
 * renames chain or swap, and keeping the artist databases and registry settings. The public calls
 * that add, drop, reorder, load or save files first throw when the list is Busy, that is, while it
 * saves or loads. Loaded files join only through LoadJoin on the list's thread, which drops
 * further names of a file it has met before, compared by device and inode. Each change is
 * announced through the events object as index ranges; m_filenameIndex hears of appends and
 * renames and is invalidated whenever positions shift. A correction run shares one set of folder
 * listings with every file it corrects until its CorrectionRun object is destroyed.
 */
#include "TaggedFileList.h"
#include "TaggedFileListEvents.h"
#include "TaggedFileLoad.h"

#include "Genres.h"
#include "NumberText.h"
#include "artists/ArtistDatabases.h"
#include "corrections/CorrectionSwitches.h"
#include "corrections/ImageFiles.h"
#include "id3v1/TagID3v1.h"
#include "id3v2/TagID3v2.h"
#include "platform/Exceptions.h"
#include "platform/MessageHooks.h"
#include "platform/NameValueList.h"
#include "platform/Registry.h"
#include "vorbis/TagVorbis.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <algorithm>

namespace {

const char *const SelectionFeedbackMissing
    = "TTaggedFileList.CountID3v1Field: Cannot count in selected files if not feedback is specified!";
const char *const FirstSelectedBelowZero
    = "TTaggedFileList.GetID3v2Fields Cannot operate on index < 0 as first selected.";

// An empty path stays empty rather than becoming "/", which would point at the root; "a/b" becomes
// "a/b/" and "a/b/" is kept as it is.
QString withTrailingSeparator(const QString &path)
{
    return path.isEmpty() || path.endsWith(u'/') ? path : path + u'/';
}

// Three-way comparison of numbers, never a signed difference of unsigned values.
template <typename T>
int compareNumbers(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

TTaggedFileList::TTaggedFileList(const QString &infoPath)
    : m_events(std::make_unique<TTaggedFileListEvents>())
    , m_artistLinks(std::make_unique<TArtistLinkDatabase>())
    , m_artistGenres(std::make_unique<TArtistGenreDatabase>())
{
    // The info path must be set before setDefaults, because the default logo folder is built from
    // it.
    m_tagCompleteInfoPath
        = withTrailingSeparator(infoPath.isEmpty() ? QCoreApplication::applicationDirPath() : infoPath);
    setDefaults();
    loadOrSeedDatabases();
}

// This constructor neither loads nor seeds the databases, and m_withoutDatabases makes both Save
// calls refuse, so nothing on disk is touched. The info path stays empty, so the logo folder
// defaults to a relative "Bandlogo/".
TTaggedFileList::TTaggedFileList(TWithoutDatabases)
    : m_withoutDatabases(true)
    , m_events(std::make_unique<TTaggedFileListEvents>())
    , m_artistLinks(std::make_unique<TArtistLinkDatabase>())
    , m_artistGenres(std::make_unique<TArtistGenreDatabase>())
{
    setDefaults();
}

TTaggedFileList::~TTaggedFileList()
{
    // Its threads first: they read into entries that name this list as their owner.
    m_load.reset();
}

void TTaggedFileList::setDefaults()
{
    // Each switch in the shared table names a member through a pointer-to-member and gives its
    // default, so a new switch needs no line here.
    for (const Corrections::TCorrectionSwitch &entry : Corrections::CorrectionSwitches())
        this->*entry.setting = entry.defaultValue;
    Recursive = false;
    AutoNewID3v2Tag = id3v23;
    AutoFilename = QStringLiteral("<T>");
    AutoCorrectEncoderFieldSoftware
        = {QStringLiteral("Exact Audio Copy"), QStringLiteral("iTunes"), QStringLiteral("Lame")};
    AutoRemoveStringList = {QStringLiteral("www.musicfreeloads.example"), QStringLiteral("Www.musicfreeloads.example")};
    AutoAddPublishersByArtist = {QStringLiteral("TTKG=Europa"), QStringLiteral("DDF=Europa"),
        QStringLiteral("Die drei \?\?\?=Europa"), QStringLiteral("Die Drei Fragezeichen=Europa")};
    AutoAddArtistLogoPath = m_tagCompleteInfoPath + QStringLiteral("Bandlogo/");
    // A list of 21 entries, most of them empty; only the five set below carry a word.
    AutoAddCoverArtBrackets = QStringList(21);
    AutoAddCoverArtBrackets[3] = QStringLiteral("front");
    AutoAddCoverArtBrackets[4] = QStringLiteral("back");
    AutoAddCoverArtBrackets[6] = QStringLiteral("cd");
    AutoAddCoverArtBrackets[14] = QStringLiteral("recording");
    AutoAddCoverArtBrackets[15] = QStringLiteral("performing");
}

// Compares addresses, so only the object that is listed matches, never an equal copy. A linear
// search that returns -1 when the file is not listed.
int TTaggedFileList::IndexOf(const TTaggedFile *file) const
{
    for (size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i].get() == file)
            return int(i);
    return -1;
}

TTaggedFile &TTaggedFileList::Add()
{
    refuseWhileBusy("Add");
    // The file is built with this list as its owner and joins it through appendFile, so the file
    // name index learns of it.
    appendFile(std::make_unique<TTaggedFile>(this));
    emit m_events->FilesAdded(Count() - 1, Count() - 1);
    return *m_files.back();
}

void TTaggedFileList::appendFile(std::unique_ptr<TTaggedFile> file)
{
    // m_listedIn is set before the index is told of the append, since the file is only counted as
    // listed from then on.
    file->m_listedIn = this;
    m_files.push_back(std::move(file));
    m_filenameIndex.Appended(m_files);
}

void TTaggedFileList::Clear()
{
    refuseWhileBusy("Clear");
    // Destroys every file. The identity map holds raw pointers to them and is emptied with them;
    // the load problems go too, so the next load reports only its own.
    m_files.clear();
    m_filenameIndex.Invalidate();
    m_byIdentity.clear();
    m_loadProblems.clear();
    emit m_events->FilesCleared();
}

void TTaggedFileList::Delete(int index)
{
    refuseWhileBusy("Delete");
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    TTaggedFile *file = m_files[size_t(index)].get();
    // Identity entries pointing at this file are erased before the erase below destroys it, so the
    // map never holds a pointer to a freed file.
    for (auto it = m_byIdentity.begin(); it != m_byIdentity.end();) {
        if (it.value() == file)
            it = m_byIdentity.erase(it);
        else
            ++it;
    }
    m_files.erase(m_files.begin() + index);
    m_filenameIndex.Invalidate();
    // Views have no signal for one file leaving: they see the list anew.
    emit m_events->FilesCleared();
    if (Count() > 0)
        emit m_events->FilesAdded(0, Count() - 1);
}

void TTaggedFileList::refuseWhileBusy(const char *operation) const
{
    // Busy covers a running save, a load and a hand-over from LoadJoin; the message tells apart
    // only saving and loading.
    if (!Busy())
        return;
    throw Exception(
        QStringLiteral("TTaggedFileList.%1: not possible while %2.")
            .arg(QLatin1StringView(operation),
                m_saving ? QStringLiteral("the files are being saved") : QStringLiteral("a folder is loading")));
}

void TTaggedFileList::NotifyFileChanged(int index)
{
    emit m_events->FilesChanged(index, index);
}

std::vector<int> TTaggedFileList::IndexesOf(const QList<TTaggedFile *> &files) const
{
    // A hash of positions makes this one pass over the list plus one lookup per file, rather than
    // an IndexOf for each file. A file that is not listed gets -1.
    QHash<const TTaggedFile *, int> positions;
    positions.reserve(qsizetype(m_files.size()));
    for (size_t i = 0; i < m_files.size(); ++i)
        positions.insert(m_files[i].get(), int(i));
    std::vector<int> indexes;
    indexes.reserve(size_t(files.size()));
    for (const TTaggedFile *file : files)
        indexes.push_back(positions.value(file, -1));
    return indexes;
}

void TTaggedFileList::NotifyFilesChanged(const QList<TTaggedFile *> &files) const
{
    // Drops unlisted files, sorts and removes duplicates, because notifyChanged needs ascending,
    // distinct indexes to build its ranges.
    std::vector<int> indexes = IndexesOf(files);
    std::erase(indexes, -1);
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    notifyChanged(indexes);
}

void TTaggedFileList::notifyChanged(const std::vector<int> &indexes) const
{
    // Each run of consecutive indexes becomes one signal: [2, 3, 4, 7] gives FilesChanged(2, 4)
    // and then FilesChanged(7, 7).
    for (size_t start = 0, end = 0; start < indexes.size(); start = end) {
        for (end = start + 1; end < indexes.size() && indexes[end] == indexes[end - 1] + 1; ++end) { }
        emit m_events->FilesChanged(indexes[start], indexes[end - 1]);
    }
}

TTaggedFile *TTaggedFileList::FindFilename(const QString &fileName) const
{
    // Compares the full name exactly, with a linear search; FindFilenameOnly below uses the index
    // instead.
    for (const auto &file : m_files)
        if (file->Filename() == fileName)
            return file.get();
    return nullptr;
}

TTaggedFile *TTaggedFileList::FindFilenameOnly(const QString &fileName) const
{
    return m_filenameIndex.Find(m_files, fileName);
}

// Called by a listed file whose name changed, so the index can move the file from its old bare
// name to the new one.
void TTaggedFileList::fileRenamed(TTaggedFile &file, const QString &oldFilenameOnly)
{
    m_filenameIndex.Renamed(file, oldFilenameOnly);
}

// Looks for the file that owns this tag object, by address.
TTaggedFile *TTaggedFileList::FindTagID3v1(const TTagID3v1 *tag) const
{
    for (const auto &file : m_files)
        if (&file->TagID3v1() == tag)
            return file.get();
    return nullptr;
}

TTaggedFile *TTaggedFileList::FindTagID3v2(const TTagID3v2 *tag) const
{
    for (const auto &file : m_files)
        if (&file->TagID3v2() == tag)
            return file.get();
    return nullptr;
}

// --- Sorting ---------------------------------------------------------------------------------

template <typename Compare>
void TTaggedFileList::sortFiles(Compare compare, Qt::SortOrder order)
{
    refuseWhileBusy("Sort");
    // Descending compares the other way round rather than reversing, so ties keep their order.
    const int sign = order == Qt::DescendingOrder ? -1 : 1;
    std::stable_sort(
        m_files.begin(), m_files.end(), [&](const auto &a, const auto &b) { return sign * compare(*a, *b) < 0; });
    // Every position may have moved, so the index is rebuilt on its next use and views are told to
    // read the whole list again.
    m_filenameIndex.Invalidate();
    emit m_events->FilesReordered();
}

namespace {

// Case-insensitive comparison in the user's locale.
class TextOrder
{
public:
    // Collation follows the user's locale, so accented letters sort where readers expect them, and
    // case is ignored: "abba" and "ABBA" compare equal.
    TextOrder() { m_collator.setCaseSensitivity(Qt::CaseInsensitive); }
    int operator()(const QString &a, const QString &b) const { return m_collator.compare(a, b); }

private:
    QCollator m_collator;
};

// Artist, album, track and year of one tag, for the tag sorts.
struct SortKeys
{
    QString artist;
    QString album;
    QString title;
    quint32 trackNo;
    quint32 year;
};

SortKeys keysOf(const TTagBase &tag)
{
    // Reads the fields of the tag as stored, whether or not the tag exists in the file.
    return {tag.GetArtist(), tag.GetAlbum(), tag.GetTitle(), tag.GetTrackNo(), tag.GetYear()};
}

SortKeys preferredKeysOf(const TTaggedFile &file)
{
    return {file.PreferredArtist(), file.PreferredAlbum(), file.PreferredTitle(), file.PreferredTrackNo(),
        file.PreferredYear()};
}

enum class SortField { Album, Artist, Title, TrackNo, Year };

// The key and its tie-breakers: album then track; artist then album then track; year then
// artist, album, track.
int compareKeys(SortField field, const SortKeys &a, const SortKeys &b, const TextOrder &text)
{
    int result = 0;
    switch (field) {
    case SortField::Title:
        return text(a.title, b.title);
    case SortField::TrackNo:
        return compareNumbers(a.trackNo, b.trackNo);
    case SortField::Year:
        if ((result = compareNumbers(a.year, b.year)))
            return result;
        [[fallthrough]];
    case SortField::Artist:
        if ((result = text(a.artist, b.artist)))
            return result;
        [[fallthrough]];
    case SortField::Album:
        if ((result = text(a.album, b.album)))
            return result;
        return compareNumbers(a.trackNo, b.trackNo);
    }
    return 0;
}

} // namespace

void TTaggedFileList::SortFilename(Qt::SortOrder order)
{
    const TextOrder text;
    sortFiles([&](const TTaggedFile &a, const TTaggedFile &b) { return text(a.Filename(), b.Filename()); }, order);
}

void TTaggedFileList::SortFilenameOnly(Qt::SortOrder order)
{
    const TextOrder text;
    sortFiles(
        [&](const TTaggedFile &a, const TTaggedFile &b) { return text(a.FilenameOnly(), b.FilenameOnly()); }, order);
}

void TTaggedFileList::SortFilepathRelative(Qt::SortOrder order)
{
    const TextOrder text;
    sortFiles(
        [&](const TTaggedFile &a, const TTaggedFile &b) { return text(a.FilePathRelative(), b.FilePathRelative()); },
        order);
}

namespace {

SortKeys id3v1Keys(const TTaggedFile &file)
{
    return keysOf(file.TagID3v1());
}

SortKeys id3v2Keys(const TTaggedFile &file)
{
    return keysOf(file.TagID3v2());
}

// A comparison of files by one field of the keys `keys` takes from them.
auto byKeys(SortField field, SortKeys (*keys)(const TTaggedFile &))
{
    // The TextOrder is captured once, so one collator serves every comparison of a sort instead of
    // one per call.
    return [field, keys, text = TextOrder()](
               const TTaggedFile &a, const TTaggedFile &b) { return compareKeys(field, keys(a), keys(b), text); };
}

} // namespace

void TTaggedFileList::SortID3v1Album(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::Album, id3v1Keys), order);
}
void TTaggedFileList::SortID3v1Artist(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::Artist, id3v1Keys), order);
}
void TTaggedFileList::SortID3v1Title(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::Title, id3v1Keys), order);
}
void TTaggedFileList::SortID3v1TrackNo(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::TrackNo, id3v1Keys), order);
}
void TTaggedFileList::SortID3v1Year(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::Year, id3v1Keys), order);
}
void TTaggedFileList::SortID3v2Album(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::Album, id3v2Keys), order);
}
void TTaggedFileList::SortID3v2Artist(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::Artist, id3v2Keys), order);
}
void TTaggedFileList::SortID3v2Title(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::Title, id3v2Keys), order);
}
void TTaggedFileList::SortID3v2TrackNo(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::TrackNo, id3v2Keys), order);
}
void TTaggedFileList::SortID3v2Year(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::Year, id3v2Keys), order);
}
void TTaggedFileList::SortPreferredAlbum(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::Album, preferredKeysOf), order);
}
void TTaggedFileList::SortPreferredArtist(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::Artist, preferredKeysOf), order);
}
void TTaggedFileList::SortPreferredTitle(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::Title, preferredKeysOf), order);
}
void TTaggedFileList::SortPreferredTrackNo(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::TrackNo, preferredKeysOf), order);
}
void TTaggedFileList::SortPreferredYear(Qt::SortOrder order)
{
    sortFiles(byKeys(SortField::Year, preferredKeysOf), order);
}

// --- Multi-file field operations -------------------------------------------------------------

void TTaggedFileList::requireSelectionFeedback(bool selectedOnly) const
{
    // A selected-only call with no selection callback throws, since filesInScope could not learn
    // which files are selected.
    if (selectedOnly && !OnTaggedFileSelect)
        throw Exception(QString::fromLatin1(SelectionFeedbackMissing));
}

std::vector<int> TTaggedFileList::filesInScope(bool selectedOnly) const
{
    std::vector<int> indexes;
    indexes.reserve(m_files.size());
    // When selectedOnly is false every index is in scope. Otherwise the callback starts from true
    // and may clear it for each index it leaves out.
    for (int i = 0; i < Count(); ++i) {
        bool selected = true;
        if (selectedOnly && OnTaggedFileSelect)
            OnTaggedFileSelect(i, selected);
        if (selected)
            indexes.push_back(i);
    }
    return indexes;
}

namespace {

bool id3v1FieldEquals(const TTagID3v1 &tag, TQuickDataField field, const QString &value)
{
    switch (field) {
    case qdfArtist:
    case qdfTitle:
    case qdfAlbum:
    case qdfComment:
        return tag.GetStringValue(field) == value;
    case qdfTrackNo:
    case qdfYear:
    case qdfGenre: {
        // Numeric fields compare as numbers: text that is not a decimal never matches, and neither
        // does a negative year or track.
        const auto number = ParseDecimal(value);
        if (!number)
            return false;
        if (field == qdfGenre)
            return (quint32(*number) & 0xFF) == tag.GetGenre();
        return *number >= 0 && quint32(*number) == (field == qdfYear ? tag.GetYear() : tag.GetTrackNo());
    }
    }
    return false;
}

} // namespace

int TTaggedFileList::CountID3v1Field(TQuickDataField field, const QString &value, bool selectedOnly) const
{
    requireSelectionFeedback(selectedOnly);
    int count = 0;
    // Each file in scope is counted whose ID3v1 field equals the text, by the same rules that
    // SetID3v1Field uses to parse numbers.
    for (const int i : filesInScope(selectedOnly))
        if (id3v1FieldEquals(Item(i).TagID3v1(), field, value))
            ++count;
    return count;
}

void TTaggedFileList::CountID3v1Field(
    TQuickDataField field, int first, int count, QString &value, bool &identical, bool selectedOnly) const
{
    requireSelectionFeedback(selectedOnly);
    if (first < 0 || first >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(first));
    // The first file's value becomes the candidate, and it counts as shared when the number of
    // files matching it equals `count`. With count 3 and three matches the artist is kept; with
    // two, `identical` is false and `value` is cleared.
    value = Item(first).TagID3v1().GetStringValue(field);
    identical = CountID3v1Field(field, value, selectedOnly) == count;
    if (!identical)
        value.clear();
}

void TTaggedFileList::GetID3v1FieldValues(TQuickDataField field, QStringList &values, bool selectedOnly) const
{
    requireSelectionFeedback(selectedOnly);
    values.clear();
    QSet<QString> seen;
    for (const int i : filesInScope(selectedOnly)) {
        const QString value = Item(i).TagID3v1().GetStringValue(field);
        // Values are deduplicated ignoring case, keeping the spelling met first: "Rock" and "rock"
        // give one entry, "Rock".
        if (!seen.contains(value.toCaseFolded())) {
            seen.insert(value.toCaseFolded());
            values.append(value);
        }
    }
    const TextOrder text;
    // The list is then ordered by the same locale collation the sorts use, not by the order the
    // files came in.
    std::sort(values.begin(), values.end(), [&](const QString &a, const QString &b) { return text(a, b) < 0; });
}

void TTaggedFileList::SetID3v1Field(TQuickDataField field, const QString &value, bool selectedOnly)
{
    requireSelectionFeedback(selectedOnly);
    // The text is parsed once for all files. A number that is missing or out of range leaves that
    // numeric field untouched in every file, while the text fields are always set.
    const auto number = ParseDecimal(value);
    const std::vector<int> scope = filesInScope(selectedOnly);
    for (const int i : scope) {
        TTagID3v1 &tag = Item(i).TagID3v1();
        switch (field) {
        case qdfArtist:
            tag.SetArtist(value);
            break;
        case qdfTitle:
            tag.SetTitle(value);
            break;
        case qdfAlbum:
            tag.SetAlbum(value);
            break;
        case qdfComment:
            tag.SetComment(value);
            break;
        case qdfTrackNo:
            if (number && *number >= 0)
                tag.SetTrackNo(quint32(*number));
            break;
        case qdfYear:
            if (number && *number >= 0)
                tag.SetYear(quint32(*number));
            break;
        case qdfGenre:
            // A genre outside 0..255 would not fit the one-byte field, so it is skipped rather
            // than cut down.
            if (number && *number >= 0 && *number <= 255)
                tag.SetGenre(quint8(*number));
            break;
        }
    }
    // The scope comes from filesInScope in ascending order with no repeats, which is what
    // notifyChanged needs.
    notifyChanged(scope);
}

namespace {

// Keeps the lines of `common` that every list in `others` holds with the same value.
void keepCommonLines(QStringList &common, const QStringList &other)
{
    common.removeIf([&other](const QString &line) {
        // Lines compare by name first and then by value, so a line stays only when the other list
        // has the same name with the same value.
        const qsizetype index = NameValueList::indexOfName(other, NameValueList::nameOf(line));
        return index < 0 || NameValueList::valueOf(other.at(index)) != NameValueList::valueOf(line);
    });
}

} // namespace

void TTaggedFileList::commonLines(
    const LinesOf &linesOf, QStringList &values, int firstSelected, bool selectedOnly) const
{
    values.clear();
    // Throws for a bad start before anything is read; the start file's lines seed the result, and
    // every file in scope then narrows it.
    const int start = firstInScope(firstSelected, selectedOnly);
    // A category the callback does not know gives null, which leaves the result empty.
    if (!linesOf(Item(start)))
        return;
    values = *linesOf(Item(start));
    for (const int i : filesInScope(selectedOnly))
        keepCommonLines(values, *linesOf(Item(i)));
}

int TTaggedFileList::firstInScope(int firstSelected, bool selectedOnly) const
{
    // Without selectedOnly the start is always 0, so an empty list throws too, because 0 >=
    // Count().
    if (selectedOnly && firstSelected < 0)
        throw Exception(QString::fromLatin1(FirstSelectedBelowZero));
    const int start = selectedOnly ? firstSelected : 0;
    if (start >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(start));
    return start;
}

void TTaggedFileList::GetID3v2Fields(int category, QStringList &values, int firstSelected, bool selectedOnly) const
{
    commonLines(
        [category](const TTaggedFile &file) -> const QStringList * {
            switch (category) {
            case qdcID3v2Strings:
                return &file.TagID3v2().StringTags();
            case qdcID3v2URLs:
                return &file.TagID3v2().URLTags();
            default:
                return nullptr;
            }
        },
        values, firstSelected, selectedOnly);
}

void TTaggedFileList::GetID3v2Fields(
    int category, ID3v2UserFrameList &values, int firstSelected, bool selectedOnly) const
{
    values.clear();
    // The same scheme as commonLines, for user frames: the start file seeds the result, and
    // keepCommonWith narrows it by each file in scope.
    const int start = firstInScope(firstSelected, selectedOnly);
    auto framesOf = [category](const TTaggedFile &file) -> const ID3v2UserFrameList * {
        if (category == qdcID3v2UserStrings)
            return &file.TagID3v2().UserStringTags();
        if (category == qdcID3v2UserURLs)
            return &file.TagID3v2().UserURLTags();
        return nullptr;
    };
    if (!framesOf(Item(start)))
        return;
    values = *framesOf(Item(start));
    for (const int i : filesInScope(selectedOnly))
        values.keepCommonWith(*framesOf(Item(i)));
}

void TTaggedFileList::GetStreamOrVorbisFields(
    int category, QStringList &values, int firstSelected, bool selectedOnly) const
{
    commonLines(
        [category](const TTaggedFile &file) -> const QStringList * {
            if (category == qdcStream)
                return &file.StreamInformation();
            if (category == qdcVorbisComments)
                return &file.TagVorbis().StringTags();
            return nullptr;
        },
        values, firstSelected, selectedOnly);
}

void TTaggedFileList::GetID3v2Pictures(
    int, std::vector<const TID3v2Picture *> &pictures, int firstSelected, bool selectedOnly) const
{
    pictures.clear();
    const int start = firstInScope(firstSelected, selectedOnly);
    // The result points into the start file's tag, so it stays valid only while that file and its
    // pictures are unchanged.
    const TID3v2PictureList &first = Item(start).TagID3v2().Pictures();
    for (int p = 0; p < first.Count(); ++p)
        pictures.push_back(&first.Items(p));
    for (const int i : filesInScope(selectedOnly)) {
        const TID3v2PictureList &other = Item(i).TagID3v2().Pictures();
        std::erase_if(pictures, [&other](const TID3v2Picture *picture) {
            for (int p = 0; p < other.Count(); ++p) {
                const TID3v2Picture &candidate = other.Items(p);
                // Pictures count as the same when type, description and data size agree; the
                // picture bytes themselves are not compared.
                if (candidate.PictureType() == picture->PictureType()
                    && candidate.Description() == picture->Description()
                    && candidate.PictureDataSize() == picture->PictureDataSize())
                    return false;
            }
            return true;
        });
    }
}

// --- Databases -------------------------------------------------------------------------------

namespace {

const QString UrlsFile = QStringLiteral("URLs.txt");
const QString GenresFile = QStringLiteral("Genres.txt");

// Loads `database` from `fileName`. A file that cannot be read is shown to the user and its name
// returned; the database then stays empty.
template <typename Database>
QString loadDatabase(Database &database, const QString &fileName, const QString &what)
{
    try {
        database.LoadFromFile(fileName);
        return QString();
    } catch (const Exception &error) {
        MessageHooks::showError(QStringLiteral("The %1 cannot be loaded. %2\nThe file is left as it is: what is "
                                               "added to the %1 until the next start is not saved.")
                                    .arg(what, error.message()));
        return fileName;
    }
}

} // namespace

void TTaggedFileList::loadOrSeedDatabases()
{
    // Only a missing file is seeded: a file that cannot be read is left for the user to mend.
    const QString urls = m_tagCompleteInfoPath + UrlsFile;
    // Only a missing file is seeded, as the existing comment says. A file that exists but cannot
    // be read leaves its name in m_unreadableLinksFile, and SaveArtistURLList then refuses to
    // write over it.
    if (QFileInfo::exists(urls)) {
        m_unreadableLinksFile = loadDatabase(*m_artistLinks, urls, QStringLiteral("artist link database"));
    } else {
        const struct
        {
            const char *artist, *type, *address;
        } examples[] = {
            {"Grateful Dead", "WOAR", "http://www.dead.net/"},
            {"Grateful Dead", "Bootlegs", "http://www.archive.org/details/GratefulDead"},
            {"Wir Sind Helden", "WOAR", "http://www.wirsindhelden.de/"},
            {"Wir Sind Helden", "WPUB", "http://www.emimusic.de/"},
            {"Radiohead", "WOAR", "http://www.radiohead.com/"},
            {"Radiohead", "Bootlegs", "http://www.archive.org/search.php?query=radiohead"},
            {"Pink Floyd", "WOAR", "http://www.pinkfloyd.com/"},
            {"Pink Floyd", "WPUB", "http://www.emimusic.com/"},
            {"Die Drei ???", "WOAR", "http://www.dreifragezeichen.de/"},
            {"Die Drei ???", "WPUB", "http://www.europa-vinyl.de/"},
            {"Tocotronic", "WOAR", "http://www.tocotronic.de/"},
            {"Tocotronic", "Radio Eins", "http://www.radioeins.de/"},
            {"Tocotronic", "WPUB", "http://www.universal-music.de/"},
        };
        for (const auto &example : examples)
            m_artistLinks->AddLink(
                QString::fromUtf8(example.artist), QString::fromUtf8(example.type), QString::fromUtf8(example.address));
        // The seeded examples are written out at once, so the next start finds a file and loads it
        // instead of seeding again.
        SaveArtistURLList();
    }

    const QString genres = m_tagCompleteInfoPath + GenresFile;
    // The genre database follows the same rule as the link database: load it if the file exists,
    // else seed it and save.
    if (QFileInfo::exists(genres)) {
        m_unreadableGenresFile = loadDatabase(*m_artistGenres, genres, QStringLiteral("artist genre database"));
    } else {
        m_artistGenres->AddArtist(QStringLiteral("Grateful Dead"), QStringLiteral("AlternRock"));
        m_artistGenres->AddArtist(QStringLiteral("Wir Sind Helden"), QStringLiteral("Pop"));
        m_artistGenres->AddArtist(QStringLiteral("Die Drei ???"), QStringLiteral("(101)Hörspiel"));
        m_artistGenres->AddArtist(QStringLiteral("Fünf Freunde"), QStringLiteral("(101)Hörspiel"));
        m_artistGenres->AddArtist(QStringLiteral("TKKG"), QStringLiteral("(101)Hörspiel"));
        SaveArtistGenreList();
    }
}

namespace {

// Saves `database` to `fileName`; a file that cannot be written is shown to the user, whose
// change then lives only until the program ends.
template <typename Database>
bool saveDatabase(const Database &database, const QString &fileName, const QString &what)
{
    try {
        database.SaveToFile(fileName);
        return true;
    } catch (const Exception &error) {
        MessageHooks::showError(
            QStringLiteral("The %1 cannot be saved. %2\nWhat was added to it is lost when the program ends.")
                .arg(what, error.message()));
        return false;
    }
}

} // namespace

bool TTaggedFileList::SaveArtistURLList()
{
    // Saving is refused when the list runs without databases, or when the file on disk could not
    // be read at start, since writing would replace the user's file with what little was loaded.
    if (m_withoutDatabases || !m_unreadableLinksFile.isEmpty())
        return false;
    // Creates the info folder when needed, so the first save of a new install has somewhere to
    // write.
    QDir().mkpath(m_tagCompleteInfoPath);
    return saveDatabase(*m_artistLinks, m_tagCompleteInfoPath + UrlsFile, QStringLiteral("artist link database"));
}

bool TTaggedFileList::SaveArtistGenreList()
{
    if (m_withoutDatabases || !m_unreadableGenresFile.isEmpty())
        return false;
    QDir().mkpath(m_tagCompleteInfoPath);
    return saveDatabase(*m_artistGenres, m_tagCompleteInfoPath + GenresFile, QStringLiteral("artist genre database"));
}

QStringList TTaggedFileList::UnreadableDatabaseFiles() const
{
    QStringList files;
    // Names the database files that could not be read at start, so a front end can tell the user
    // which ones are left as they were.
    for (const QString *file : {&m_unreadableLinksFile, &m_unreadableGenresFile})
        if (!file->isEmpty())
            files << *file;
    return files;
}

// --- Loading, correcting, saving -------------------------------------------------------------

void TTaggedFileList::LoadFromFilemask(const QString &mask)
{
    refuseWhileBusy("LoadFromFilemask");
    // Clear runs only after the busy check, so a refused call leaves the current list as it is.
    Clear();
    AddFromFilemask(mask);
}

void TTaggedFileList::LoadFromPath(const QString &path)
{
    refuseWhileBusy("LoadFromPath");
    Clear();
    // Loads on this thread and returns only after every file is joined or the load has thrown.
    runLoad(pathRequest(path));
}

void TTaggedFileList::AddFromFilemask(const QString &mask)
{
    refuseWhileBusy("AddFromFilemask");
    runLoad(maskRequest(mask));
}

void TTaggedFileList::StartLoadFromPath(const QString &path)
{
    refuseWhileBusy("StartLoadFromPath");
    Clear();
    // Returns at once; the load runs in the background and joins its files through the same
    // LoadJoin object.
    startLoad(pathRequest(path));
}

void TTaggedFileList::StartLoadFromFilemask(const QString &mask)
{
    refuseWhileBusy("StartLoadFromFilemask");
    Clear();
    startLoad(maskRequest(mask));
}

TLoadRequest TTaggedFileList::pathRequest(const QString &path) const
{
    // A folder load lists every entry of the folder through a "*" mask, and the folder is also the
    // base for relative paths.
    const QString folder = withTrailingSeparator(path);
    return {folder + u'*', folder, Recursive, LoadThreads, true, const_cast<TTaggedFileList *>(this)};
}

TLoadRequest TTaggedFileList::maskRequest(const QString &mask) const
{
    return {mask, mask.left(mask.lastIndexOf(u'/') + 1), Recursive, LoadThreads, false,
        const_cast<TTaggedFileList *>(this)};
}

// Joins what a load read to the list, on the list's thread: the progress, the questions about
// unknown artist data and the databases they change happen here, file by file in list order. A
// progress handler thus sees only files that are read.
class TTaggedFileList::LoadJoin : public TLoadReceiver
{
public:
    explicit LoadJoin(TTaggedFileList &list)
        : m_list(list)
    { }

    void SearchProblems(const QStringList &problems) override { m_list.m_loadProblems += problems; }

    void FileRead(TLoadedFile loaded) override
    {
        const HandingOver handingOver(m_list);
        // Progress is reported before the cancel check, so the handler sees each file the worker
        // produced even if it cancels on this one.
        progress(loaded.index, loaded.total, loaded.foundPath);
        // A background load the progress handler cancelled takes nothing more. No other load can
        // have started since: the list refuses one while this call runs.
        if (!m_list.Loading())
            return;
        const bool unreadable = !loaded.problem.isEmpty();
        // An unreadable file has no identity of its own, so the one the worker found for it is
        // used.
        const auto identity = loaded.unreadIdentity ? loaded.unreadIdentity : loaded.file->FileIdentity();
        if (identity) {
            // Another name of a file met before: one entry, which keeps its name if any of its
            // names is a link; one report if it could not be read.
            if (const auto known = m_list.m_byIdentity.constFind(*identity); known != m_list.m_byIdentity.cend()) {
                // A file first listed under its real name and met again through a link is marked
                // as reached through a link, so a save does not move it away from under the link.
                // The null check skips files kept in the map as unreadable.
                if (*known && loaded.file->ReachedThroughLink() && !(*known)->ReachedThroughLink()) {
                    (*known)->SetReachedThroughLink(true);
                    m_list.NotifyFileChanged(m_list.IndexOf(*known));
                }
                // A further name of a known file adds nothing: the object just read is dropped
                // here.
                return;
            }
            // Unreadable files are remembered as null, so a second name for one gives no second
            // problem line.
            m_list.m_byIdentity.insert(*identity, unreadable ? nullptr : loaded.file.get());
        }
        if (unreadable) {
            m_list.m_loadProblems.append(loaded.foundPath + QStringLiteral(": ") + loaded.problem);
            return;
        }
        TTaggedFile &file = *loaded.file;
        // The handlers are copied before ParseForUnknownData, which may call them and change the
        // databases; that is why this runs on the list's thread.
        file.OnUnknownArtistURLDetected = m_list.OnUnknownArtistURLDetected;
        file.OnUnknownArtistGenreDetected = m_list.OnUnknownArtistGenreDetected;
        m_list.appendFile(std::move(loaded.file));
        // FilesAdded is sent before the unknown-data questions, so views can show the file while
        // the user is being asked about it.
        emit m_list.m_events->FilesAdded(m_list.Count() - 1, m_list.Count() - 1);
        file.ParseForUnknownData();
    }

    void RunDone(int total) override
    {
        const HandingOver handingOver(m_list);
        // A closing report at total of total, with no file name, so a progress bar can reach its
        // end.
        progress(total, total, QString());
    }

private:
    // Keeps the list Busy while a call hands something over.
    struct HandingOver : QScopedValueRollback<int>
    {
        // Rolls the count back on exit, even when an exception leaves the call, so a thrown
        // handler cannot leave the list busy for good.
        explicit HandingOver(TTaggedFileList &list)
            : QScopedValueRollback(list.m_handingOver, list.m_handingOver + 1)
        { }
    };

    void progress(int current, int max, const QString &fileName)
    {
        if (m_list.OnTagLoadProgress)
            m_list.OnTagLoadProgress(current, max, fileName);
        emit m_list.m_events->LoadProgress(current, max, fileName);
    }

    TTaggedFileList &m_list;
};

void TTaggedFileList::beginLoad(const TLoadRequest &request)
{
    m_basePath = request.basePath;
    // Remembers how many problems there were, so the report at the end shows only those this load
    // added.
    m_problemsBeforeLoad = m_loadProblems.size();
    // The files listed already, as they are now: a save may have put a new file in a listed one's
    // place, and its old device and inode may belong to another file since.
    m_byIdentity.clear();
    for (const auto &file : m_files)
        if (const auto identity = file->FileIdentity())
            m_byIdentity.insert(*identity, file.get());
    // One join object serves every load of this list and is kept between loads.
    if (!m_join)
        m_join = std::make_unique<LoadJoin>(*this);
}

void TTaggedFileList::runLoad(const TLoadRequest &request)
{
    beginLoad(request);
    m_loadingHere = true;
    try {
        RunLoad(request, *m_join);
    } catch (...) {
        // The flag is reset before the signals, so a slot that asks whether the list is loading
        // sees the load over. The error is rethrown to the caller, and no list of left-out files
        // is shown.
        m_loadingHere = false;
        announceLoadEnd(TLoadEnd::Failed, LoadFailureMessage(std::current_exception()));
        throw;
    }
    m_loadingHere = false;
    finishLoad(TLoadEnd::Complete, QString());
}

void TTaggedFileList::startLoad(const TLoadRequest &request)
{
    beginLoad(request);
    m_load = std::make_unique<TTaggedFileLoad>(
        [request](TLoadReceiver &receiver, std::stop_token stop) { return RunLoad(request, receiver, stop); }, *m_join,
        m_events.get(),
        [this](TLoadEnd end, const QString &failure) {
            // The load object is released before the end is announced, so a slot that starts a new
            // load finds the list free.
            m_load.reset();
            finishLoad(end, failure);
        });
}

void TTaggedFileList::CancelLoad()
{
    if (!m_load)
        return;
    // Destroying the load object stops its worker; a stopped load shows no problems and no error,
    // and reports only that it ended stopped.
    m_load.reset();
    finishLoad(TLoadEnd::Stopped, QString());
}

void TTaggedFileList::finishLoad(TLoadEnd end, const QString &failure)
{
    if (end == TLoadEnd::Failed)
        MessageHooks::showError(failure);
    // Problems are shown for a completed load and for a failed one, but not for one the user
    // stopped.
    if (end != TLoadEnd::Stopped)
        showLoadProblems(m_problemsBeforeLoad);
    announceLoadEnd(end, failure);
}

void TTaggedFileList::announceLoadEnd(TLoadEnd end, const QString &failure) const
{
    if (end == TLoadEnd::Failed)
        emit m_events->LoadFailed(failure);
    emit m_events->LoadFinished(end == TLoadEnd::Stopped);
}

void TTaggedFileList::showLoadProblems(qsizetype firstNew) const
{
    // Nothing is shown when this load added no problem.
    if (firstNew >= m_loadProblems.size())
        return;
    MessageHooks::showMessage(MessageHooks::TMessageKind::Warning,
        QStringLiteral("Some folders or files were left out:\n") + m_loadProblems.sliced(firstNew).join(u'\n'));
}

namespace {

// One number per folder however its path is written: a folder reached through a link and under
// its own name is one folder. Each path is looked up once.
class FolderNumbers
{
public:
    int of(const QString &folder)
    {
        // A path already looked up keeps its number, so each spelling costs one identity lookup.
        if (const auto known = m_byPath.constFind(folder); known != m_byPath.cend())
            return *known;
        const auto identity = TTaggedFile::IdentityOf(folder);
        int number;
        // A path whose identity cannot be found gets a number of its own. "/music/a" and a link to
        // it that resolve to one device and inode share a number.
        if (identity && m_byIdentity.contains(*identity)) {
            number = m_byIdentity.value(*identity);
        } else {
            number = m_next++;
            if (identity)
                m_byIdentity.insert(*identity, number);
        }
        m_byPath.insert(folder, number);
        return number;
    }

private:
    QHash<QString, int> m_byPath;
    QHash<std::pair<quint64, quint64>, int> m_byIdentity;
    int m_next = 0;
};

} // namespace

TTaggedFileList::CorrectionRun::CorrectionRun(
    TTaggedFileList *list, std::unique_ptr<Corrections::TFolderListings> listings)
    : m_list(list)
    , m_listings(std::move(listings))
{ }

TTaggedFileList::CorrectionRun::CorrectionRun(CorrectionRun &&other) noexcept
    : m_list(std::exchange(other.m_list, nullptr))
    , m_listings(std::move(other.m_listings))
{ }

TTaggedFileList::CorrectionRun::~CorrectionRun()
{
    // Only the run that created the listings clears the list's pointer to them; a nested run holds
    // none, so its end leaves the outer run's listings in place.
    if (m_list && m_listings)
        m_list->m_runListings = nullptr;
}

TTaggedFileList::CorrectionRun TTaggedFileList::BeginCorrectionRun()
{
    // A run is already open: this one joins it and shares its listings.
    if (m_runListings)
        return {this, nullptr};
    auto listings = std::make_unique<Corrections::TFolderListings>();
    // The list keeps a raw pointer while the run object owns the listings, and the run's
    // destructor resets that pointer before they are freed.
    m_runListings = listings.get();
    return {this, std::move(listings)};
}

void TTaggedFileList::AutoCorrect()
{
    refuseWhileBusy("AutoCorrect");
    // Opens a run, or joins the one already open, so every file's corrections share the folder
    // listings; it ends when `run` goes out of scope.
    const CorrectionRun run = BeginCorrectionRun();
    for (auto &file : m_files)
        file->AutoCorrect();
    // The corrections across files run after every file's own corrections.
    AutoCorrectAcrossFiles();
}

void TTaggedFileList::AutoCorrectAcrossFiles()
{
    refuseWhileBusy("AutoCorrectAcrossFiles");
    if (AutoAddTrackCount) {
        // Files of one album (ID3v2 album text, ignoring case) in one folder that lack a track count
        // get the number of those files: two folders may hold albums of the same name ("Greatest
        // Hits" of two artists). Files without an album, tag or track number take no part.
        FolderNumbers folders;
        QHash<std::pair<int, QString>, quint32> albumSizes;
        // Each file's album key, found once: the text and folder lookups are most of the cost.
        std::vector<std::optional<std::pair<int, QString>>> keys;
        keys.reserve(m_files.size());
        for (const auto &file : m_files) {
            const TTagID3v2 &tag = file->TagID3v2();
            const QString album = tag.TagExists() ? tag.GetAlbum() : QString();
            if (album.isEmpty()) {
                keys.emplace_back();
                continue;
            }
            // The key is the folder number and the case-folded album: three files of "Live" and
            // "live" in one folder give the key (folder, "live") a count of 3.
            keys.emplace_back(std::pair(folders.of(file->FilePath()), album.toCaseFolded()));
            ++albumSizes[*keys.back()];
        }
        for (size_t i = 0; i < m_files.size(); ++i) {
            TTagID3v2 &tag = m_files[i]->TagID3v2();
            // Files with a track count already, or with track number 0, keep theirs; the others
            // get the size of their album in their folder, such as 3.
            if (keys[i] && tag.GetTrackCount() == 0 && tag.GetTrackNo() != 0)
                tag.SetTrackCount(albumSizes.value(*keys[i]));
        }
    }
    // Every file may have changed here, so a single signal covers the whole list.
    if (!m_files.empty())
        emit m_events->FilesChanged(0, Count() - 1);
}

void TTaggedFileList::SaveChanges(const std::function<bool()> &stop)
{
    refuseWhileBusy("SaveChanges");
    // Files are saved by index: a slot of the signals below must not change the list under it.
    const QScopedValueRollback saving(m_saving, true);
    // The folders the last save left are forgotten; RemoveEmptyFolders works on those of this save
    // only.
    m_foldersLeft.clear();
    // The saves move files: a run still open afterwards lists the folders anew.
    if (m_runListings)
        *m_runListings = {};
    const int total = Count();
    // saveOrder may already have moved the first file of each ring aside, so every file in the
    // order must get its stepBack, whether saved or skipped.
    const std::vector<int> order = saveOrder();
    bool stopped = false;
    for (int done = 0; done < total; ++done) {
        const int i = order[size_t(done)];
        // Once the callback asks to stop, every file after it is skipped, and only stepBack runs
        // for it.
        if (stopped || (stop && stop())) {
            // The files not saved keep their changes in memory; one that stepped aside for a ring
            // of renames takes its name back.
            stopped = true;
            Item(i).stepBack();
            continue;
        }
        TTaggedFile &file = Item(i);
        emit m_events->SaveProgress(done, total, file.DiskFilename());
        // Asked before the save, since a successful save clears the pending state.
        const bool pending = file.TagOrFileChanged();
        file.SaveChanges();
        file.stepBack();
        // Written tags are no longer changed, a renamed file has its new name.
        if (pending)
            emit m_events->FilesChanged(i, i);
        emit m_events->FileSaved(i, !file.TarOrFileError(), file.Errors().join(u'\n'));
    }
    emit m_events->SaveProgress(total, total, QString());
}

std::vector<int> TTaggedFileList::saveOrder()
{
    const int total = Count();
    // The names on disk that pending renames give up, and the file each rename waits for. Two
    // files never get one name, so at most one file waits for each: chains and rings only.
    QHash<QString, int> leaving;
    for (int i = 0; i < total; ++i) {
        const TTaggedFile &file = Item(i);
        // Only a pending rename gives up its disk name; a file whose name stays the same is not
        // waited for.
        if (file.FileChanged() && file.Filename() != file.DiskFilename())
            leaving.insert(file.DiskFilename(), i);
    }
    std::vector<int> waitsFor(size_t(total), -1);
    for (int i = 0; i < total; ++i) {
        const TTaggedFile &file = Item(i);
        // The file is to take a name that another file still holds on disk, so it must wait until
        // that file has moved. A file is never made to wait for itself.
        if (file.FileChanged())
            if (const int holder = leaving.value(file.Filename(), -1); holder != i)
                waitsFor[size_t(i)] = holder;
    }
    enum TState : char { Unseen, OnPath, Placed };
    std::vector<TState> state(size_t(total), Unseen);
    std::vector<int> order, path;
    order.reserve(size_t(total));
    for (int i = 0; i < total; ++i) {
        int at = i;
        // Follows the chain of waits from i until it ends (-1), reaches a file already placed, or
        // meets a file on the current path, which closes a ring.
        for (; at >= 0 && state[size_t(at)] == Unseen; at = waitsFor[size_t(at)]) {
            state[size_t(at)] = OnPath;
            path.push_back(at);
        }
        // A ring: its first file steps aside, so the last one can take that name first.
        if (at >= 0 && state[size_t(at)] == OnPath)
            Item(at).stepAside();
        // The path is placed backwards, so the file that waits for no one saves first: with A
        // waiting for B, and B for nothing, the order is B, then A.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            order.push_back(*it);
            state[size_t(*it)] = Placed;
        }
        path.clear();
    }
    return order;
}

void TTaggedFileList::RemoveEmptyFolders()
{
    refuseWhileBusy("RemoveEmptyFolders");
    // Only folders that the last save's moves left, then their parents below BasePath, and each
    // only while it holds nothing at all: folders that were empty before are none of ours.
    const QString base = QDir::cleanPath(m_basePath);
    for (const QString &left : std::as_const(m_foldersLeft)) {
        QString folder = QDir::cleanPath(left);
        // The climb stops at the base or above it, at the first folder that still holds anything,
        // even hidden entries, or at a rmdir that fails. With base "/m" and a left folder
        // "/m/a/b", it removes b and then a, but never "/m".
        while (folder.startsWith(base + u'/')
            && QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            && QDir().rmdir(folder))
            folder = QFileInfo(folder).path();
    }
    m_foldersLeft.clear();
}

// --- Settings in the registry ----------------------------------------------------------------

bool TTaggedFileList::LoadAutoCorrectSettingsFromRegistry(HKEY rootKey, const QString &path)
{
    TRegistry registry(rootKey);
    if (!registry.OpenKeyReadOnly(path))
        return false;
    // Only the switches that the table marks for storage are read, and a value that is missing
    // keeps the current setting rather than the default.
    for (const Corrections::TCorrectionSwitch *entry : Corrections::StoredCorrectionSwitches())
        if (const auto value = registry.ReadInteger(QString::fromLatin1(entry->registryName)))
            this->*entry->setting = *value != 0;
    return true;
}

bool TTaggedFileList::SaveAutoCorrectSettingsToRegistry(HKEY rootKey, const QString &path) const
{
    TRegistry registry(rootKey);
    // The key is created when it does not exist; false means it could be neither opened nor
    // created.
    if (!registry.OpenKey(path, true))
        return false;
    QList<std::pair<QString, RegistryValue>> values;
    for (const Corrections::TCorrectionSwitch *entry : Corrections::StoredCorrectionSwitches())
        values.append(
            {QString::fromLatin1(entry->registryName), RegistryValue::fromDword(this->*entry->setting ? 1 : 0)});
    // All the switches are written in one call, stored as 1 for on and 0 for off.
    return registry.WriteValues(values);
}
