#include "ID3v2Builder.h"
#include "MutagenOracle.h"
// Frame content through a save, read back by mutagen: user frame descriptions, white space, and
// the year in ID3v2.3 and ID3v2.4 tags.
#include "common/TestSupport.h"
#include "tags/id3v2/TagID3v2.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace ID3v2Builder;

namespace {

const QByteArray Audio = mpegFrame() + mpegFrame(0xFB, 0x90, 0x44, "audio");

// Text in the encoding other programs use for the version: UTF-16 with a mark for ID3v2.3, UTF-8
// for ID3v2.4.
QByteArray encoded(const QString &text, quint8 major)
{
    if (major == 4)
        return text.toUtf8();
    QByteArray out = bytes({0xFF, 0xFE});
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}
QByteArray terminator(quint8 major)
{
    return QByteArray(major == 4 ? 1 : 2, '\0');
}
QByteArray encodingByte(quint8 major)
{
    return QByteArray(1, major == 4 ? '\x03' : '\x01');
}

// What mutagen reads from each file: every frame, see mutagen_dump.py.
QList<QJsonArray> mutagenFrames(const QStringList &files)
{
    const MutagenOracle::Dump dump = MutagenOracle::Run(files);
    QList<QJsonArray> frames;
    if (!dump.available || dump.status != 0) {
        ADD_FAILURE() << "mutagen did not run: " << dump.errors.toStdString();
        return frames;
    }
    for (const QJsonObject &entry : dump.entries)
        frames.append(entry.value("id3").toObject().value("frames").toArray());
    return frames;
}

QJsonArray without(QJsonArray frames, const QString &id)
{
    for (qsizetype i = frames.size() - 1; i >= 0; --i)
        if (frames[i][QStringLiteral("id")].toString() == id)
            frames.removeAt(i);
    return frames;
}

// The date frames mutagen reads, as "ID=text" in identifier order.
QStringList dateFrames(const QJsonArray &frames)
{
    QStringList found;
    for (const QJsonValue &frame : frames) {
        const QString id = frame[QStringLiteral("id")].toString();
        if (id == u"TYER" || id == u"TDAT" || id == u"TIME" || id == u"TDRC")
            found.append(id + u'=' + frame[QStringLiteral("text")].toArray().at(0).toString());
    }
    return found;
}

std::string show(const QJsonArray &frames)
{
    return QJsonDocument(frames).toJson(QJsonDocument::Indented).toStdString();
}

bool mutagenMissing()
{
    return !MutagenOracle::Run({}).available;
}

class TagID3v2Content : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (mutagenMissing())
            GTEST_SKIP() << "python3-mutagen is not installed";
    }
    QString put(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        TestSupport::writeFile(path, bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

// A file as other programs write it, saved after a change of its title only: every other frame
// reads the same, descriptions with "=", white space at either end and empty frames included.
TEST_F(TagID3v2Content, UnrelatedSaveKeepsDescriptionsAndWhiteSpace)
{
    const QString lyrics = QStringLiteral("first line\nlast line\n");
    const QString normalisation = QStringLiteral(" 0000036C 000003E6 00000BC1");
    const QByteArray feed = QByteArray("\0http://feed.example/podcast.xml\0", 33);
    for (quint8 major : {3, 4}) {
        const QByteArray e = encodingByte(major);
        const QByteArray z = terminator(major);
        const QByteArray frames = frame("TIT2", e + encoded("Old", major), major)
            + frame("TIT3", e + encoded("  padded  ", major), major)
            + frame("TXXX", e + encoded("key=part", major) + z + encoded("value", major), major)
            + frame("TXXX", e + encoded("=", major) + z + encoded("a=b", major), major)
            + frame("WXXX", e + encoded("lnk=1", major) + z + "http://example.com/?a=1", major)
            + frame("WFED", feed, major)
            + frame("COMM", e + "eng" + encoded("iTunNORM", major) + z + encoded(normalisation, major), major)
            + frame("USLT", e + "eng" + z + encoded(lyrics, major), major)
            // Empty frames: no text at all (mutagen skips them), and one empty text.
            + frame("TKEY", e, major) + frame("TSSE", {}, major) + frame("TXXX", {}, major)
            + frame("TOPE", e + z, major);
        const QString original = put(QStringLiteral("original-%1.mp3").arg(major), tag(major, frames) + Audio);
        const QString copy = put(QStringLiteral("copy-%1.mp3").arg(major), tag(major, frames) + Audio);

        TTagID3v2 tag;
        ASSERT_TRUE(tag.LoadFromFile(copy));
        EXPECT_EQ(tag.UserStringTags(), (ID3v2UserFrameList {{"key=part", "value"}, {"=", "a=b"}, {"", "", true}}));
        EXPECT_EQ(tag.UserURLTags(), (ID3v2UserFrameList {{"lnk=1", "http://example.com/?a=1"}}));
        EXPECT_EQ(tag.UserStringTags().value(u"KEY=PART"), u"value");
        EXPECT_EQ(tag.GetTitle(), u"Old");
        tag.SetTitle(QStringLiteral("New"));
        ASSERT_TRUE(tag.SaveToFile(copy)) << tag.LastError().toStdString();

        // The feed frame is not a URL frame in its layout: its bytes come back as they were.
        const QByteArray saved = TestSupport::readFile(copy);
        EXPECT_TRUE(saved.contains(frame("WFED", feed.chopped(1), major))) << "ID3v2." << int(major);

        const QList<QJsonArray> read = mutagenFrames({original, copy});
        ASSERT_EQ(read.size(), 2);
        EXPECT_EQ(without(read[1], "TIT2"), without(read[0], "TIT2")) << "ID3v2." << int(major) << " before:\n"
                                                                      << show(read[0]) << "after:\n"
                                                                      << show(read[1]);
        EXPECT_TRUE(read[1].contains(QJsonObject {{"id", "TIT2"}, {"text", QJsonArray {"New"}}})) << show(read[1]);
    }
}

// What `dump --json` shows of user frames: the true description and value of each.
TEST_F(TagID3v2Content, DumpShowsUserFramesAsDescriptionAndValue)
{
    const QByteArray frames = frame("TXXX", QByteArray("\0key=part\0value", 15))
        + frame("WXXX", QByteArray("\0lnk=1\0http://example.com/", 26));
    const QString path = put(QStringLiteral("song.mp3"), tag(3, frames) + Audio);
    const TestSupport::CliRun run = TestSupport::runCli({"dump", "--json", path});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject id3v2 = QJsonDocument::fromJson(run.out.toUtf8()).object().value("id3v2").toObject();
    EXPECT_EQ(id3v2.value("userStringTags").toArray(), (QJsonArray {QJsonArray {"key=part", "value"}}));
    EXPECT_EQ(id3v2.value("userUrlTags").toArray(), (QJsonArray {QJsonArray {"lnk=1", "http://example.com/"}}));

    // A save through the command line keeps them too.
    ASSERT_EQ(TestSupport::runCli({"set", "--tag", "id3v2", path, "title=x", "TXXX:mood=calm"}).status, 0);
    const QList<QJsonArray> read = mutagenFrames({path});
    ASSERT_EQ(read.size(), 1);
    EXPECT_TRUE(read[0].contains(QJsonObject {{"id", "TXXX"}, {"desc", "key=part"}, {"text", QJsonArray {"value"}}}))
        << show(read[0]);
    EXPECT_TRUE(read[0].contains(QJsonObject {{"id", "TXXX"}, {"desc", "mood"}, {"text", QJsonArray {"calm"}}}))
        << show(read[0]);
    EXPECT_TRUE(read[0].contains(QJsonObject {{"id", "WXXX"}, {"desc", "lnk=1"}, {"url", "http://example.com/"}}))
        << show(read[0]);
}

// The year through `orlenta-cli set`, as mutagen and Orlenta read it afterwards.
TEST_F(TagID3v2Content, YearFrameFollowsTheVersion)
{
    struct Case
    {
        const char *name;
        quint8 major; // 0: a file without a tag
        QList<std::pair<QByteArray, QString>> frames;
        QStringList arguments;
        QStringList dateFrames; // what mutagen reads afterwards
        int year; // what Orlenta reads afterwards
    } cases[] = {
        {"new ID3v2.4 tag", 0, {}, {"--version", "2.4", "year=2001"}, {"TDRC=2001"}, 2001},
        {"new tag, default version", 0, {}, {"year=2001"}, {"TDRC=2001"}, 2001},
        {"new ID3v2.3 tag", 0, {}, {"--version", "2.3", "year=2001"}, {"TYER=2001"}, 2001},
        {"ID3v2.3 year set", 3, {{"TYER", "1999"}}, {"year=2001"}, {"TYER=2001"}, 2001},
        {"ID3v2.4 read", 4, {{"TDRC", "2001-05-03"}}, {"title=x"}, {"TDRC=2001-05-03"}, 2001},
        {"ID3v2.4 same year keeps the date", 4, {{"TDRC", "2001-05-03"}}, {"year=2001", "title=x"}, {"TDRC=2001-05-03"},
            2001},
        {"ID3v2.4 other year", 4, {{"TDRC", "2001-05-03"}}, {"year=2002"}, {"TDRC=2002"}, 2002},
        {"ID3v2.4 tag with a stray TYER", 4, {{"TYER", "1999"}}, {"year=2002"}, {"TDRC=2002"}, 2002},
        {"ID3v2.4 year removed", 4, {{"TDRC", "2001-05-03"}}, {"year=", "title=x"}, {}, 0},
        {"ID3v2.3 to 2.4 moves the date", 3, {{"TYER", "1999"}, {"TDAT", "0503"}, {"TIME", "1020"}},
            {"--version", "2.4"}, {"TDRC=1999-03-05T10:20:00"}, 1999},
        {"ID3v2.3 to 2.4 with a new year", 3, {{"TYER", "1999"}}, {"--version", "2.4", "year=2001"}, {"TDRC=2001"},
            2001},
        {"ID3v2.3 to 2.4 leaves a date that is not one", 3, {{"TYER", "1999"}, {"TDAT", "5th"}}, {"--version", "2.4"},
            {"TDAT=5th", "TDRC=1999"}, 1999},
        {"ID3v2.4 to 2.3 splits the time stamp", 4, {{"TDRC", "2001-05-03T10:20:30"}}, {"--version", "2.3"},
            {"TDAT=0305", "TIME=1020", "TYER=2001"}, 2001},
        {"ID3v2.4 to 2.3 with the year only", 4, {{"TDRC", "2001"}}, {"--version", "2.3"}, {"TYER=2001"}, 2001},
        {"ID3v2.4 to 2.3 keeps a time stamp that is not one", 4, {{"TDRC", "spring 2001"}}, {"--version", "2.3"},
            {"TDRC=spring 2001"}, 0},
        // Time stamps as other writers lay them out: ID3v2.3 readers see their year and date.
        {"ID3v2.4 to 2.3 with a blank before the time", 4, {{"TDRC", "2001-05-06 07:08"}}, {"--version", "2.3"},
            {"TDAT=0605", "TIME=0708", "TYER=2001"}, 2001},
        {"ID3v2.4 to 2.3 with slashes", 4, {{"TDRC", "2001/5/06"}}, {"--version", "2.3"}, {"TDAT=0605", "TYER=2001"},
            2001},
        {"ID3v2.4 to 2.3 takes the year of a time stamp it cannot split", 4, {{"TDRC", "2001, spring"}},
            {"--version", "2.3"}, {"TDRC=2001, spring", "TYER=2001"}, 2001},
        // TDAT and TIME hold a day with its month and minutes with their hour, nothing less.
        {"ID3v2.4 to 2.3 keeps a month without its day", 4, {{"TDRC", "2001-05"}}, {"--version", "2.3"},
            {"TDRC=2001-05", "TYER=2001"}, 2001},
        {"ID3v2.4 to 2.3 keeps an hour without its minutes", 4, {{"TDRC", "2001-05-06T10"}}, {"--version", "2.3"},
            {"TDRC=2001-05-06T10", "TYER=2001"}, 2001},
    };
    QStringList paths;
    for (const Case &c : cases) {
        QByteArray frames;
        for (const auto &[id, text] : c.frames)
            frames += frame(id, encodingByte(c.major) + encoded(text, c.major), c.major);
        const QString path
            = put(QStringLiteral("%1.mp3").arg(paths.size()), c.major ? tag(c.major, frames) + Audio : Audio);
        paths.append(path);
        const TestSupport::CliRun set = TestSupport::runCli(QStringList {"set", "--tag", "id3v2", path} + c.arguments);
        ASSERT_EQ(set.status, 0) << c.name << ": " << set.err.toStdString();
        TTagID3v2 tag;
        ASSERT_TRUE(tag.LoadFromFile(path)) << c.name;
        EXPECT_EQ(tag.GetYear(), quint32(c.year)) << c.name;
    }
    const QList<QJsonArray> read = mutagenFrames(paths);
    ASSERT_EQ(read.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < read.size(); ++i)
        EXPECT_EQ(dateFrames(read[i]), cases[i].dateFrames) << cases[i].name;
}

// The missing-tag correction through `orlenta-cli autocorrect --save`: a tag it makes is written
// even when the other tag has none of the values it copies (year 0, no genre).
TEST_F(TagID3v2Content, MissingTagCorrectionWritesTheTagsItMakes)
{
    // An ID3v1 record of no values: year 0 is the digit 0, genre 255 is none.
    const QByteArray emptyRecord = "TAG" + QByteArray(90, '\0') + "0" + QByteArray(33, '\0') + '\xFF';
    const QByteArray onlyID3v2 = tag(3, frame("TENC", encodingByte(3) + encoded("Encoder", 3))) + Audio;
    const QByteArray onlyID3v1 = Audio + emptyRecord;
    const QString withID3v2 = put(QStringLiteral("a/only-id3v2.mp3"), onlyID3v2);
    const QString withID3v1 = put(QStringLiteral("b/only-id3v1.mp3"), onlyID3v1);
    const QString before = put(QStringLiteral("only-id3v2-before.mp3"), onlyID3v2);
    for (const QString &path : {withID3v2, withID3v1}) {
        const TestSupport::CliRun run
            = TestSupport::runCli({"autocorrect", QFileInfo(path).path(), "--only", "AutoAddMissingTag", "--save"});
        EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("1 of 1 files changed"))) << run.out.toStdString();
    }
    // A new ID3v1 record after everything that was there.
    EXPECT_EQ(TestSupport::readFile(withID3v2), onlyID3v2 + emptyRecord);
    // A new ID3v2 tag in front of everything that was there.
    TTagID3v2 made;
    ASSERT_TRUE(made.LoadFromFile(withID3v1));
    EXPECT_EQ(TestSupport::readFile(withID3v1).mid(10 + made.TagSize()), onlyID3v1);

    // mutagen reads the ID3v2 frames as before the record was added (it fills the date from the
    // record), and the new ID3v2 tag with nothing but the year of the empty record.
    const MutagenOracle::Dump dump = MutagenOracle::Run({before, withID3v2, withID3v1});
    ASSERT_EQ(dump.entries.size(), 3) << dump.errors.toStdString();
    const QJsonArray original = dump.entries[0].value("id3").toObject().value("frames").toArray();
    const QJsonArray withRecord = dump.entries[1].value("id3").toObject().value("frames").toArray();
    EXPECT_EQ(without(withRecord, "TDRC"), original) << show(withRecord);
    const QJsonObject newTag = dump.entries[2].value("id3").toObject();
    EXPECT_EQ(newTag.value("version").toArray().at(1).toInt(), made.MajorVersion());
    EXPECT_EQ(dateFrames(newTag.value("frames").toArray()), QStringList {"TYER=0"});
    EXPECT_EQ(without(newTag.value("frames").toArray(), "TYER"), QJsonArray())
        << show(newTag.value("frames").toArray());
}

} // namespace
