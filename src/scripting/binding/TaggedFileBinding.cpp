// TTaggedFile for scripts: one file of a list, its tags and its corrections.
#include "BindingSupport.h"

#include "platform/Exceptions.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

namespace TagScript {

namespace {

using File = TTaggedFile;

// Every binding below gets its TTaggedFile through this, from the call's Self.
File &file(const HostCall &c)
{
    return self<File>(c);
}

// Keys have the form "ttaggedfile." plus the member, so "filename" becomes "ttaggedfile.filename".
// A name ending in ":=" is the setter of the property named before it.
void bindFile(Bindings &b, const char *member, Script::HostFunction f)
{
    b.bind(QStringLiteral("ttaggedfile.") + QLatin1StringView(member), std::move(f));
}

// A file saved from a script is written whole or not at all; an interrupt waits for that.
void save(const HostCall &c, File &f)
{
    f.SaveChanges();
    // Runs only after SaveChanges returns, so a stop requested while saving is acted on here,
    // before the script moves on.
    c.runtime().checkInterrupt();
}

} // namespace

void bindTaggedFile(Bindings &b)
{
    // A file on its own, in no list: it loads, corrects what needs no list settings and saves.
    bindFile(b, "create", [](HostCall &c) {
        // raw is read before std::move(made), because made is empty once moved from. adoptOwn gets
        // the pointer, the file's Lifetime and the shared_ptr together.
        auto made = std::make_shared<File>();
        File *raw = made.get();
        c.setResult(adoptOwn(c.targetClass(), raw, raw->Lifetime(), std::move(made)));
    });
    bindFile(b, "clear", [](HostCall &c) { file(c).Clear(); });
    bindFile(b, "loadfromfile", [](HostCall &c) { file(c).LoadFromFile(c.string(0)); });
    bindFile(b, "savechanges", [](HostCall &c) { save(c, file(c)); });
    bindFile(b, "cleanfilepath", [](HostCall &c) { c.setResult(file(c).CleanFilepath(c.string(0))); });
    bindFile(b, "cleanfilename", [](HostCall &c) { c.setResult(file(c).CleanFilename(c.string(0))); });
    // Every correction takes no arguments and returns nothing, so one table of member pointers
    // serves all of them. A new correction of that shape needs only a row here.
    const std::pair<const char *, void (File::*)()> corrections[] = {{"autocorrect", &File::AutoCorrect},
        {"autoaddalbumart", &File::AutoAddAlbumArt}, {"autoaddbandlogo", &File::AutoAddBandLogo},
        {"autoaddbandurls", &File::AutoAddBandURLs}, {"autoaddmissingtag", &File::AutoAddMissingTag},
        {"autoaddtaggingtime", &File::AutoAddTaggingTime}, {"autoaddpublisher", &File::AutoAddPublisher},
        {"autocorrectfilenamebytag", &File::AutoCorrectFilenameByTag},
        {"autocorrectoriginalfilename", &File::AutoCorrectOriginalFilename},
        {"autocorrectartistgenres", &File::AutoCorrectArtistGenres}, {"autocorrecturls", &File::AutoCorrectURLs},
        {"autocorrectdatesfromalbum", &File::AutoCorrectDatesFromAlbum},
        {"autocorrectfirstcharup", &File::AutoCorrectFirstCharUp},
        {"autoremoveunwantedtext", &File::AutoRemoveUnwantedText},
        {"autochangetagtopreferredversion", &File::AutoChangeTagToPreferredVersion},
        {"parseforunknowndata", &File::ParseForUnknownData}};
    // rule is captured by value, so each lambda keeps its own member pointer after this table goes
    // out of scope when bindTaggedFile returns.
    for (const auto &[name, rule] : corrections)
        bindFile(b, name, [rule](HostCall &c) { (file(c).*rule)(); });

    bindFile(b, "removeinvalidfilenamechars", [](HostCall &c) { c.setResult(file(c).RemoveInvalidFilenameChars()); });
    bindFile(
        b, "removeinvalidfilenamechars:=", [](HostCall &c) { file(c).SetRemoveInvalidFilenameChars(c.boolean(0)); });
    bindFile(b, "tagorfilechanged", [](HostCall &c) { c.setResult(file(c).TagOrFileChanged()); });
    bindFile(b, "tarorfileerror", [](HostCall &c) { c.setResult(file(c).TarOrFileError()); });
    bindFile(b, "filename", [](HostCall &c) { c.setResult(file(c).Filename()); });
    bindFile(b, "filename:=", [](HostCall &c) { file(c).SetFilename(c.string(0)); });
    bindFile(b, "filenameonly", [](HostCall &c) { c.setResult(file(c).FilenameOnly()); });
    bindFile(b, "filenameonly:=", [](HostCall &c) { file(c).SetFilenameOnly(c.string(0)); });
    bindFile(b, "filepath", [](HostCall &c) { c.setResult(file(c).FilePath()); });
    bindFile(b, "filepathrelative", [](HostCall &c) { c.setResult(file(c).FilePathRelative()); });
    // wrapTag gets the address of the tag the file returns by reference, so scripts read and
    // change that file's own tag, not a copy.
    bindFile(b, "tagid3v1", [](HostCall &c) { c.setResult(wrapTag(c, &file(c).TagID3v1())); });
    bindFile(b, "tagid3v2", [](HostCall &c) { c.setResult(wrapTag(c, &file(c).TagID3v2())); });
    bindFile(b, "tagvorbis", [](HostCall &c) { c.setResult(wrapTag(c, &file(c).TagVorbis())); });
    bindFile(b, "tagwave", [](HostCall &c) { c.setResult(wrapTag(c, &file(c).TagWave())); });
    bindFile(b, "tagsavailable", [](HostCall &c) { c.setResult(file(c).TagsAvailable()); });

    // TCollectionItem and TPersistent, as a file of a list has them.
    bindFile(b, "collection", [](HostCall &c) {
        // Owner() is null for a file made by create and kept out of a list, and the script then
        // gets nil. Otherwise the list is wrapped with its own LifetimeToken.
        TTaggedFileList *owner = file(c).Owner();
        c.setResult(owner ? wrap(c, owner, classOf(c, TClass::TaggedFileList), owner->LifetimeToken()) : nullptr);
    });
    bindFile(b, "collection:=", [](HostCall &c) {
        // Self is resolved before the refusal is thrown, in the same order as every other member.
        file(c);
        throw Exception(QStringLiteral("A file cannot move to another list"));
    });
    // Both "index" and "id" use this: the file's position from its owner's IndexOf, or -1 for a
    // file in no list.
    auto index = [](HostCall &c) {
        File &f = file(c);
        c.setResult(f.Owner() ? f.Owner()->IndexOf(&f) : -1);
    };
    bindFile(b, "index", index);
    bindFile(b, "id", index);
    bindFile(b, "index:=", [](HostCall &c) {
        file(c);
        throw Exception(QStringLiteral("Files keep their places in the list; sort the list to reorder it"));
    });
    // Reads the same value as "filenameonly", which is why the setter below points there.
    bindFile(b, "displayname", [](HostCall &c) { c.setResult(file(c).FilenameOnly()); });
    bindFile(b, "displayname:=", [](HostCall &c) {
        file(c);
        throw Exception(QStringLiteral("DisplayName is the file's name: set FilenameOnly to rename it"));
    });
    // Copies the other file's ID3 tags (not its name, see TTaggedFileList.Items).
    bindFile(b, "assign", [](HostCall &c) {
        File &target = file(c);
        File &source = argument<File>(c, 0);
        // Assigning a file to itself does nothing. Without this return, both tags would be
        // assigned onto themselves and still be flagged changed.
        if (&source == &target)
            return;
        target.TagID3v1().Assign(source.TagID3v1());
        target.TagID3v2().Assign(source.TagID3v2());
        // Both tags are flagged changed after the copies, whatever Assign left, so the target
        // reports a change even when the copied values equal its own.
        target.TagID3v1().SetChanged(true);
        target.TagID3v2().SetChanged(true);
    });
}

} // namespace TagScript
