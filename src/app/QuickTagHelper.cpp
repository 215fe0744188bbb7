/*
 * Builds the tag panel's rows for one file or for a selection, supplies each row's name, value,
 * key and shading, and applies panel edits to files. For one file the rows point straight into
 * that file's tags. For a selection a shared file is cleared and filled with only the values every
 * selected file has, and the rows point into it. An edit goes to each file it reaches and to the
 * shared file; FollowShownLists then adds or removes rows so each group's row count matches the
 * shown file again. Each rebuild runs inside a RebuildScope, which pairs BeginRebuild with
 * EndRebuild even when building throws.
 */
#include "QuickTagHelper.h"

#include "QuickTagModel.h"

#include "platform/NameValueList.h"
#include "tags/DisplayTables.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/ID3v2Tables.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Shown for an index outside its list, for example a row whose entry has since been removed.
const QString OutOfRange = QStringLiteral("???");

// The four name=value lists and the user frames sort on their names only, ignoring case, and
// stably: entries of one name keep their order, whatever their values.
bool nameBefore(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

void sortLines(QStringList &lines)
{
    // Only names are compared and the sort is stable: "ARTIST=b" before "artist=a" keeps that
    // order.
    std::stable_sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
        return nameBefore(NameValueList::nameOf(a), NameValueList::nameOf(b));
    });
}

void sortUserFrames(ID3v2UserFrameList &frames)
{
    std::stable_sort(frames.begin(), frames.end(),
        [](const ID3v2UserFrame &a, const ID3v2UserFrame &b) { return nameBefore(a.description, b.description); });
}

// Sorts the file's own lists in place, so the row indexes added afterwards follow the sorted
// order.
void sortID3v2Lists(TTagID3v2 &tag)
{
    sortLines(tag.StringTags());
    sortLines(tag.URLTags());
    sortUserFrames(tag.UserStringTags());
    sortUserFrames(tag.UserURLTags());
    tag.Comments().SortContentDescriptor();
    tag.UnsyncLyrics().SortContentDescriptor();
    tag.Pictures().SortPictureType();
}

// First letter upper case, the rest lower case: "TITLE" and "title" both show as "Title".
QString capitalised(const QString &name)
{
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

// Lyrics and comments may hold line breaks of either kind; the view breaks lines at "\n".
QString withLineBreaks(QString text)
{
    // "\r\n" is replaced first so that it becomes one line break rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString lineName(const QStringList &lines, int index)
{
    // An index of -1 or past the end gives OutOfRange instead of reading out of bounds.
    return index >= 0 && index < lines.size() ? NameValueList::nameOf(lines.at(index)) : OutOfRange;
}

QString lineValue(const QStringList &lines, int index)
{
    return index >= 0 && index < lines.size() ? NameValueList::valueOf(lines.at(index)) : OutOfRange;
}

bool inRange(int index, qsizetype count)
{
    return index >= 0 && index < count;
}

// The name=value list a category shows, or null for the other categories.
const QStringList *linesOf(const TTaggedFile &file, int category)
{
    switch (category) {
    case qdcStream:
        return &file.StreamInformation();
    case qdcID3v2Strings:
        return &file.TagID3v2().StringTags();
    case qdcID3v2URLs:
        return &file.TagID3v2().URLTags();
    case qdcID3v2History:
        return &file.TagID3v2().ChangeHistory();
    case qdcVorbisComments:
        return &file.TagVorbis().StringTags();
    case qdcVorbisHistory:
        return &file.TagVorbis().ChangeHistory();
    case qdcWaveHistory:
        return &file.TagWave().ChangeHistory();
    default:
        return nullptr;
    }
}

const ID3v2UserFrameList *userFramesOf(const TTaggedFile &file, int category)
{
    if (category == qdcID3v2UserStrings)
        return &file.TagID3v2().UserStringTags();
    if (category == qdcID3v2UserURLs)
        return &file.TagID3v2().UserURLTags();
    return nullptr;
}

const TID3v2TextList *textsOf(const TTaggedFile &file, int category)
{
    if (category == qdcID3v2Comments)
        return &file.TagID3v2().Comments();
    if (category == qdcID3v2Lyrics)
        return &file.TagID3v2().UnsyncLyrics();
    return nullptr;
}

// Runs `text` and writes what it throws to the debugger output after `prefix`; the row then
// shows nothing.
QString guarded(const char *prefix, const std::function<QString()> &text)
{
    try {
        return text();
    } catch (const std::exception &error) {
        qWarning().noquote() << QString::fromLatin1(prefix) + QString::fromUtf8(error.what());
    }
    // Only std::exception is caught here; the failed text comes back empty.
    return {};
}

// Ends a rebuild however its building ends.
class RebuildScope
{
public:
    RebuildScope(TQuickTagModel &model, TTaggedFile *shown)
        : m_model(model)
    {
        model.BeginRebuild(shown);
    }
    // Runs on every exit from the building scope, including a throw.
    ~RebuildScope() { m_model.EndRebuild(); }
    RebuildScope(const RebuildScope &) = delete;
    RebuildScope &operator=(const RebuildScope &) = delete;

private:
    TQuickTagModel &m_model;
};

void addLines(TQuickTagModel &model, TTaggedFile &file, quint8 category, int count)
{
    // The group is added first; each row's index is the entry's position in the file's list.
    const QModelIndex group = model.AddGroup(category);
    for (int i = 0; i < count; ++i)
        model.AddRow(group, category, TQuickTagModel::EntryRow, &file, i);
}

void addPictures(TQuickTagModel &model, TTaggedFile &file)
{
    const QModelIndex group = model.AddGroup(qdcID3v2Images);
    const TID3v2PictureList &pictures = file.TagID3v2().Pictures();
    for (int i = 0; i < pictures.Count(); ++i) {
        const QModelIndex picture = model.AddRow(group, qdcID3v2Images, TQuickTagModel::PictureRow, &file, i);
        model.SetRowText(picture, ID3v2ImageType(pictures.Items(i).PictureType()));
        // Every picture gets two rows sharing index i: a picture row carrying the type text and a
        // child image row under it.
        model.AddRow(picture, qdcID3v2Images, TQuickTagModel::ImageRow, &file, i);
    }
}

void clearSharedFile(TTaggedFile &shared, const QString &loadedFolder)
{
    shared.Clear();
    TTagWave &wave = shared.TagWave();
    QStringList names;
    // Names are copied out first, so the loop does not walk the list that SetEntry works on.
    for (const TWaveTag &entry : wave.Wave().WaveTags())
        names << QString::fromLatin1(entry.Name);
    for (const QString &name : std::as_const(names))
        wave.SetEntry(name, QString());
    // Leaves every tag of the shared file with no history, not existing and unchanged.
    for (TTagBase *tag :
        std::initializer_list<TTagBase *> {&shared.TagID3v1(), &shared.TagID3v2(), &shared.TagVorbis(), &wave}) {
        tag->ChangeHistory().clear();
        tag->SetTagExists(false);
        tag->SetChanged(false);
    }
    shared.StreamInformation().clear();
    // The shared file's name is the loaded folder.
    shared.SetFilename(loadedFolder);
}

// The INFO entries of the first file that every file holds with the same value.
QList<std::pair<QString, QString>> commonWaveEntries(const QList<TTaggedFile *> &files)
{
    QList<std::pair<QString, QString>> common;
    // Needs a non-empty list; it is only called for a selection of at least two files.
    const TTagWave &first = files.first()->TagWave();
    for (int i = 0; i < first.TagCount(); ++i) {
        const QByteArray name = first.Wave().WaveTags().at(i).Name;
        const QString value = first.EntryValue(i);
        const bool everywhere = std::all_of(files.begin(), files.end(),
            [&](const TTaggedFile *file) { return file->TagWave().Wave().Value(name) == value; });
        if (everywhere)
            common.append({QString::fromLatin1(name), value});
    }
    return common;
}

// The pictures every selected file with an ID3v2 tag holds, alike in type, description, MIME type
// and bytes, in the order of the first of them. A picture held twice counts twice: each match
// takes one picture of the other file.
QList<const TID3v2Picture *> commonPictures(const QList<TTaggedFile *> &files)
{
    QList<const TID3v2PictureList *> lists;
    // Files without an ID3v2 tag take no part, so one untagged file does not empty the result.
    for (const TTaggedFile *file : files)
        if (file->TagID3v2().TagExists())
            lists.append(&file->TagID3v2().Pictures());
    QList<const TID3v2Picture *> common;
    if (lists.isEmpty())
        return common;
    auto alike = [](const TID3v2Picture &a, const TID3v2Picture &b) {
        // The cheap fields are compared first; bytes are only compared when all of them agree.
        return a.PictureType() == b.PictureType() && a.PictureDataSize() == b.PictureDataSize()
            && a.Description() == b.Description() && a.MimeType() == b.MimeType();
    };
    // One flag per picture of each file, so each picture of another file is matched at most once.
    QList<QList<bool>> taken;
    for (const TID3v2PictureList *list : std::as_const(lists))
        taken.append(QList<bool>(list->Count(), false));
    const TID3v2PictureList &first = *lists.first();
    for (qsizetype i = 0; i < first.Count(); ++i) {
        const TID3v2Picture &picture = first.Items(i);
        // Its bytes are read once, when another picture's fields match; the other's are not kept:
        // a selection of hundreds of files with large covers would hold them all.
        std::optional<QByteArray> bytes;
        auto sameBytes = [&](const TID3v2Picture &other) {
            if (!bytes)
                bytes = picture.PictureData();
            return *bytes == other.PictureData();
        };
        QList<qsizetype> matches;
        // The first list is the source, so comparison starts at the second.
        for (qsizetype l = 1; l < lists.size(); ++l) {
            const TID3v2PictureList &other = *lists.at(l);
            qsizetype match = -1;
            for (qsizetype j = 0; j < other.Count() && match < 0; ++j)
                if (!taken[l][j] && alike(picture, other.Items(j)) && sameBytes(other.Items(j)))
                    match = j;
            if (match < 0)
                break;
            matches.append(match);
        }
        if (matches.size() != lists.size() - 1)
            continue;
        // Pictures are marked only once every file has matched. Example: with two alike covers in
        // the first file and one in the second, the first cover takes it and the second finds
        // none, giving one common cover.
        for (qsizetype l = 1; l < lists.size(); ++l)
            taken[l][matches.at(l - 1)] = true;
        common.append(&picture);
    }
    return common;
}

QList<std::pair<QString, QString>> waveEntriesOf(const TTagWave &wave)
{
    // A snapshot of name and value pairs, compared before and after an edit to see whether it
    // changed anything.
    QList<std::pair<QString, QString>> entries;
    for (int i = 0; i < wave.TagCount(); ++i)
        entries.append({QString::fromLatin1(wave.Wave().WaveTags().at(i).Name), wave.EntryValue(i)});
    return entries;
}

// Applies the edit to one file; true when its tag changed.
bool applyEdit(TTaggedFile &file, int category, int sub, const QString &key, const QString &value)
{
    TTagID3v2 &id3v2 = file.TagID3v2();
    switch (category) {
    case qdcID3v1: {
        // A sub-kind outside the ID3v1 fields changes nothing.
        if (sub < 0 || sub >= QuickDataFieldCount)
            return false;
        const auto field = TQuickDataField(sub);
        TTagID3v1 &tag = file.TagID3v1();
        QString set = value;
        // An ID3v1 field cannot be missing: an empty number or genre is stored as "none".
        if (set.isEmpty() && (field == qdfTrackNo || field == qdfYear))
            set = QStringLiteral("0");
        else if (set.isEmpty() && field == qdfGenre)
            set = QString::number(TTagID3v1::NoGenre);
        const QString before = tag.GetStringValue(field);
        const bool existed = tag.TagExists();
        tag.SetValueByField(field, set);
        // Creating the tag counts as a change even when the stored value stays the same.
        return tag.GetStringValue(field) != before || tag.TagExists() != existed;
    }
    case qdcID3v2Strings: {
        // The whole list is compared, so setting the value already held counts as no change.
        const QStringList before = id3v2.StringTags();
        id3v2.UpdateStringTag(key, value);
        return id3v2.StringTags() != before;
    }
    case qdcID3v2URLs: {
        const QStringList before = id3v2.URLTags();
        id3v2.UpdateURLTag(key, value);
        return id3v2.URLTags() != before;
    }
    case qdcID3v2UserStrings: {
        const ID3v2UserFrameList before = id3v2.UserStringTags();
        id3v2.UpdateUserStringTag(key, value);
        return id3v2.UserStringTags() != before;
    }
    case qdcID3v2UserURLs: {
        const ID3v2UserFrameList before = id3v2.UserURLTags();
        id3v2.UpdateUserURLTag(key, value);
        return id3v2.UserURLTags() != before;
    }
    case qdcVorbisComments: {
        TTagVorbis &vorbis = file.TagVorbis();
        const QStringList before = vorbis.StringTags();
        vorbis.UpdateStringTag(key, value);
        return vorbis.StringTags() != before;
    }
    case qdcWaveTags: {
        TTagWave &wave = file.TagWave();
        const auto before = waveEntriesOf(wave);
        // SetEntry may throw for a key the tag refuses; ApplyTagPanelEdit catches it.
        wave.SetEntry(key, value);
        return waveEntriesOf(wave) != before;
    }
    default:
        return false;
    }
}

} // namespace

// --- Building the rows ---------------------------------------------------------------------------

QList<int> TQuickTagHelper::SingleFileGroups(const TTaggedFile &file, bool streamInfo)
{
    QList<int> groups;
    // The stream group is added only when asked for and when the file has stream information.
    if (streamInfo && !file.StreamInformation().isEmpty())
        groups << qdcStream;
    if (file.TagWave().TagExists())
        groups << qdcWaveTags << qdcWaveHistory;
    if (file.TagVorbis().TagExists())
        groups << qdcVorbisComments << qdcVorbisHistory;
    if (file.TagID3v1().TagExists())
        groups << qdcID3v1;
    if (file.TagID3v2().TagExists())
        groups << qdcID3v2Strings << qdcID3v2Comments << qdcID3v2URLs << qdcID3v2UserStrings << qdcID3v2UserURLs
               << qdcID3v2Images << qdcID3v2Lyrics << qdcID3v2History;
    // The order of this list is the order of the groups in the panel.
    return groups;
}

void TQuickTagHelper::ShowSingleFile(TQuickTagModel &model, TTaggedFile &file, bool sorted, bool streamInfo)
{
    const RebuildScope rebuild(model, &file);
    // Sorting comes before any row is added, so the rows' indexes match the sorted lists.
    if (sorted && file.TagID3v2().TagExists())
        sortID3v2Lists(file.TagID3v2());
    for (const int category : SingleFileGroups(file, streamInfo)) {
        if (category == qdcID3v1) {
            const QModelIndex group = model.AddGroup(qdcID3v1);
            // An ID3v1 row uses the field number as both sub-kind and index.
            for (int field = 0; field < QuickDataFieldCount; ++field)
                model.AddRow(group, qdcID3v1, quint8(field), &file, field);
        } else if (category == qdcID3v2Images) {
            addPictures(model, file);
        } else {
            // Every other category returned above has an entry list, so EntryCount is not negative
            // here.
            addLines(model, file, quint8(category), EntryCount(file, category));
        }
    }
}

void TQuickTagHelper::ShowSelection(TQuickTagModel &model, TTaggedFileList &list, const QList<TTaggedFile *> &files,
    const QString &loadedFolder, bool sorted, bool streamInfo)
{
    TTaggedFile &shared = MultiSelectionTaggedFile();
    const RebuildScope rebuild(model, &shared);
    // Cleared first so that nothing from the previous selection stays in the shared file.
    clearSharedFile(shared, loadedFolder);

    // Only files of the list take part: its functions count over its own files.
    QList<TTaggedFile *> selected;
    QSet<int> indexes;
    const std::vector<int> positions = list.IndexesOf(files);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const int index = positions[size_t(i)];
        // Files not in the list (index below 0) and repeats are dropped: a, b, a and an unlisted x
        // leave a and b.
        if (index >= 0 && !indexes.contains(index)) {
            indexes.insert(index);
            selected.append(files[i]);
        }
    }
    // A shared tag exists when any selected file has one.
    for (const TTaggedFile *file : std::as_const(selected)) {
        if (file->TagID3v1().TagExists())
            shared.TagID3v1().SetTagExists(true);
        if (file->TagID3v2().TagExists())
            shared.TagID3v2().SetTagExists(true);
        if (file->TagVorbis().TagExists())
            shared.TagVorbis().SetTagExists(true);
        if (file->TagWave().TagExists())
            shared.TagWave().SetTagExists(true);
    }
    // With fewer than two files only the existence flags are set and no group is added.
    if (selected.size() < 2)
        return;
    // The list's select callback reports exactly these files until the end of this function.
    const TSelectionScope scope(list, selected);
    const int first = list.IndexOf(selected.first());
    const int count = int(selected.size());
    QStringList lines;

    if (streamInfo) {
        list.GetStreamOrVorbisFields(qdcStream, lines, first, true);
        if (sorted)
            sortLines(lines);
        // Rows read from the shared file, so the counted lines are stored there before rows point
        // at them.
        shared.StreamInformation() = lines;
        if (!lines.isEmpty())
            addLines(model, shared, qdcStream, int(lines.size()));
    }

    if (shared.TagID3v1().TagExists()) {
        const QModelIndex group = model.AddGroup(qdcID3v1);
        for (int field = 0; field < QuickDataFieldCount; ++field) {
            QString value;
            bool identical = false;
            // The value is stored even when the files differ; only identical fields get a row.
            list.CountID3v1Field(TQuickDataField(field), first, count, value, identical, true);
            shared.TagID3v1().SetValueByField(TQuickDataField(field), value);
            if (identical)
                model.AddRow(group, qdcID3v1, quint8(field), &shared, field);
        }
    }

    if (TTagID3v2 &id3v2 = shared.TagID3v2(); id3v2.TagExists()) {
        using Update = qsizetype (TTagID3v2::*)(const QString &, const QString &);
        auto addEntry
            = [&](const QModelIndex &group, quint8 category, Update update, const QString &name, const QString &value) {
                  // The update gives the index at which the entry is stored; a negative index adds
                  // no row.
                  const qsizetype index = (id3v2.*update)(name, value);
                  if (index >= 0)
                      model.AddRow(group, category, TQuickTagModel::EntryRow, &shared, int(index));
              };
        // Both lists go through the same lines buffer, which each call refills.
        for (const auto &[category, update] : {std::pair {qdcID3v2Strings, &TTagID3v2::UpdateStringTag},
                 std::pair {qdcID3v2URLs, &TTagID3v2::UpdateURLTag}}) {
            list.GetID3v2Fields(category, lines, first, true);
            if (sorted)
                sortLines(lines);
            const QModelIndex group = model.AddGroup(quint8(category));
            for (const QString &line : std::as_const(lines))
                addEntry(group, quint8(category), update, NameValueList::nameOf(line), NameValueList::valueOf(line));
        }
        for (const auto &[category, update] : {std::pair {qdcID3v2UserStrings, &TTagID3v2::UpdateUserStringTag},
                 std::pair {qdcID3v2UserURLs, &TTagID3v2::UpdateUserURLTag}}) {
            ID3v2UserFrameList frames;
            list.GetID3v2Fields(category, frames, first, true);
            if (sorted)
                sortUserFrames(frames);
            const QModelIndex group = model.AddGroup(quint8(category));
            for (const ID3v2UserFrame &frame : frames)
                addEntry(group, quint8(category), update, frame.description, frame.value);
        }
        // Copies of the common pictures go into the shared tag, which the image rows then point
        // into.
        for (const TID3v2Picture *picture : commonPictures(selected))
            id3v2.Pictures().Add().Assign(*picture);
        // Sorted after copying and before the rows are added, so their indexes match.
        if (sorted)
            id3v2.Pictures().SortPictureType();
        addPictures(model, shared);
    }

    if (TTagVorbis &vorbis = shared.TagVorbis(); vorbis.TagExists()) {
        list.GetStreamOrVorbisFields(qdcVorbisComments, lines, first, true);
        if (sorted)
            sortLines(lines);
        const QModelIndex group = model.AddGroup(qdcVorbisComments);
        for (const QString &line : std::as_const(lines)) {
            // A negative index, an entry not stored, adds no row.
            const int index = vorbis.UpdateStringTag(NameValueList::nameOf(line), NameValueList::valueOf(line));
            if (index >= 0)
                model.AddRow(group, qdcVorbisComments, TQuickTagModel::EntryRow, &shared, index);
        }
    }

    if (TTagWave &wave = shared.TagWave(); wave.TagExists()) {
        // Only INFO entries every file holds with the same value; a stable sort by name keeps
        // repeats in order.
        auto entries = commonWaveEntries(selected);
        if (sorted)
            std::stable_sort(entries.begin(), entries.end(),
                [](const auto &a, const auto &b) { return nameBefore(a.first, b.first); });
        for (const auto &[name, value] : std::as_const(entries))
            wave.SetEntry(name, value);
        addLines(model, shared, qdcWaveTags, wave.TagCount());
    }

    // RowShade marks a row Changed when its key is in the ID3v2 history, so clearing it keeps the
    // values copied in above from showing as changed.
    for (TTagBase *tag : std::initializer_list<TTagBase *> {
             &shared.TagID3v1(), &shared.TagID3v2(), &shared.TagVorbis(), &shared.TagWave()})
        tag->ChangeHistory().clear();
}

// --- Edits ---------------------------------------------------------------------------------------

int TQuickTagHelper::ApplyTagPanelEdit(TQuickTagModel &model, const QList<TTaggedFile *> &files, const QModelIndex &row,
    int category, int sub, const QString &key, const QString &value)
{
    // Counts files whose tag changed, not files tried.
    int changed = 0;
    QSet<const TTaggedFile *> done;
    for (TTaggedFile *file : files) {
        // Null pointers, repeated files and files the edit does not reach are skipped.
        if (!file || done.contains(file) || !EditReaches(*file, category))
            continue;
        done.insert(file);
        try {
            if (applyEdit(*file, category, sub, key, value))
                ++changed;
        } catch (const std::exception &error) {
            // A key the tag refuses (an INFO identifier of five letters) changes nothing.
            qWarning().noquote() << QStringLiteral("Orlenta.ApplyTagPanelEdit: ") + QString::fromUtf8(error.what());
        }
    }
    TTaggedFile &shared = MultiSelectionTaggedFile();
    // The shared file also gets the edit, so a selection's rows show the new value; it is skipped
    // when it was already among the files.
    if (!done.contains(&shared)) {
        try {
            applyEdit(shared, category, sub, key, value);
        } catch (const std::exception &) {
            // Refused above already.
        }
    }
    // A row with a record shows the new value at once.
    if (model.Record(row))
        model.SetRowText(row, value);
    // An edit may add or remove entries, so the row counts are brought back in line before the
    // texts are refreshed.
    FollowShownLists(model);
    model.RefreshTexts();
    return changed;
}

void TQuickTagHelper::FollowShownLists(TQuickTagModel &model)
{
    // Without a shown file there is nothing to follow.
    TTaggedFile *shown = model.ShownFile();
    if (!shown)
        return;
    for (int category = 0; category < TQuickTagModel::CategoryCount; ++category) {
        const QModelIndex group = model.GroupRow(category);
        const int count = EntryCount(*shown, category);
        // Absent groups and categories without an entry list (count -1) are left alone.
        if (!group.isValid() || count < 0)
            continue;
        // Rows are removed from the end and added at the end; the rows in between keep their
        // indexes and get their new texts from the refresh.
        while (model.rowCount(group) > count)
            model.RemoveLastRow(group);
        for (int i = model.rowCount(group); i < count; ++i) {
            // The same two-row structure as addPictures.
            if (category == qdcID3v2Images) {
                const QModelIndex picture = model.AddRow(group, qdcID3v2Images, TQuickTagModel::PictureRow, shown, i);
                model.SetRowText(picture, ID3v2ImageType(shown->TagID3v2().Pictures().Items(i).PictureType()));
                model.AddRow(picture, qdcID3v2Images, TQuickTagModel::ImageRow, shown, i);
            } else {
                model.AddRow(group, quint8(category), TQuickTagModel::EntryRow, shown, i);
            }
        }
    }
}

// --- Cell texts ----------------------------------------------------------------------------------

QString TQuickTagHelper::FieldText(const TQuickTagRecord &record)
{
    return guarded("Orlenta.vstQuickGetText: ", [&record]() -> QString {
        // A group row has no file and shows its category's name.
        if (!record.file)
            return CurrentDisplayTable(TDisplayTableId::Categories)->text(record.category);
        const TTaggedFile &file = *record.file;
        const int i = record.index;
        switch (record.category) {
        case qdcStream:
        case qdcID3v2History:
        case qdcVorbisHistory:
        case qdcWaveHistory: {
            // linesOf returns a list for each of these four categories.
            const QString name = lineName(*linesOf(file, record.category), i);
            // A frame's changes are named by its ID: show what the frame is.
            if (record.category == qdcID3v2History && name.size() == 4 && name != OutOfRange) {
                const QString text = ID3v2StringDescription(name);
                return text != name ? text : ID3v2URLDescription(name);
            }
            return name;
        }
        case qdcID3v1:
            return DataFieldName(TQuickDataField(record.sub));
        case qdcID3v2Strings:
            return ID3v2StringDescription(lineName(file.TagID3v2().StringTags(), i));
        case qdcID3v2URLs:
            return ID3v2URLDescription(lineName(file.TagID3v2().URLTags(), i));
        case qdcID3v2UserStrings:
        case qdcID3v2UserURLs: {
            const ID3v2UserFrameList &frames = *userFramesOf(file, record.category);
            return inRange(i, frames.size()) ? frames.at(i).description : OutOfRange;
        }
        case qdcID3v2Images: {
            // The image row has no text; the picture is drawn in it.
            if (record.sub == TQuickTagModel::ImageRow)
                return {};
            const TID3v2Picture *picture = Picture(record);
            return picture ? ID3v2ImageType(picture->PictureType()) : OutOfRange;
        }
        case qdcID3v2Lyrics: {
            const TID3v2TextList &lyrics = file.TagID3v2().UnsyncLyrics();
            return inRange(i, lyrics.Count()) ? withLineBreaks(lyrics.Items(i).Text()) : OutOfRange;
        }
        case qdcID3v2Comments: {
            const TID3v2TextList &comments = file.TagID3v2().Comments();
            if (!inRange(i, comments.Count()))
                return OutOfRange;
            const TID3v2Text &comment = comments.Items(i);
            // A descriptor "notes" with language "eng" shows as "notes (eng)".
            return comment.ContentDescriptor() + QStringLiteral(" (") + QString::fromLatin1(comment.Language()) + u')';
        }
        case qdcVorbisComments:
            // Vorbis and INFO names show capitalised, whatever case they are stored in.
            return capitalised(lineName(file.TagVorbis().StringTags(), i));
        case qdcWaveTags: {
            const TTagWave &wave = file.TagWave();
            return inRange(i, wave.TagCount()) ? capitalised(wave.EntryName(i)) : OutOfRange;
        }
        default:
            return {};
        }
    });
}

QString TQuickTagHelper::DataText(const TQuickTagRecord &record)
{
    return guarded("Orlenta.vstQuickGetText: ", [&record]() -> QString {
        if (!record.file)
            return {};
        const TTaggedFile &file = *record.file;
        const int i = record.index;
        switch (record.category) {
        case qdcStream:
        case qdcID3v2Strings:
        case qdcID3v2URLs:
        case qdcID3v2History:
        case qdcVorbisComments:
        case qdcVorbisHistory:
        case qdcWaveHistory:
            return lineValue(*linesOf(file, record.category), i);
        case qdcID3v1: {
            const TTagID3v1 &tag = file.TagID3v1();
            // A sub-kind past the ID3v1 fields shows OutOfRange.
            if (record.sub >= QuickDataFieldCount)
                return OutOfRange;
            // The genre shows as its name; the other fields show their stored value.
            return record.sub == qdfGenre ? tag.GetGenreString() : tag.GetStringValue(TQuickDataField(record.sub));
        }
        case qdcID3v2UserStrings:
        case qdcID3v2UserURLs: {
            const ID3v2UserFrameList &frames = *userFramesOf(file, record.category);
            return inRange(i, frames.size()) ? frames.at(i).value : OutOfRange;
        }
        case qdcID3v2Images: {
            if (record.sub == TQuickTagModel::ImageRow)
                return {};
            const TID3v2Picture *picture = Picture(record);
            return picture ? picture->Description() : OutOfRange;
        }
        case qdcID3v2Comments: {
            const TID3v2TextList &comments = file.TagID3v2().Comments();
            return inRange(i, comments.Count()) ? withLineBreaks(comments.Items(i).Text()) : OutOfRange;
        }
        case qdcWaveTags: {
            const TTagWave &wave = file.TagWave();
            return inRange(i, wave.TagCount()) ? wave.EntryValue(i) : OutOfRange;
        }
        default:
            return {};
        }
    });
}

QString TQuickTagHelper::EntryKey(const TQuickTagRecord &record)
{
    // The key is what applyEdit passes to the tag's update call. It is empty for group rows,
    // categories without keys and indexes out of range.
    if (!record.file)
        return {};
    const TTaggedFile &file = *record.file;
    const int i = record.index;
    switch (record.category) {
    case qdcID3v2Strings:
    case qdcID3v2URLs:
    case qdcVorbisComments: {
        const QStringList &lines = *linesOf(file, record.category);
        return inRange(i, lines.size()) ? NameValueList::nameOf(lines.at(i)) : QString();
    }
    case qdcID3v2UserStrings:
    case qdcID3v2UserURLs: {
        const ID3v2UserFrameList &frames = *userFramesOf(file, record.category);
        return inRange(i, frames.size()) ? frames.at(i).description : QString();
    }
    case qdcWaveTags: {
        const TTagWave &wave = file.TagWave();
        return inRange(i, wave.TagCount()) ? QString::fromLatin1(wave.Wave().WaveTags().at(i).Name) : QString();
    }
    default:
        return {};
    }
}

bool TQuickTagHelper::EditingAllowed(const TQuickTagRecord &record)
{
    // Only rows with a file are edited: ID3v1 fields and entries of the keyed lists.
    return record.file && (record.category == qdcID3v1 || EntryListCategory(record.category));
}

bool TQuickTagHelper::EntryListCategory(int category)
{
    switch (category) {
    case qdcID3v2Strings:
    case qdcID3v2URLs:
    case qdcID3v2UserStrings:
    case qdcID3v2UserURLs:
    case qdcVorbisComments:
    case qdcWaveTags:
        return true;
    default:
        return false;
    }
}

TQuickTagHelper::TRowShade TQuickTagHelper::RowShade(const TQuickTagRecord &record, bool group)
{
    // Group rows are checked first, before the record is looked at.
    if (group)
        return TRowShade::Group;
    if (!record.file)
        return TRowShade::Default;
    try {
        const TTaggedFile &file = *record.file;
        const int category = record.category;
        if (category == qdcStream) {
            const QStringList &lines = file.StreamInformation();
            // Only the row of the "X:Gap" stream line is shaded Gap.
            const qsizetype gap = NameValueList::indexOfName(lines, u"X:Gap");
            return gap >= 0 && gap == record.index ? TRowShade::Gap : TRowShade::Default;
        }
        // Relies on the categories numbered from qdcID3v2Strings to qdcID3v2UserURLs being the
        // ones whose keys the ID3v2 history names.
        const bool changedEntry = category >= qdcID3v2Strings && category <= qdcID3v2UserURLs;
        const bool pictureRow = category == qdcID3v2Images && record.sub == TQuickTagModel::PictureRow;
        if (!changedEntry && !pictureRow)
            return TRowShade::Default;
        QString key;
        if (pictureRow) {
            const TID3v2Picture *picture = Picture(record);
            // A picture row's key is its type text, which is compared with the history names.
            key = picture ? ID3v2ImageType(picture->PictureType()) : QString();
        } else {
            key = EntryKey(record);
        }
        if (key.isEmpty())
            return TRowShade::Default;
        // A history line named like the row's key shades the row Changed.
        for (const QString &line : file.TagID3v2().ChangeHistory())
            if (NameValueList::nameOf(line) == key)
                return TRowShade::Changed;
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("Orlenta Quickview.BeforeItemErase: ") + QString::fromUtf8(error.what());
    }
    return TRowShade::Default;
}

const TID3v2Picture *TQuickTagHelper::Picture(const TQuickTagRecord &record)
{
    if (!record.file || record.category != qdcID3v2Images)
        return nullptr;
    const TID3v2PictureList &pictures = record.file->TagID3v2().Pictures();
    // Null when the index is outside the picture list.
    return inRange(record.index, pictures.Count()) ? &pictures.Items(record.index) : nullptr;
}

int TQuickTagHelper::EntryCount(const TTaggedFile &file, int category)
{
    if (const QStringList *lines = linesOf(file, category))
        return int(lines->size());
    if (const ID3v2UserFrameList *frames = userFramesOf(file, category))
        return int(frames->size());
    if (const TID3v2TextList *texts = textsOf(file, category))
        return int(texts->Count());
    if (category == qdcID3v2Images)
        return int(file.TagID3v2().Pictures().Count());
    if (category == qdcWaveTags)
        return file.TagWave().TagCount();
    // -1 marks a category without an entry list, such as ID3v1; FollowShownLists skips those.
    return -1;
}

bool TQuickTagHelper::EditReaches(const TTaggedFile &file, int category)
{
    switch (category) {
    case qdcID3v1:
        // An ID3v1 or ID3v2 edit also reaches an MP3 file that has no tag yet, so the edit can
        // create one.
        return file.TagID3v1().TagExists() || file.HasMP3Extension();
    case qdcID3v2Strings:
    case qdcID3v2URLs:
    case qdcID3v2UserStrings:
    case qdcID3v2UserURLs:
        return file.TagID3v2().TagExists() || file.HasMP3Extension();
    case qdcVorbisComments:
        // Vorbis and INFO edits reach only files that already have such a tag.
        return file.TagVorbis().TagExists();
    case qdcWaveTags:
        return file.TagWave().TagExists();
    default:
        return false;
    }
}

TQuickTagHelper::TSelectionScope::TSelectionScope(TTaggedFileList &list, const QList<TTaggedFile *> &files)
    : m_list(list)
{
    QSet<int> selected;
    for (const int index : list.IndexesOf(files))
        selected.insert(index);
    // Swaps in a callback that reports an index as selected only when it is in the set; the old
    // callback is kept and restored by the destructor, so the scope must outlive every call that
    // counts over the selection.
    m_saved = std::exchange(list.OnTaggedFileSelect,
        [selected = std::move(selected)](int index, bool &isSelected) { isSelected = selected.contains(index); });
}

TQuickTagHelper::TSelectionScope::~TSelectionScope()
{
    m_list.OnTaggedFileSelect = std::move(m_saved);
}
