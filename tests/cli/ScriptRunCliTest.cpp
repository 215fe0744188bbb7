// `orlenta-cli script run` with a folder: scripts a user would write, run over copies of corpus
// files and checked on disk with mutagen.
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using TestSupport::runCli;

// Each test gets its own temporary directory. Corpus files are copied into its music subfolder,
// and each call to script writes a numbered script file next to that subfolder, not inside the
// folder being processed.
class ScriptRun : public ::testing::Test
{
protected:
    // Copies the corpus files into the folder the scripts work on.
    bool prepare(const QStringList &corpusFiles)
    {
        // corpusDir may return nothing; prepare then returns false and PREPARE skips the test
        // instead of failing it.
        const auto corpus = TestSupport::corpusDir();
        if (!corpus || !m_dir.isValid())
            return false;
        QDir().mkpath(folder());
        for (const QString &name : corpusFiles) {
            // Only the file name is kept, so files from different corpus subfolders end up flat in
            // one folder; two with the same name would make the second copy fail.
            const QString target = QDir(folder()).filePath(QFileInfo(name).fileName());
            // A copy keeps the corpus file's permissions; setting owner read and write lets the
            // scripts save into it.
            if (!QFile::copy(QDir(*corpus).filePath(name), target)
                || !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner))
                return false;
        }
        return true;
    }
    QString folder() const { return m_dir.filePath(QStringLiteral("music")); }

    // The default options are --save, and passing {} runs without it. The counter yields
    // script1.trpas, script2.trpas and so on, so a second script in one test does not overwrite
    // the first.
    TestSupport::CliRun script(const QString &source, const QStringList &options = {QStringLiteral("--save")})
    {
        const QString path = m_dir.filePath(QStringLiteral("script%1.trpas").arg(++m_scripts));
        TestSupport::writeFile(path, source.toUtf8());
        return runCli(
            QStringList {QStringLiteral("script"), QStringLiteral("run"), path, QStringLiteral("--folder"), folder()}
            + options);
    }

    // What mutagen reads of the folder's file `name` (see tests/scripting/id3_fields.py).
    QJsonObject fields(const QString &name) const
    {
        // Runs the helper with the system python3 and waits up to 60 s. If it fails or prints no
        // JSON, the result is an empty object and frame returns an empty string.
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(SCRIPT_TEST_DIR "/id3_fields.py"), QDir(folder()).filePath(name)});
        python.waitForFinished(60000);
        return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }
    QString frame(const QString &name, const char *id) const
    {
        // Reads v2.text.<id>, so a missing tag or frame gives an empty string.
        return fields(name)["v2"].toObject()["text"].toObject()[QLatin1StringView(id)].toString();
    }

private:
    QTemporaryDir m_dir;
    int m_scripts = 0;
};

// PREPARE is a macro because GTEST_SKIP returns from the test body and has to expand there, not
// inside prepare.
#define PREPARE(...)                                                                                                   \
    if (!prepare(__VA_ARGS__))                                                                                         \
    GTEST_SKIP() << "the shared corpus is not there"

// Upper-cases the first character and every character after a space; start is recomputed after
// each character. Files without an ID3v2 tag are skipped, so no tag is created. For example, "Foo
// title" becomes "Foo Title".
const QString Capitalise = QStringLiteral(R"(
// Every word of every title begins with a capital letter.
var i, k: Integer; T: TTagID3v2; s, u: string; start: Boolean;
begin
  for i := 0 to Files.Count - 1 do begin
    T := Files[i].TagID3v2;
    if not T.TagExists then Continue;
    s := T.Title;
    start := True;
    for k := 1 to Length(s) do begin
      if start then begin
        u := UpperCase(s[k]);
        s[k] := u[1];
      end;
      start := s[k] = ' ';
    end;
    if s <> T.Title then T.Title := s;
  end;
end.)");

} // namespace

TEST_F(ScriptRun, CapitaliseEveryTitleWithSave)
{
    PREPARE({"lofty-rs/rev_frame_sync_search.mp3", "tinytag/cover_img.mp3", "mutagen/silence-44-s-v1.mp3"});
    const auto run = script(Capitalise);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // Only rev_frame_sync_search's title changes; cover_img's title already fits the pattern.
    EXPECT_TRUE(run.out.contains("1 of 3 files changed.")) << run.out.toStdString();
    EXPECT_EQ(frame("rev_frame_sync_search.mp3", "TIT2"), "Foo Title");
    EXPECT_EQ(frame("cover_img.mp3", "TIT2"), "A Brain In A Bottle");
    // A file without an ID3v2 tag gets none.
    EXPECT_TRUE(fields("silence-44-s-v1.mp3")["v2"].isNull());
}

// Without --save and without SaveChanges nothing is written: the changes are printed.
TEST_F(ScriptRun, WithoutSaveOnlyPrintsTheChanges)
{
    PREPARE({"lofty-rs/rev_frame_sync_search.mp3"});
    const QByteArray before = TestSupport::readFile(QDir(folder()).filePath("rev_frame_sync_search.mp3"));
    // Passing {} drops --save, so the changes are only reported.
    const auto run = script(Capitalise, {});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("TIT2")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Foo Title")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Nothing more was written")) << run.out.toStdString();
    // Comparing the whole file's bytes shows that nothing at all was written.
    EXPECT_EQ(TestSupport::readFile(QDir(folder()).filePath("rev_frame_sync_search.mp3")), before);
}

// The script saves by itself: no --save needed.
TEST_F(ScriptRun, NumberTracksByFileNameOrder)
{
    // The files are not listed in name order; SortFilename sorts them, so cover_img gets 1 and
    // vbri gets 3.
    PREPARE({"tinytag/cover_img.mp3", "lofty-rs/rev_frame_sync_search.mp3", "mutagen/vbri.mp3"});
    const auto run = script(QStringLiteral(R"(
var i: Integer;
begin
  Files.SortFilename;
  for i := 0 to Files.Count - 1 do begin
    Files[i].TagID3v2.TrackNo := i + 1;
    Files[i].TagID3v2.TrackCount := Files.Count;
  end;
  SaveChanges;
  ShowMessage(IntToStr(SongCount) + ' files numbered');
end.)"),
        {});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("3 files numbered\n")) << run.out.toStdString();
    EXPECT_EQ(frame("cover_img.mp3", "TRCK"), "1/3");
    EXPECT_EQ(frame("rev_frame_sync_search.mp3", "TRCK"), "2/3");
    EXPECT_EQ(frame("vbri.mp3", "TRCK"), "3/3");
}

TEST_F(ScriptRun, MoveFeaturedArtistFromTitleToArtist)
{
    PREPARE({"lofty-rs/rev_frame_sync_search.mp3", "tinytag/cover_img.mp3"});
    // This first run writes a title containing " feat. " with the default --save, so the second
    // script reads it back from disk.
    ASSERT_EQ(script(QStringLiteral("begin Files.FindFilenameOnly('rev_frame_sync_search.mp3').TagID3v2.Title := "
                                    "'Walking feat. The Guest'; end."))
                  .status,
        0);
    // p + 7 skips the seven characters of " feat. ". In "Walking feat. The Guest", p is 8, so the
    // artist is copied from position 15 ("The Guest") and the title keeps positions 1 to 7
    // ("Walking"). LowerCase is used only to find the match.
    const auto run = script(QStringLiteral(R"(
var i, p: Integer; T: TTagID3v2; s: string;
begin
  for i := 0 to Files.Count - 1 do begin
    T := Files[i].TagID3v2;
    s := T.Title;
    p := Pos(' feat. ', LowerCase(s));
    if p = 0 then Continue;
    if T.Artist = '' then
      T.Artist := Trim(Copy(s, p + 7, Length(s)))
    else
      T.Artist := T.Artist + ' feat. ' + Trim(Copy(s, p + 7, Length(s)));
    T.Title := Trim(Copy(s, 1, p - 1));
  end;
end.)"));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(frame("rev_frame_sync_search.mp3", "TIT2"), "Walking");
    EXPECT_EQ(frame("rev_frame_sync_search.mp3", "TPE1"), "The Guest");
    // cover_img's title has no " feat. ", so its artist is left unchanged.
    EXPECT_EQ(frame("cover_img.mp3", "TPE1"), "Thom Yorke");
}

TEST_F(ScriptRun, CopyID3v1IntoAMissingID3v2Tag)
{
    PREPARE({"mutagen/silence-44-s-v1.mp3", "tinytag/cover_img.mp3"});
    // Only files with an ID3v1 tag and no ID3v2 tag get the copy; cover_img already has ID3v2, so
    // only the silence file is reported.
    const auto run = script(QStringLiteral(R"(
var i: Integer; F: TTaggedFile;
begin
  for i := 0 to Files.Count - 1 do begin
    F := Files[i];
    if F.TagID3v1.TagExists and not F.TagID3v2.TagExists then begin
      F.TagID3v2.BaseCopyFrom(F.TagID3v1);
      ShowMessage('copied into ' + F.FilenameOnly);
    end;
  end;
end.)"));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("copied into silence-44-s-v1.mp3\n")) << run.out.toStdString();
    const QJsonObject file = fields("silence-44-s-v1.mp3");
    const QJsonObject text = file["v2"].toObject()["text"].toObject();
    EXPECT_EQ(text["TIT2"].toString(), "Silence");
    EXPECT_EQ(text["TPE1"].toString(), "piman");
    EXPECT_EQ(text["TALB"].toString(), "Quod Libet Test Data");
    EXPECT_EQ(text["TRCK"].toString(), "2");
    // The ID3v1 record stays as it was.
    EXPECT_EQ(file["v1"].toObject()["title"].toString(), "Silence");
    EXPECT_EQ(file["v1"].toObject()["genre"].toInt(), 50);
}

TEST_F(ScriptRun, ListFilesWithoutACover)
{
    PREPARE({"tinytag/cover_img.mp3", "mutagen/vbri.mp3", "mutagen/silence-44-s-v1.mp3"});
    const QByteArray before = TestSupport::readFile(QDir(folder()).filePath("cover_img.mp3"));
    const auto run = script(QStringLiteral(R"(
var i: Integer;
begin
  for i := 0 to Files.Count - 1 do
    if Files[i].TagID3v2.Pictures.FindPictureType(3) = nil then
      ShowMessage(Files[i].FilenameOnly);
end.)"));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // cover_img is not listed, and even with --save no file counts as changed.
    EXPECT_TRUE(run.out.startsWith("silence-44-s-v1.mp3\nvbri.mp3\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("0 of 3 files changed.")) << run.out.toStdString();
    EXPECT_EQ(TestSupport::readFile(QDir(folder()).filePath("cover_img.mp3")), before);
}

TEST_F(ScriptRun, SetTheGenreOfAnArtistFromATable)
{
    PREPARE({"tinytag/cover_img.mp3", "mutagen/vbri.mp3", "lofty-rs/rev_frame_sync_search.mp3"});
    // Values returns the part after '=' for a given name. An artist missing from the table gives
    // '', and the genre is left alone, which is why rev_frame_sync_search's TCON stays empty.
    const auto run = script(QStringLiteral(R"(
var Table: TStringList; i: Integer; g: string;
begin
  Table := TStringList.Create;
  try
    Table.Add('Basshunter=Dance');
    Table.Add('Thom Yorke=Trip-Hop');
    for i := 0 to Files.Count - 1 do begin
      g := Table.Values[Files[i].TagID3v2.Artist];
      if g <> '' then Files[i].TagID3v2.GenreString := g;
    end;
  finally
    Table.Free;
  end;
end.)"));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(frame("vbri.mp3", "TCON"), "Dance");
    EXPECT_EQ(frame("cover_img.mp3", "TCON"), "Trip-Hop");
    EXPECT_EQ(frame("rev_frame_sync_search.mp3", "TCON"), "");
}

// A run-time error ends the script: what it saved stays, nothing else is written, even with
// --save, and the error names its place.
TEST_F(ScriptRun, RuntimeErrorWritesNothingMore)
{
    PREPARE({"tinytag/cover_img.mp3", "lofty-rs/rev_frame_sync_search.mp3"});
    const auto run = script(QStringLiteral("begin\n"
                                           "  Files[0].TagID3v2.Title := 'Saved';\n"
                                           "  Files[0].SaveChanges;\n"
                                           "  Files[1].TagID3v2.Title := 'Not saved';\n"
                                           "  Files[7].TagID3v2.Title := 'x';\n"
                                           "end."));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("[Runtime Error] (5:")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("List index out of bounds (7)")) << run.err.toStdString();
    EXPECT_EQ(frame("cover_img.mp3", "TIT2"), "Saved");
    // Files[1]'s change was not saved by the script, and --save is not applied after the error, so
    // its title keeps the corpus value.
    EXPECT_EQ(frame("rev_frame_sync_search.mp3", "TIT2"), "Foo title");
    // No temporary file from a save may remain in the folder.
    EXPECT_TRUE(TestSupport::temporaryLeftovers(folder()).isEmpty());
}

// Beyond the ID3 tags: a file's Vorbis comments and WAV INFO entries, through the common
// properties and their name=value lists.
TEST_F(ScriptRun, VorbisAndWaveTags)
{
    PREPARE({"taglib/silence-44-s.flac", "taglib/uint8we.wav"});
    const auto run = script(QStringLiteral(R"(
var i: Integer; F: TTaggedFile;
begin
  for i := 0 to Files.Count - 1 do begin
    F := Files[i];
    if F.TagVorbis.TagExists then begin
      ShowMessage(F.TagVorbis.StringTags.Values['ALBUM']);
      F.TagVorbis.StringTags.Values['TITLE'] := 'Vorbis Title';
      F.TagVorbis.Artist := 'Someone';
    end;
    if F.TagWave.TagExists then begin
      F.TagWave.Title := 'Wave Title';
      F.TagWave.StringTags.Values['ICMT'] := 'note';
    end;
  end;
end.)"));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("Quod Libet Test Data\n")) << run.out.toStdString();
    // Runs a tag-dump helper and parses only the first line of its output as JSON.
    auto dump = [this](const char *script, const QString &name) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ORLENTA_SOURCE_DIR "/tests/tags/") + QLatin1StringView(script),
                QDir(folder()).filePath(name)});
        python.waitForFinished(60000);
        return QJsonDocument::fromJson(python.readAllStandardOutput().split('\n').value(0)).object();
    };
    // Turns each [name, value] pair into NAME=value with the name upper-cased, so the checks do
    // not depend on the case stored in the file.
    auto pairs = [](const QJsonValue &list) {
        QStringList lines;
        for (const QJsonValue &pair : list.toArray())
            lines << pair.toArray().at(0).toString().toUpper() + u'=' + pair.toArray().at(1).toString();
        return lines;
    };
    const QStringList comments = pairs(dump("vorbis/mutagen_vorbis.py", "silence-44-s.flac")["comments"]);
    EXPECT_TRUE(comments.contains("TITLE=Vorbis Title")) << comments.join(u'|').toStdString();
    EXPECT_TRUE(comments.contains("ARTIST=Someone")) << comments.join(u'|').toStdString();
    const QStringList info = pairs(dump("wav/riff_info_dump.py", "uint8we.wav")["info"]);
    EXPECT_TRUE(info.contains("INAM=Wave Title")) << info.join(u'|').toStdString();
    EXPECT_TRUE(info.contains("ICMT=note")) << info.join(u'|').toStdString();
}

// Ctrl+C stops the script; with --save nothing it changed is written.
TEST_F(ScriptRun, InterruptWritesNothing)
{
    PREPARE({"tinytag/cover_img.mp3"});
    const QByteArray before = TestSupport::readFile(QDir(folder()).filePath("cover_img.mp3"));
    // The script is placed in the parent of the music folder, so it is not one of the files
    // processed.
    const QString path = QDir(folder()).filePath("../loop.trpas");
    TestSupport::writeFile(
        path, "begin Files[0].TagID3v2.Title := 'Never'; ShowMessage('ready'); while True do ; end.");
    QProcess cli;
    cli.start(TestSupport::cliPath(), {"script", "run", path, "--folder", folder(), "--save"});
    // Waiting for "ready" makes sure SIGINT is sent only after the change has been made.
    ASSERT_TRUE(cli.waitForReadyRead(60000));
    EXPECT_EQ(cli.readLine(), "ready\n");
    ::kill(pid_t(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(cli.readAllStandardError()).contains("Script interrupted"));
    // The file's bytes are unchanged: an interrupted run writes nothing, even with --save.
    EXPECT_EQ(TestSupport::readFile(QDir(folder()).filePath("cover_img.mp3")), before);
}

TEST(ScriptRunOptions, BadCommandLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.trpas");
    TestSupport::writeFile(path, "begin ShowMessage(IntToStr(SongCount)); end.");
    // Without a folder Files is an empty list.
    const auto bare = runCli({"script", "run", path});
    EXPECT_EQ(bare.status, 0) << bare.err.toStdString();
    EXPECT_EQ(bare.out, "0\n");
    // Command-line errors give status 2, including a missing --folder value or a folder that does
    // not exist; a script file that does not exist gives 1.
    const struct
    {
        QStringList arguments;
        int status;
    } cases[] = {
        {{"script", "run"}, 2},
        {{"script", "run", path, "--folder"}, 2},
        {{"script", "run", path, "--folder", dir.filePath("missing")}, 2},
        {{"script", "run", path, "--bogus"}, 2},
        {{"script", "run", path, "-r"}, 2},
        {{"script", "run", dir.filePath("missing.trpas")}, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runCli(c.arguments).status, c.status) << c.arguments.join(' ').toStdString();
}
