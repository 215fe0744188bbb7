// TTaggedFileList for scripts: the loaded files (Files) or a list a script makes.
#include "BindingSupport.h"

#include "platform/Exceptions.h"
#include "tags/TaggedFileList.h"
#include "tags/artists/ArtistDatabases.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"

#include <QScopedValueRollback>

namespace TagScript {

namespace {

using List = TTaggedFileList;

// The list a member runs on; a freed list raises through self.
List &list(const HostCall &c)
{
    return self<List>(c);
}

// Every member is registered under "ttaggedfilelist." plus its lower-case name.
void bindList(Bindings &b, const char *member, Script::HostFunction f)
{
    b.bind(QStringLiteral("ttaggedfilelist.") + QLatin1StringView(member), std::move(f));
}

// Valid indexes run from 0 to count - 1, checked as a 64-bit value before narrowing to int.
int checkedIndex(const HostCall &c, int at, int count)
{
    const std::int64_t index = c.integer(at);
    if (index < 0 || index >= count)
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return int(index);
}

// A script's list is stoppable between files: loads ask the interrupt flag on every file.
template <typename Load>
void interruptibleLoad(const HostCall &c, List &files, Load load)
{
    // The rollback restores the list's previous progress callback when this function leaves, also
    // when checkInterrupt raises mid-load.
    const QScopedValueRollback progress(files.OnTagLoadProgress);
    Script::Runtime &rt = c.runtime();
    // The callback is called by the list during the load; its arguments are ignored and only the
    // interrupt check is made.
    files.OnTagLoadProgress = [&rt](int, int, const QString &) { rt.checkInterrupt(); };
    load();
    // A last check after the load catches an interrupt that came after the final progress report.
    rt.checkInterrupt();
}

void bindSwitch(Bindings &b, const char *name, bool List::*field)
{
    bindList(b, name, [field](HostCall &c) { c.setResult(list(c).*field); });
    // The QByteArray temporary lives until bindList has copied the name into its key, e.g.
    // "recursive" also gives "recursive:=".
    bindList(b, (QByteArray(name) + ":=").constData(), [field](HostCall &c) { list(c).*field = c.boolean(0); });
}

void bindText(Bindings &b, const char *name, QString List::*field)
{
    bindList(b, name, [field](HostCall &c) { c.setResult(list(c).*field); });
    bindList(b, (QByteArray(name) + ":=").constData(), [field](HostCall &c) { list(c).*field = c.string(0); });
}

void bindLines(Bindings &b, const char *name, QStringList List::*field)
{
    bindList(b, name, [field](HostCall &c) {
        List *files = &list(c);
        // The live list is keyed by the field's address, so one script object serves that field
        // for the run; reads copy the field, writes replace it whole with the new lines.
        c.setResult(liveList(
            c, &(files->*field), files->LifetimeToken(), [files, field] { return files->*field; },
            [files, field](const QStringList &, const QStringList &after) { files->*field = after; }));
    });
}

// The artist link database as its file lines ("artist=:type:address"); changed lines replace it.
Script::HostFunction linkDatabaseList()
{
    return [](HostCall &c) {
        List *files = &list(c);
        TArtistLinkDatabase *links = &files->AutoAddArtistURLList();
        // The database itself is the key, and the list's lifetime token ends the script object
        // with the file list.
        c.setResult(liveList(
            c, links, files->LifetimeToken(),
            [links] {
                QStringList lines;
                for (const auto &link : *links)
                    lines << link->FileLine();
                return lines;
            },
            [links](const QStringList &, const QStringList &after) {
                // The old lines are ignored: the database is cleared and rebuilt from every line
                // of the new list, in order.
                links->Clear();
                for (const QString &line : after) {
                    const TArtistLink link = TArtistLinkDatabase::ParseLine(line);
                    links->AddLink(link.Artist, link.LinkType, link.Address);
                }
            }));
    };
}

// The artist genre database as "artist=genre;genre" lines; changed lines replace it.
Script::HostFunction genreDatabaseList()
{
    return [](HostCall &c) {
        List *files = &list(c);
        TArtistGenreDatabase *genres = &files->AutoCorrectArtistGenreList();
        c.setResult(liveList(
            c, genres, files->LifetimeToken(),
            [genres] {
                QStringList lines;
                for (const auto &entry : *genres)
                    lines << entry->Artist + u'=' + TArtistGenreDatabase::GenresText(entry->Genres);
                return lines;
            },
            [genres](const QStringList &, const QStringList &after) {
                genres->Clear();
                for (const QString &line : after) {
                    // Each line splits at its first "=", e.g. "Artist=Rock;Pop" gives the artist
                    // "Artist" and the genre text "Rock;Pop".
                    const auto [artist, genreText] = splitLine(line);
                    genres->AddArtist(artist, genreText);
                }
            }));
    };
}

using Sort = void (List::*)(Qt::SortOrder);

} // namespace

void bindFileList(Bindings &b)
{
    bindList(b, "create", [](HostCall &c) {
        // A list made by a script is built without databases; it lives while the script holds its
        // wrapper.
        auto files = std::make_shared<List>(List::TWithoutDatabases {});
        List *raw = files.get();
        auto object = adopt(c.targetClass(), raw, std::move(files));
        // Registering the wrapper lets wrap find this object for the same list later in the run.
        c.runtime().cacheWrapper(raw, object);
        c.setResult(object);
    });
    bindList(b, "count", [](HostCall &c) { c.setResult(list(c).Count()); });
    bindList(b, "items", [](HostCall &c) {
        List &files = list(c);
        c.setResult(wrapFile(c, &files.Item(checkedIndex(c, 0, files.Count()))));
    });
    // Assigning an item copies the other file's ID3 tags into it; its name stays its own, so that
    // a save never writes one file under another's name.
    bindList(b, "items:=", [](HostCall &c) {
        List &files = list(c);
        TTaggedFile &target = files.Item(checkedIndex(c, 0, files.Count()));
        TTaggedFile &source = argument<TTaggedFile>(c, 1);
        if (&source == &target)
            return;
        // Both ID3 tags are copied and marked changed, so a later save writes them to the target
        // file.
        target.TagID3v1().Assign(source.TagID3v1());
        target.TagID3v2().Assign(source.TagID3v2());
        target.TagID3v1().SetChanged(true);
        target.TagID3v2().SetChanged(true);
    });
    bindList(b, "add", [](HostCall &c) { c.setResult(wrapFile(c, &list(c).Add())); });
    bindList(b, "clear", [](HostCall &c) { list(c).Clear(); });
    bindList(b, "delete", [](HostCall &c) {
        List &files = list(c);
        files.Delete(checkedIndex(c, 0, files.Count()));
    });
    bindList(b, "insert", [](HostCall &c) {
        // The list is checked first, so a freed list raises that error before the message about
        // Insert.
        list(c);
        throw Exception(QStringLiteral("Files are added at the end of a file list (Add); sort them to reorder"));
    });
    // Items have no identity of their own: an ID is the item's index.
    bindList(b, "finditemid", [](HostCall &c) {
        List &files = list(c);
        const std::int64_t id = c.integer(0);
        // An out-of-range ID gives nil rather than raising as Items does.
        c.setResult(id >= 0 && id < files.Count() ? wrapFile(c, &files.Item(int(id))) : nullptr);
    });
    bindList(b, "beginupdate", [](HostCall &c) { list(c); });
    bindList(b, "endupdate", [](HostCall &c) { list(c); });
    bindList(b, "assign", [](HostCall &c) {
        list(c);
        // Both objects are checked, so nil or a wrong class raises its own error before the
        // message.
        argument<List>(c, 0);
        throw Exception(QStringLiteral("A file list cannot be assigned; load the files instead"));
    });

    bindList(b, "findfilename", [](HostCall &c) { c.setResult(wrapFile(c, list(c).FindFilename(c.string(0)))); });
    bindList(
        b, "findfilenameonly", [](HostCall &c) { c.setResult(wrapFile(c, list(c).FindFilenameOnly(c.string(0)))); });
    bindList(b, "findtagid3v1", [](HostCall &c) {
        // The argument is first checked as any tag, then must be ID3v1 in particular, else a type
        // mismatch.
        auto *tag = dynamic_cast<TTagID3v1 *>(&argument<TTagBase>(c, 0));
        if (!tag)
            Script::raise(Script::ErrorKind::TypeMismatch);
        c.setResult(wrapFile(c, list(c).FindTagID3v1(tag)));
    });
    bindList(b, "findtagid3v2", [](HostCall &c) {
        auto *tag = dynamic_cast<TTagID3v2 *>(&argument<TTagBase>(c, 0));
        if (!tag)
            Script::raise(Script::ErrorKind::TypeMismatch);
        c.setResult(wrapFile(c, list(c).FindTagID3v2(tag)));
    });
    bindList(b, "loadfromfilemask", [](HostCall &c) {
        List &files = list(c);
        // Loads go through interruptibleLoad so that a stopped script ends between files.
        interruptibleLoad(c, files, [&] { files.LoadFromFilemask(c.string(0)); });
    });
    bindList(b, "loadfrompath", [](HostCall &c) {
        List &files = list(c);
        interruptibleLoad(c, files, [&] { files.LoadFromPath(c.string(0)); });
    });
    bindList(b, "loadautocorrectsettingsfromregistry",
        [](HostCall &c) { list(c).LoadAutoCorrectSettingsFromRegistry(HKEY(quint32(c.integer(0))), c.string(1)); });
    bindList(b, "saveautocorrectsettingstoregistry",
        [](HostCall &c) { list(c).SaveAutoCorrectSettingsToRegistry(HKEY(quint32(c.integer(0))), c.string(1)); });
    bindList(b, "saveartisturllist", [](HostCall &c) { list(c).SaveArtistURLList(); });
    bindList(b, "saveartistgenrelist", [](HostCall &c) { list(c).SaveArtistGenreList(); });
    bindList(b, "autocorrect", [](HostCall &c) { list(c).AutoCorrect(); });
    bindList(b, "savechanges", [](HostCall &c) {
        Script::Runtime &rt = c.runtime();
        // The save is given a stop test that reads the interrupt flag; with no flag set up it
        // never asks to stop.
        list(c).SaveChanges([&rt] { return rt.interruptFlag && rt.interruptFlag->load(); });
        rt.checkInterrupt();
    });
    bindList(b, "removeemptyfolders", [](HostCall &c) { list(c).RemoveEmptyFolders(); });
    const std::pair<const char *, Sort> sorts[] = {{"sortfilename", &List::SortFilename},
        {"sortfilenameonly", &List::SortFilenameOnly}, {"sortfilepathrelative", &List::SortFilepathRelative},
        {"sortid3v1album", &List::SortID3v1Album}, {"sortid3v1artist", &List::SortID3v1Artist},
        {"sortid3v1title", &List::SortID3v1Title}, {"sortid3v1trackno", &List::SortID3v1TrackNo},
        {"sortid3v1year", &List::SortID3v1Year}, {"sortid3v2album", &List::SortID3v2Album},
        {"sortid3v2artist", &List::SortID3v2Artist}, {"sortid3v2title", &List::SortID3v2Title},
        {"sortid3v2trackno", &List::SortID3v2TrackNo}, {"sortid3v2year", &List::SortID3v2Year}};
    for (const auto &[name, sort] : sorts)
        bindList(b, name, [sort](HostCall &c) { (list(c).*sort)(Qt::AscendingOrder); });

    bindList(b, "countid3v1field2", [](HostCall &c) {
        c.setResult(list(c).CountID3v1Field(TQuickDataField(c.integer(0)), c.string(1), c.boolean(2)));
    });
    bindList(b, "getid3v1fieldvalues", [](HostCall &c) {
        // The lines already in the argument go to the library, which may change them; the result
        // is written back into the script's list.
        QStringList values = stringsArgument(c, 1);
        list(c).GetID3v1FieldValues(TQuickDataField(c.integer(0)), values, c.boolean(2));
        setStringsArgument(c, 1, values);
    });
    bindList(b, "setid3v1field",
        [](HostCall &c) { list(c).SetID3v1Field(TQuickDataField(c.integer(0)), c.string(1), c.boolean(2)); });
    // The categories stand for the tag panel's: 1 text frames, 2 URL frames, 3 user text frames,
    // 4 user URL frames (the library counts them from 2); the others have no name=value lines.
    bindList(b, "getid3v2fields2", [](HostCall &c) {
        List &files = list(c);
        const int category = int(c.integer(0));
        // Only checks the argument, so nil or a wrong class raises before the library is asked;
        // its old lines are then replaced.
        argument<ScriptStringList>(c, 1);
        QStringList lines;
        if (category == 1 || category == 2) {
            // Categories 1 and 2 are passed one higher, e.g. 1 becomes 2, and give plain lines.
            files.GetID3v2Fields(category + 1, lines, int(c.integer(2)), c.boolean(3));
        } else if (category == 3 || category == 4) {
            ID3v2UserFrameList frames;
            files.GetID3v2Fields(category + 1, frames, int(c.integer(2)), c.boolean(3));
            for (const ID3v2UserFrame &frame : frames)
                lines << frame.description + u'=' + frame.value;
        }
        // Any other category leaves the argument empty.
        setStringsArgument(c, 1, lines);
    });
    bindList(b, "getid3v2pictures2", [](HostCall &c) {
        List &files = list(c);
        // Values must be a picture list; it may belong to one of the files or be a list the script
        // made.
        TID3v2PictureList &values = argument<TID3v2PictureList>(c, 1);
        std::vector<const TID3v2Picture *> pictures;
        files.GetID3v2Pictures(6, pictures, int(c.integer(2)), c.boolean(3));
        // The common pictures are the first file's own: copies first, in case Values is its list.
        std::vector<std::unique_ptr<TID3v2Picture>> copies;
        for (const TID3v2Picture *picture : pictures) {
            copies.push_back(std::make_unique<TID3v2Picture>());
            copies.back()->Assign(*picture);
        }
        values.Clear();
        for (const auto &copy : copies)
            values.Add().Assign(*copy);
        // Values may be a file's own list: its tag has changed then.
        if (TTagID3v2 *tag = values.Tag()) {
            tag->SetChanged(true);
            tag->SetTagExists(true);
        }
    });

    bindList(b, "basepath", [](HostCall &c) { c.setResult(list(c).BasePath()); });
    bindList(b, "tagcompleteinfopath", [](HostCall &c) { c.setResult(list(c).TagCompleteInfoPath()); });
    bindList(b, "tagcompleteinfopath:=", [](HostCall &c) { list(c).SetTagCompleteInfoPath(c.string(0)); });
    bindList(b, "autonewid3v2tag", [](HostCall &c) { c.setResult(std::int64_t(list(c).AutoNewID3v2Tag)); });
    bindList(b, "autonewid3v2tag:=", [](HostCall &c) {
        // Values outside the enumeration are clamped to its ends, id3v2Unknown below and id3v24
        // above.
        list(c).AutoNewID3v2Tag = TTagID3v2Version(std::clamp<std::int64_t>(c.integer(0), id3v2Unknown, id3v24));
    });
    // The script names are kept as the table gives them even where they differ from the field
    // names, e.g. "autoaddbandurls" sets AutoAddArtistURLs.
    const std::pair<const char *, bool List::*> switches[] = {{"recursive", &List::Recursive},
        {"autoaddmissingtag", &List::AutoAddMissingTag}, {"autocorrectfilenamebytag", &List::AutoCorrectFilenameByTag},
        {"autoaddbandurls", &List::AutoAddArtistURLs}, {"autoaddpublishers", &List::AutoAddPublishers},
        {"autoaddalbumart", &List::AutoAddCoverArt}, {"autoaddbandlogo", &List::AutoAddArtistLogo},
        {"autoaddtrackcount", &List::AutoAddTrackCount}, {"autoaddtaggingtime", &List::AutoAddTaggingTime},
        {"autouppercasefirstchar", &List::AutoUppercaseFirstChar},
        {"autocorrectartistgenres", &List::AutoCorrectArtistGenres},
        {"autocorrectdatesfromalbum", &List::AutoCorrectDatesFromAlbum}, {"autocorrecturls", &List::AutoCorrectURLs},
        {"autochangetagtopreferredversion", &List::AutoChangeTagToPreferredVersion},
        {"autoremovestrings", &List::AutoRemoveStrings}};
    for (const auto &[name, field] : switches)
        bindSwitch(b, name, field);
    bindText(b, "autofilename", &List::AutoFilename);
    bindText(b, "autoaddbandlogopath", &List::AutoAddArtistLogoPath);
    // These lists are live: a script's changes to them go straight into the file list's fields.
    bindLines(b, "autoaddpublishersbyartist", &List::AutoAddPublishersByArtist);
    bindLines(b, "autoaddalbumartbrackets", &List::AutoAddCoverArtBrackets);
    bindLines(b, "autoremovestringlist", &List::AutoRemoveStringList);
    // The two artist databases are shown as lines and rebuilt from the lines when the script
    // changes them.
    bindList(b, "autoaddbandurllist", linkDatabaseList());
    bindList(b, "autocorrectartistgenrelist", genreDatabaseList());
}

} // namespace TagScript
