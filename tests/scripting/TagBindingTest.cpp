// The tag library as scripts see it, run in-process over copies of corpus files.
#include "BindingTestSupport.h"

#include "common/TestSupport.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileListEvents.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using BindingTest::TagRun;

namespace {

// The declared name of a routine declaration ("Function ID3v2TagIsString( Tag : string) ...").
QString routineName(const QString &declaration)
{
    // section drops the first space-separated word, the routine keyword, and trimmed removes any
    // extra spaces after it. The loop then keeps the leading run of letters, digits and
    // underscores: "Function ID3v2TagIsString( Tag : string)" gives "ID3v2TagIsString".
    const QString rest = declaration.section(u' ', 1).trimmed();
    qsizetype end = 0;
    while (end < rest.size() && (rest.at(end).isLetterOrNumber() || rest.at(end) == u'_'))
        ++end;
    return rest.left(end);
}

// What mutagen reads of each file (see id3_fields.py), by file name.
QHash<QString, QJsonObject> mutagenFields(const QStringList &paths)
{
    QProcess python;
    // Runs python3 on the helper script with every path as an argument and waits up to 60 seconds.
    python.start(
        QStringLiteral("/usr/bin/python3"), QStringList {QStringLiteral(SCRIPT_TEST_DIR "/id3_fields.py")} + paths);
    python.waitForFinished(60000);
    QHash<QString, QJsonObject> result;
    // Each output line is one JSON object. Lines that are not, such as the empty piece after the
    // last newline, give an empty object and are skipped. Two files with the same name keep only
    // the later object, and if the helper cannot start the hash is empty.
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (!object.isEmpty())
            result.insert(object.value(QStringLiteral("file")).toString(), object);
    }
    return result;
}

// Skips the test when the shared corpus is absent. GTEST_SKIP returns, so the check that the
// TagRun set up its files runs only when the corpus exists.
#define REQUIRE_CORPUS(run)                                                                                            \
    if (!TestSupport::corpusDir())                                                                                     \
        GTEST_SKIP() << "the shared corpus is not there";                                                              \
    ASSERT_TRUE((run).ok())

} // namespace

// Every member a declaration gives a class of the tag library, its own or inherited, and every
// routine must reach a host callable: a member declared but not bound fails a script at load.
TEST(TagBindingDeclarations, EveryDeclaredMemberAndRoutineIsBound)
{
    TagRun run;
    // An empty script is enough to build the engine with its whole declaration table and its
    // bindings.
    ASSERT_TRUE(run.run(QStringLiteral("begin end."))) << run.error().toStdString();
    Script::ScriptEngine &engine = run.engine();
    const Script::Bindings &bindings = engine.bindings();
    QStringList unbound;
    int classes = 0, members = 0, routines = 0;
    for (const auto &entry : engine.declarations().entries()) {
        using Entry = Script::Declarations::Entry;
        if (entry.kind == Entry::Routine) {
            ++routines;
            const QString name = routineName(entry.text);
            // Routine bindings are looked up by their lower-case name.
            if (!bindings.find(name.toLower()))
                unbound << name;
            continue;
        }
        if (entry.kind != Entry::Class)
            continue;
        ++classes;
        const Script::ClassInfo *cls = engine.findClass(entry.name);
        ASSERT_NE(cls, nullptr) << entry.name.toStdString();
        // Walks the parent chain, so inherited members are checked against the derived class.
        // Every class must bind them itself, and a base member counts once for each class that
        // inherits it.
        for (const Script::ClassInfo *owner = cls; owner; owner = owner->parent) {
            for (const auto &member : owner->members) {
                // Free is the engine's own statement, not a host call.
                if (member->kind == Script::MemberKind::Method
                    && member->name.compare(u"Free", Qt::CaseInsensitive) == 0)
                    continue;
                ++members;
                // Methods and fields count as readable. A property needs a getter only if it
                // declares read access. A writable property needs its own setter, reported with :=
                // after the name.
                const bool readable = member->kind != Script::MemberKind::Property || member->canRead;
                if (readable && !bindings.findMember(cls, *member, false))
                    unbound << cls->name + u'.' + member->name;
                if (member->kind == Script::MemberKind::Property && member->canWrite
                    && !bindings.findMember(cls, *member, true))
                    unbound << cls->name + u'.' + member->name + QStringLiteral(":=");
            }
        }
    }
    EXPECT_TRUE(unbound.isEmpty()) << unbound.join(u'\n').toStdString();
    // The walk saw the whole table: the tag classes, their members and the twelve functions and
    // the host routines.
    EXPECT_EQ(classes, 13);
    EXPECT_GE(members, 300);
    EXPECT_GE(routines, 15);
}

TEST(TagBindingDeclarations, TypesConstantsAndReadOnlyPropertiesAsDeclared)
{
    TagRun run;
    // Each declared type is used in the var section. The script prints enumeration ordinals, the
    // version constants and two file-name constants, so a missing or changed declaration shows up
    // as a compile error or a different line.
    ASSERT_TRUE(run.run(QStringLiteral(R"(
var c: TQuickDataCategory; f: TQuickDataField; v: TTagID3v2Version; e: TTagEncoding;
    k: Char4; l: TString3; h: HKEY; d: TDateTime; s: TTntStrings; sl: TTntStringList;
begin
  c := qdcComments2; f := qdfComment; v := id3v24; e := teUTF8;
  WriteLn(IntToStr(Ord(c)) + IntToStr(Ord(f)) + IntToStr(Ord(v)) + IntToStr(Ord(e)));
  WriteLn(IntToStr(ID3V2_TAG_VERSION_2_2 + ID3V2_TAG_VERSION_2_3 + ID3V2_TAG_VERSION_2_4));
  WriteLn(SBandURLFilename + ' ' + SBandGenreFilename);
end.)")))
        << run.error().toStdString();
    // The three tag-version constants add up to 9.
    EXPECT_EQ(run.output(), QStringList({"8631", "9", "BandURLs.txt BandGenres.txt"}));

    // Read-only by declaration: the compiler refuses the writes.
    for (const char *write :
        {"Files[0].TagID3v1 := nil", "Files[0].TagID3v2 := nil", "Files[0].TagID3v2.Pictures[0].PictureDataSize := 1",
            "Files.BasePath := 'x'", "Files[0].TagID3v2.UnknownData[0].DataSize := 2"}) {
        // Each write is compiled on its own and refused before anything runs, so run() returns
        // false with an error and no corpus files are needed.
        EXPECT_FALSE(run.run(QStringLiteral("begin %1; end.").arg(QLatin1StringView(write)))) << write;
        EXPECT_FALSE(run.error().isEmpty());
    }
}

TEST(TagBindingFunctions, FrameIdsSyncSafeNumbersAndDescriptions)
{
    TagRun run;
    // B turns each Boolean into one digit, so the ten frame-id checks print as one line.
    ASSERT_TRUE(run.run(QStringLiteral(R"(
function B(x: Boolean): string; begin if x then Result := '1' else Result := '0'; end;
begin
  WriteLn(B(ID3v2TagIsString('TXXX')) + B(ID3v2TagIsString('TZZZ')) + B(ID3v2TagIsString('TIT2'))
    + B(ID3v2TagIsUserString('TXXX')) + B(ID3v2TagIsUserString('TIT2'))
    + B(ID3v2TagIsUrlString('WOAR')) + B(ID3v2TagIsUrlString('WXXX')) + B(ID3v2TagIsUserUrlString('WXXX'))
    + B(ID3v2TagIsPicture('APIC')) + B(ID3v2TagIsPicture('APIX')));
  WriteLn(IntToStr(SyncSafeIntToInt3(IntToSyncSafeInt3(1000000))) + ' '
    + IntToStr(SyncSafeIntToInt2(IntToSyncSafeInt2(1000000, False), False)) + ' ' + IntToStr(IntToSyncSafeInt2(255, False)));
  WriteLn(ID3v2ImageType(3) + '|' + ID3v2ImageType(21) + '|' + ID3v2StringDescription('QQQQ'));
end.)")))
        << run.error().toStdString();
    ASSERT_EQ(run.output().size(), 3);
    // Read left to right: TXXX is not a plain string frame but TZZZ and TIT2 are; TXXX is a user
    // string and TIT2 is not; WOAR is a URL frame and WXXX is not; WXXX is a user URL; APIC is a
    // picture and APIX is not.
    EXPECT_EQ(run.output().at(0), "0111010110");
    // Both sync-safe round trips give back 1000000. 255 in the two-unit form keeps its low seven
    // bits, 127, in the low byte and carries 1 into the next byte: 1*256 + 127 = 383.
    EXPECT_EQ(run.output().at(1), "1000000 1000000 383");
    // Only the tail is checked: image type 21 gives Invalid type, and an unknown frame id is
    // described by itself.
    EXPECT_TRUE(run.output().at(2).endsWith("|Invalid type|QQQQ")) << run.output().at(2).toStdString();
}

TEST(TagBindingFiles, ReadWriteCountAndCommonFields)
{
    TagRun run({"mutagen/silence-44-s.mp3", "mutagen/silence-44-s-v1.mp3", "tinytag/cover_img.mp3"});
    REQUIRE_CORPUS(run);
    // All three files must load, so that index 2 used by the script exists.
    ASSERT_EQ(run.files().Count(), 3);
    ASSERT_TRUE(run.run(QStringLiteral(R"(
var L: TStringList; i: Integer;
begin
  WriteLn(IntToStr(SongCount) + '=' + IntToStr(Files.Count));
  WriteLn(Files.Items[0].TagID3v2.Title);
  WriteLn(IntToStr(Files.CountID3v1Field2(qdfArtist, 'piman', False)));
  L := TStringList.Create;
  Files.GetID3v2Fields2(qdcImages, L, 0, False);
  WriteLn('images ' + IntToStr(L.Count));
  Files.GetID3v2Fields2(qdcStrings2, L, 0, False);
  WriteLn(L.Text);
  L.Free;
  Files[2].TagID3v2.Title := 'New';
  if (Files.FindTagID3v2(Files[2].TagID3v2) = Files[2]) and (Files[2].TagID3v2 <> Files[1].TagID3v2) then
    WriteLn('same objects');
  if Files[2].TagID3v2.Changed then WriteLn('changed');
end.)")))
        << run.error().toStdString();
    // L.Text may span several lines, so the first four lines are checked from the top and the last
    // two from the bottom.
    ASSERT_GE(run.output().size(), 5);
    EXPECT_EQ(run.output().at(0), "3=3");
    EXPECT_EQ(run.output().at(1), run.files().Item(0).TagID3v2().GetTitle());
    // Two of the three files carry the ID3v1 artist piman.
    EXPECT_EQ(run.output().at(2), "2");
    EXPECT_EQ(run.output().at(3), "images 0");
    // The files share no text frame with the same value but for none: the ID3v1-only file has none.
    EXPECT_EQ(run.output().at(4).trimmed(), QString());
    // FindTagID3v2 maps a tag back to its file. The test holds only when the script gets the same
    // object for Files[2] each time it is named.
    EXPECT_EQ(run.output().value(run.output().size() - 2), "same objects");
    EXPECT_EQ(run.output().last(), "changed");
    // The title written by the script reached the host tag.
    EXPECT_EQ(run.files().Item(2).TagID3v2().GetTitle(), "New");
}

// The name=value lists are live: a change through them is a change of the tag, recorded in its
// history; the history itself cannot be written.
TEST(TagBindingFiles, StringListsReachTheTag)
{
    TagRun run({"tinytag/cover_img.mp3"});
    REQUIRE_CORPUS(run);
    // run() fails because the last statement writes to the read-only history. Every line before it
    // has already taken effect.
    EXPECT_FALSE(run.run(QStringLiteral(R"(
var T: TTagID3v2;
begin
  T := Files[0].TagID3v2;
  T.StringTags.Values['TIT2'] := 'Via List';
  T.UserStringTags.Values['MOOD'] := 'calm';
  WriteLn(T.Title + '|' + T.UserStringTags.Values['MOOD'] + '|' + IntToStr(T.ChangeHistory.Count));
  T.ChangeHistory.Add('forged');
end.)")));
    // Two changes went through the lists, so the history holds 2 entries when printed.
    EXPECT_EQ(run.output().value(0), "Via List|calm|2") << run.error().toStdString();
    EXPECT_TRUE(run.error().contains("read-only")) << run.error().toStdString();
    const TTagID3v2 &tag = run.files().Item(0).TagID3v2();
    EXPECT_EQ(tag.GetTitle(), "Via List");
    EXPECT_EQ(tag.UserStringTags().value(u"MOOD"), "calm");
    EXPECT_TRUE(tag.Changed());
    EXPECT_FALSE(tag.ChangeHistory().contains("forged"));
}

// PictureData is a byte string: reading copies, writing replaces bytes and size together, and
// FindData compares contents.
TEST(TagBindingEntries, PictureAndUnknownDataAreByteStrings)
{
    TagRun run({"tinytag/cover_img.mp3"});
    REQUIRE_CORPUS(run);
    // The run fails at the last assignment, whose string holds a unit above 255. The lines before
    // it have already printed.
    EXPECT_FALSE(run.run(QStringLiteral(R"(
var P: TID3v2Picture; D: AnsiString; U: TID3v2UnknownData;
begin
  P := Files[0].TagID3v2.Pictures[0];
  D := P.PictureData;
  WriteLn(IntToStr(Length(D)) + '=' + IntToStr(P.PictureDataSize) + ' ' + IntToStr(Ord(D[1])) + ',' + IntToStr(Ord(D[2])));
  D[1] := 'x';
  if P.PictureData[1] <> 'x' then WriteLn('copied');
  P.PictureData := #0#1#2#255;
  WriteLn(IntToStr(P.PictureDataSize));
  U := Files[0].TagID3v2.UnknownData.Add;
  U.Data := 'abc'#0'def';
  if Files[0].TagID3v2.UnknownData.FindData('abc'#0'def') = U then WriteLn('found');
  if Files[0].TagID3v2.UnknownData.FindData('abc') = nil then WriteLn('not found');
  P.PictureData := 'a' + #$263A;
end.)")));
    EXPECT_EQ(run.output().value(0), "146676=146676 255,216") << run.error().toStdString();
    // D is a copy: changing its first byte leaves the picture as it was.
    EXPECT_EQ(run.output().value(1), "copied");
    EXPECT_EQ(run.output().value(2), "4");
    EXPECT_EQ(run.output().value(3), "found");
    // FindData compares the whole contents, including the embedded #0, so the shorter 'abc'
    // matches nothing.
    EXPECT_EQ(run.output().value(4), "not found");
    EXPECT_TRUE(run.error().contains("#0 to #255")) << run.error().toStdString();
    const TID3v2Picture &picture = run.files().Item(0).TagID3v2().Pictures().Items(0);
    // The rejected write left in place the four bytes set before it.
    EXPECT_EQ(picture.PictureData(), QByteArray("\x00\x01\x02\xff", 4));
    EXPECT_EQ(picture.PictureDataSize(), 4u);
}

// Nil where an object is wanted, and an object of another class in a collection.
TEST(TagBindingErrors, NilArgumentsAndWrongItemClasses)
{
    TagRun run({"mutagen/silence-44-s.mp3", "tinytag/cover_img.mp3"});
    REQUIRE_CORPUS(run);
    // One TagRun serves every case. Each body is a single statement that must fail while running.
    const struct
    {
        const char *body;
        const char *error;
    } cases[] = {
        {"Files.FindTagID3v2(nil)", "Null Pointer Exception"},
        {"Files.Items[0] := nil", "Null Pointer Exception"},
        {"Files[0].TagID3v2.BaseCopyFrom(nil)", "Null Pointer Exception"},
        {"Files.GetID3v1FieldValues(qdfArtist, nil, False)", "Null Pointer Exception"},
        {"Files[0].TagID3v2.ToDebugLines(nil)", "Null Pointer Exception"},
        {"Files[0].TagID3v2.Pictures[0] := TID3v2Picture(Files[0].TagID3v2.Comments.Add)", "Cannot cast"},
        {"Files.Items[0] := TTaggedFile(Files[1].TagID3v2)", "Cannot cast"},
        {"Files.FindTagID3v1(TTagID3v1(TObject(Files[0].TagID3v2)))", "Cannot cast"},
        {"Files.Items[5].Filename := 'x'", "out of bounds"},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(run.run(QStringLiteral("begin %1; end.").arg(QLatin1StringView(c.body)))) << c.body;
        // The prefix keeps compile errors from passing: the failure must come from running the
        // script.
        EXPECT_TRUE(run.error().startsWith("[Runtime Error]") && run.error().contains(QLatin1StringView(c.error)))
            << c.body << ": " << run.error().toStdString();
    }
}

// A script's reference to a file, tag or entry that went away is a run-time error, never a use of
// freed memory (the sanitizer run checks the latter).
TEST(TagBindingLifetime, ReferencesToFreedObjectsRaise)
{
    const struct
    {
        const char *script;
    } cases[] = {
        {"var F: TTaggedFile; begin F := Files[0]; Files.Clear; WriteLn(F.Filename); end."},
        {"var T: TTagID3v2; begin T := Files[1].TagID3v2; Files.Delete(1); T.Title := 'x'; end."},
        {"var P: TID3v2Picture; begin P := Files[0].TagID3v2.Pictures[0]; Files[0].TagID3v2.Pictures.Clear; "
         "WriteLn(P.MimeType); end."},
        {"var L: TStringList; begin L := Files[0].TagID3v2.StringTags; Files.LoadFromPath(Files.BasePath); "
         "WriteLn(L.Text); end."},
        {"var M: TTaggedFileList; F: TTaggedFile; begin M := TTaggedFileList.Create; "
         "M.LoadFromPath(Files.BasePath); F := M[0]; M.Free; WriteLn(F.Filename); end."},
        {"var C: TID3v2Text; begin C := Files[1].TagID3v2.Comments.Add; Files[1].LoadFromFile(Files[1].Filename); "
         "C.Text := 'x'; end."},
    };
    // Each case gets fresh files, because every script clears, deletes or reloads what it used.
    // REQUIRE_CORPUS here skips the whole test, not one case.
    for (const auto &c : cases) {
        TagRun run({"mutagen/silence-44-s.mp3", "tinytag/cover_img.mp3"});
        REQUIRE_CORPUS(run);
        // Each script keeps a reference, makes the host drop the object (through Clear, Delete,
        // Pictures.Clear, a reload, or Free of the script's own list) and then uses the reference.
        EXPECT_FALSE(run.run(QLatin1StringView(c.script))) << c.script;
        EXPECT_TRUE(run.error().contains("Null Pointer Exception")) << c.script << ": " << run.error().toStdString();
        // The use raises before any WriteLn can print.
        EXPECT_TRUE(run.output().isEmpty()) << c.script;
    }
}

// A list a script makes has no database folder: nothing is seeded, read or saved.
TEST(TagBindingFiles, ScriptListsHaveNoDatabases)
{
    TagRun run({"mutagen/silence-44-s.mp3"});
    REQUIRE_CORPUS(run);
    // A list created by a script starts with no database path and empty artist lists. Setting a
    // path and saving must still write nothing, and loading files must not replace the artist list
    // it holds.
    ASSERT_TRUE(run.run(QStringLiteral(R"(
var M: TTaggedFileList;
begin
  M := TTaggedFileList.Create;
  try
    WriteLn('[' + M.TagCompleteInfoPath + '] ' + IntToStr(M.AutoCorrectArtistGenreList.Count) + ' '
      + IntToStr(M.AutoAddBandURLList.Count));
    M.AutoCorrectArtistGenreList.Add('piman=Ambient');
    M.TagCompleteInfoPath := Files.BasePath;
    M.SaveArtistGenreList;
    M.SaveArtistURLList;
    M.LoadFromPath(Files.BasePath);
    M.AutoCorrectArtistGenres := True;
    WriteLn(M.AutoCorrectArtistGenreList.Text);
  finally
    M.Free;
  end;
end.)")))
        << run.error().toStdString();
    // The empty path prints as [] and both lists print a count of 0.
    EXPECT_EQ(run.output().value(0), "[] 0 0");
    EXPECT_EQ(run.output().value(1).trimmed(), "piman=Ambient");
    // No .txt database was written into the folder holding the files.
    EXPECT_EQ(QDir(run.folder()).entryList({"*.txt"}, QDir::Files), QStringList());
}

// Stopping a script while it saves (Ctrl+C during the first file): that file is written whole, the
// next keeps its change in memory, and the run ends with the interrupt.
TEST(TagBindingInterrupt, SaveStopsBetweenFiles)
{
    TagRun run({"mutagen/silence-44-s.mp3", "tinytag/cover_img.mp3"});
    REQUIRE_CORPUS(run);
    // Sets the interrupt flag when the save reports file 0, so the stop is noticed only after that
    // file is done.
    QObject::connect(
        run.files().Events(), &TTaggedFileListEvents::SaveProgress, [&run](int current, int, const QString &) {
            if (current == 0)
                run.interrupt().store(true);
        });
    // cover_img.mp3 comes first.
    EXPECT_FALSE(run.run(QStringLiteral("begin Files[0].TagID3v2.Title := 'A'; Files[1].TagID3v2.Title := 'B'; "
                                        "Files.SaveChanges; WriteLn('after'); end.")));
    EXPECT_TRUE(run.error().contains("interrupted")) << run.error().toStdString();
    EXPECT_TRUE(run.output().isEmpty());
    // Reads both files back from disk with mutagen, which works apart from the tag library.
    const auto fields = mutagenFields({run.files().Item(0).Filename(), run.files().Item(1).Filename()});
    ASSERT_EQ(fields.size(), 2);
    // The first file was written whole, while the second keeps its old title on disk.
    EXPECT_EQ(fields.value("cover_img.mp3")["v2"].toObject()["text"].toObject()["TIT2"].toString(), "A");
    EXPECT_EQ(fields.value("silence-44-s.mp3")["v2"].toObject()["text"].toObject()["TIT2"].toString(), "Silence");
    // The second file's change is still pending in memory.
    EXPECT_TRUE(run.files().Item(1).TagOrFileChanged());
    // The interrupted save left no temporary file behind.
    EXPECT_TRUE(TestSupport::temporaryLeftovers(run.folder()).isEmpty());
}

// Ctrl+C during a load the script started: the load stops, the script ends there.
TEST(TagBindingInterrupt, LoadStops)
{
    TagRun run({"mutagen/silence-44-s.mp3", "tinytag/cover_img.mp3", "mutagen/vbri.mp3"});
    REQUIRE_CORPUS(run);
    QObject::connect(
        run.files().Events(), &TTaggedFileListEvents::LoadProgress, [&run](int current, int, const QString &) {
            // Interrupting when the load reports file 1 ends it with fewer than the three files in
            // the folder.
            if (current == 1)
                run.interrupt().store(true);
        });
    // WriteLn('after') never runs, because the interrupt ends the script.
    EXPECT_FALSE(run.run(QStringLiteral("begin Files.LoadFromPath(Files.BasePath); WriteLn('after'); end.")));
    EXPECT_TRUE(run.error().contains("interrupted")) << run.error().toStdString();
    EXPECT_TRUE(run.output().isEmpty());
    EXPECT_LT(run.files().Count(), 3);
}

// The pictures every file holds, copied into a list the script made (and frees).
TEST(TagBindingEntries, CommonPicturesIntoAScriptList)
{
    // The picture list is created with the first file's tag as its owner and freed by the script.
    // GetID3v2Pictures2 fills it with the pictures that every file holds.
    const QString script = QStringLiteral(R"(
var L: TID3v2PictureList;
begin
  L := TID3v2PictureList.Create(Files[0].TagID3v2);
  try
    Files.GetID3v2Pictures2(qdcImages, L, 0, False);
    WriteLn(IntToStr(L.Count));
    if L.Count > 0 then WriteLn(L[0].MimeType + ' ' + IntToStr(L[0].PictureDataSize) + ' ' + IntToStr(L[0].PictureType));
  finally
    L.Free;
  end;
end.)");
    TagRun one({"tinytag/cover_img.mp3"});
    REQUIRE_CORPUS(one);
    ASSERT_TRUE(one.run(script)) << one.error().toStdString();
    // With one file, the list holds its single picture: a JPEG of 146676 bytes with picture type
    // 3.
    EXPECT_EQ(one.output(), QStringList({"1", "image/jpeg 146676 3"}));
    // Copying the pictures out leaves the source tag unchanged.
    EXPECT_FALSE(one.files().Item(0).TagID3v2().Changed());

    TagRun two({"tinytag/cover_img.mp3", "tinytag/id3_image_jfif.mp3"});
    ASSERT_TRUE(two.run(script)) << two.error().toStdString();
    // The two files share no picture, so only the count 0 prints and the second WriteLn is
    // skipped. The first run has already required the corpus.
    EXPECT_EQ(two.output(), QStringList({"0"}));
}
