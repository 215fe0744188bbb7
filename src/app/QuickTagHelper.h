#pragma once

#include <QList>
#include <QModelIndex>
#include <QString>

#include <functional>

class TID3v2Picture;
class TQuickTagModel;
class TTaggedFile;
class TTaggedFileList;
struct TQuickTagRecord;

// What the tag panel does, without state of its own: fills a TQuickTagModel for one file or as
// the summary of several, works out each row's texts and colour, and applies an edited value
// to the selected files.
class TQuickTagHelper
{
public:
    TQuickTagHelper() = delete;

    // The tags of `file` by category. With `sorted`, the ID3v2 lists are sorted in the tag itself
    // first (the order is kept and saved with the tag); `streamInfo` adds the stream lines.
    static void ShowSingleFile(TQuickTagModel &model, TTaggedFile &file, bool sorted, bool streamInfo);
    // The categories ShowSingleFile gives groups for `file`, in their order.
    static QList<int> SingleFileGroups(const TTaggedFile &file, bool streamInfo);
    // What `files` (listed in `list`, in view order) have in common, built into the shared
    // multi-selection file, which takes `loadedFolder` as its name. Fewer than two files leave
    // the panel empty.
    static void ShowSelection(TQuickTagModel &model, TTaggedFileList &list, const QList<TTaggedFile *> &files,
        const QString &loadedFolder, bool sorted, bool streamInfo);

    // Sets entry `key` (ID3v1: field `sub`) of `category` to `value` in each of `files` that may
    // hold it and in the shared multi-selection file; the empty value removes the entry. ID3v1
    // and ID3v2 edits reach files that have that tag or are MP3 files, Vorbis edits files with
    // Vorbis comments, WAV edits WAV files. `row` is the edited row, whose cached text takes the
    // value; the panel's rows then follow the shown file's lists. Returns how many of `files`
    // changed.
    static int ApplyTagPanelEdit(TQuickTagModel &model, const QList<TTaggedFile *> &files, const QModelIndex &row,
        int category, int sub, const QString &key, const QString &value);

    // Adds or removes rows at the end of each group so that it has one row per entry of the
    // shown file's list (a picture row with its image row per picture), after entries were added
    // or removed behind the panel. The ID3v1 group keeps its seven rows.
    static void FollowShownLists(TQuickTagModel &model);

    // The Field and Data texts of a row; "???" for an entry index outside its list.
    static QString FieldText(const TQuickTagRecord &record);
    static QString DataText(const TQuickTagRecord &record);
    // The name an edit of the row passes as key: the frame ID, the user frame's description, the
    // Vorbis field name or the INFO identifier; empty for other rows.
    static QString EntryKey(const TQuickTagRecord &record);
    static bool EditingAllowed(const TQuickTagRecord &record);
    // Whether the entries of `category` are name=value entries that can be added and removed one
    // by one (every editable category but the fixed ID3v1 fields).
    static bool EntryListCategory(int category);

    enum class TRowShade { Default, Group, Changed, Gap };
    static TRowShade RowShade(const TQuickTagRecord &record, bool group);

    // Whether an edit of `category` may touch `file`: a tag it has, or an ID3 tag an MP3 file may
    // gain (ID3v1 and ID3v2 edits), Vorbis comments of a file that has them, INFO entries of WAV files.
    static bool EditReaches(const TTaggedFile &file, int category);

    // The file list's field functions work on its selected files: while a scope lives those are
    // `files`.
    class TSelectionScope
    {
    public:
        TSelectionScope(TTaggedFileList &list, const QList<TTaggedFile *> &files);
        ~TSelectionScope();
        TSelectionScope(const TSelectionScope &) = delete;
        TSelectionScope &operator=(const TSelectionScope &) = delete;

    private:
        TTaggedFileList &m_list;
        std::function<void(int, bool &)> m_saved;
    };

    // The picture an ID3v2 image or picture row stands for; null when its index is outside the list.
    static const TID3v2Picture *Picture(const TQuickTagRecord &record);
    // How many entries the list of `category` holds in `file`; -1 for categories without a list.
    static int EntryCount(const TTaggedFile &file, int category);
};
