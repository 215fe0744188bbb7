#include "common/TestSupport.h"
#include "tags/file/AudioFixtures.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace AudioFixtures;

namespace {

using Result = TestSupport::CliRun;
using TestSupport::runCli;

class FolderCommandsTest : public ::testing::Test
{
protected:
    QString make(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        TestSupport::writeFile(path, bytes);
        return path;
    }

    QByteArray song(const QByteArray &artist, const QByteArray &album, const QByteArray &title)
    {
        return id3v23Tag({{"TPE1", artist}, {"TALB", album}, {"TIT2", title}}) + mpegFrames();
    }

    QTemporaryDir m_dir;
};

TEST_F(FolderCommandsTest, ListsTheWholeCorpus)
{
    const auto corpus = TestSupport::corpusDir();
    if (!corpus)
        GTEST_SKIP() << "the shared corpus is not there";
    int audioFiles = 0;
    QDirIterator it(*corpus, {"*.mp3", "*.ogg", "*.flac", "*.wav"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++audioFiles;
    }
    const Result result = runCli({"list", *corpus, "-r", "--json"});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    // Read on one thread, the corpus lists the same.
    const Result oneThread = runCli({"list", *corpus, "-r", "--json", "--threads", "1"});
    EXPECT_EQ(oneThread.out, result.out);
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), audioFiles);
    for (const QString &line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_TRUE(object.contains(QStringLiteral("preferred"))) << line.toStdString();
        EXPECT_FALSE(object.value(QStringLiteral("changed")).toBool()) << line.toStdString();
    }
}

TEST_F(FolderCommandsTest, RenamePreviewsThenMovesAndTidiesUp)
{
    make(QStringLiteral("in/a.mp3"), song("Band", "Record", "One"));
    make(QStringLiteral("in/b.mp3"), song("Band", "Record", "Two"));
    const QStringList arguments {"rename", m_dir.path(), "<A>\\<B>\\<T>", "-r"};

    Result preview = runCli(arguments);
    ASSERT_EQ(preview.status, 0) << preview.err.toStdString();
    EXPECT_TRUE(preview.out.contains(QStringLiteral("-> %1/Band/Record/One.mp3").arg(m_dir.path())))
        << preview.out.toStdString();
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("in/a.mp3"))));

    const Result saved = runCli(arguments + QStringList {"--save"});
    ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Band/Record/One.mp3"))));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Band/Record/Two.mp3"))));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("in"))));
}

TEST_F(FolderCommandsTest, FromNameFillsTagsAndSaves)
{
    const QString path = make(QStringLiteral("Artist - 07 - Song.mp3"), mpegFrames(6));
    const Result result = runCli({"fromname", m_dir.path(), "<A> - <K> - <T>", "--id3v2", "--save"});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    TTagID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(path));
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("Artist"));
    EXPECT_EQ(tag.GetTrackNo(), 7u);
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Song"));
}

TEST_F(FolderCommandsTest, SavingID3v1WarnsAboutCharactersTheCodePageCannotHold)
{
    const QString path = make(QStringLiteral("Snow \u2603 - Song.mp3"), mpegFrames(6));
    const Result result = runCli({"fromname", m_dir.path(), "<A> - <T>", "--id3v1", "--save"});
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    const QStringList warnings = result.err.split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral("ID3v1"));
    ASSERT_EQ(warnings.size(), 1) << result.err.toStdString();
    EXPECT_TRUE(warnings[0].contains(path + QStringLiteral(": the ID3v1 artist \"Snow \u2603\"")))
        << result.err.toStdString();
    TTagID3v1 tag;
    ASSERT_TRUE(tag.LoadFromFile(path));
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("Snow ?"));
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Song"));
}

TEST_F(FolderCommandsTest, FailuresAreListedAndTheRestIsSaved)
{
    const QString blocked = make(QStringLiteral("a.mp3"), song("Blocked", "Y", "One"));
    make(QStringLiteral("b.mp3"), song("Open", "Y", "Two"));
    // A plain file where the folder "Blocked" must be created: that move cannot happen.
    make(QStringLiteral("Blocked"), "a file, not a folder");

    const Result result = runCli({"rename", m_dir.path(), "<A>\\<T>", "--save"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(blocked + QStringLiteral(": Cannot create the folder")))
        << result.err.toStdString();
    EXPECT_TRUE(QFile::exists(blocked));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("Open/Two.mp3"))));
}

TEST_F(FolderCommandsTest, BadCommandLines)
{
    EXPECT_EQ(runCli({"list", m_dir.filePath(QStringLiteral("missing"))}).status, 2);
    EXPECT_EQ(runCli({"list", m_dir.path(), "--frobnicate"}).status, 2);
    const Result unknownRule = runCli({"autocorrect", m_dir.path(), "--only", "AutoAddCoverArt,Teleport"});
    EXPECT_EQ(unknownRule.status, 2);
    EXPECT_TRUE(unknownRule.err.contains(QStringLiteral("unknown rule \"Teleport\""))) << unknownRule.err.toStdString();
    EXPECT_EQ(runCli({"rename", m_dir.path()}).status, 2);
    EXPECT_EQ(runCli({"rename", m_dir.path(), "<T>", "--tag", "4"}).status, 2);
    for (const char *threads : {"0", "65", "many"})
        EXPECT_EQ(runCli({"list", m_dir.path(), "--threads", threads}).status, 2) << threads;
}

} // namespace
