/*
 * Runs the folder tidying on a temporary folder and checks three kinds of work: removing
 * .DS_Store-style index files, renaming a picture that sits beside a sub-folder of the same name
 * to "<name> (front).jpg", and lowering the case of file extensions. Each test builds the folder
 * with the fixture's helpers, calls tidy() with a check state for each rule and a fixed answer,
 * then compares the questions recorded and the folder listing. Unchecked turns a rule off,
 * PartiallyChecked asks before each change, and Checked acts without asking.
 */
#include "app/FolderTidying.h"

#include "app/MessageTable.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// A folder to tidy and a user who answers every question with `answer` and remembers the questions.
class FolderTidyingTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void file(const QString &name, const QByteArray &content = "x") const { writeFile(path(name), content); }
    void folder(const QString &name) const { QDir(m_dir.path()).mkpath(name); }
    bool exists(const QString &name) const { return QFileInfo::exists(path(name)); }
    // The folder's names, sorted, as one line that a failed test prints readably.
    std::string entries() const
    {
        // Hidden is needed so that dot files such as .DS_Store and .Hidden.OGG show up;
        // NoDotAndDotDot keeps "." and ".." out.
        return listed(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
    // Sorting both the expected names and the listing makes the comparison independent of the
    // order the directory returns.
    static std::string listed(QStringList names)
    {
        names.sort();
        return names.join(QStringLiteral(" | ")).toStdString();
    }

    // The return value is the list of failures the tidying reports; it is empty when every step
    // succeeded or was declined.
    QStringList tidy(Qt::CheckState frontPictureNames, Qt::CheckState extensionsLowerCase, bool answer)
    {
        // Every question is recorded before it is answered, so tests can check both how many
        // questions were asked and in what order.
        const TTidyQuestion ask = [this, answer](const QString &text) {
            questions << text;
            return answer;
        };
        return TidyFolder(m_dir.path(), {frontPictureNames, extensionsLowerCase}, ask, TMessageTable());
    }

    QTemporaryDir m_dir;
    QStringList questions;
};

// The same text is asked for both .DS_Store and ._.DS_Store, as the first test shows.
const QString DSQuestion = QStringLiteral("Do you want to remove .DS_Store?");

} // namespace

TEST_F(FolderTidyingTest, AsksOnceForEachForeignIndexFile)
{
    file(QStringLiteral(".DS_Store"));
    file(QStringLiteral("._.DS_Store"));
    file(QStringLiteral("song.mp3"));
    // With both rules Unchecked, only the index files give rise to questions; a "no" to each
    // leaves all three files in place.
    EXPECT_TRUE(tidy(Qt::Unchecked, Qt::Unchecked, false).isEmpty());
    EXPECT_EQ(questions, QStringList({DSQuestion, DSQuestion}));
    EXPECT_EQ(
        entries(), listed({QStringLiteral("._.DS_Store"), QStringLiteral(".DS_Store"), QStringLiteral("song.mp3")}));

    questions.clear();
    EXPECT_TRUE(tidy(Qt::Unchecked, Qt::Unchecked, true).isEmpty());
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(entries(), "song.mp3");
}

// A folder named .DS_Store is not the index file: nothing to ask.
TEST_F(FolderTidyingTest, LeavesAFolderNamedLikeTheIndexAlone)
{
    folder(QStringLiteral(".DS_Store"));
    tidy(Qt::Unchecked, Qt::Unchecked, true);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(exists(QStringLiteral(".DS_Store")));
}

TEST_F(FolderTidyingTest, LowerCasesExtensionsAsTheBoxSays)
{
    struct Case
    {
        Qt::CheckState rule;
        bool answer;
        int questionsAsked;
        bool renamed;
    };
    const Case cases[] = {
        {Qt::PartiallyChecked, true, 1, true},
        {Qt::PartiallyChecked, false, 1, false},
        {Qt::Checked, false, 0, true},
        {Qt::Unchecked, true, 0, false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(int(each.rule));
        questions.clear();
        // Hidden is included so that .Hidden.OGG, and Song.mp3 from an earlier renamed case, are
        // removed before each case starts.
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(path(name));
        file(QStringLiteral("Song.MP3"), "song");
        file(QStringLiteral("quiet.mp3"));
        // README has no extension, and .Hidden.OGG appears unchanged in every expected listing;
        // only Song.MP3 is ever asked about.
        file(QStringLiteral("README"));
        file(QStringLiteral(".Hidden.OGG"));

        EXPECT_TRUE(tidy(Qt::Unchecked, each.rule, each.answer).isEmpty());
        ASSERT_EQ(questions.size(), each.questionsAsked);
        if (each.questionsAsked) {
            EXPECT_EQ(questions.first(),
                QStringLiteral("Do you want to change the file extension of \"Song.MP3\" to lowercase?"));
        }
        const QString song = each.renamed ? QStringLiteral("Song.mp3") : QStringLiteral("Song.MP3");
        EXPECT_EQ(entries(),
            listed({QStringLiteral(".Hidden.OGG"), QStringLiteral("quiet.mp3"), QStringLiteral("README"), song}));
        // The content written under the old name must be readable under the final name, whether or
        // not it was renamed.
        EXPECT_EQ(readFile(path(song)), "song");
    }
}

// Two files that differ in the extension's case only: the rename would replace the other.
TEST_F(FolderTidyingTest, ExtensionRenameNeverReplacesAFile)
{
    file(QStringLiteral("Song.MP3"), "upper");
    file(QStringLiteral("Song.mp3"), "lower");
    // Renaming Song.MP3 would replace Song.mp3, so it is reported as one failure naming the file;
    // both files keep their content.
    const QStringList failures = tidy(Qt::Unchecked, Qt::Checked, true);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains(QStringLiteral("Song.MP3"))) << failures.first().toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("Song.MP3"))), "upper");
    EXPECT_EQ(readFile(path(QStringLiteral("Song.mp3"))), "lower");
}

TEST_F(FolderTidyingTest, NamesTheFrontPictureOfASubFolder)
{
    folder(QStringLiteral("Live"));
    file(QStringLiteral("Live.jpg"), "cover");
    folder(QStringLiteral("Studio"));
    // Studio has no matching picture, and Lonely.jpg has no matching folder, so neither takes
    // part.
    file(QStringLiteral("Lonely.jpg")); // no folder of that name

    // PartiallyChecked with a "no" answer asks once and leaves Live.jpg in place.
    EXPECT_TRUE(tidy(Qt::PartiallyChecked, Qt::Unchecked, false).isEmpty());
    EXPECT_EQ(questions, QStringList({QStringLiteral("Do you want to rename \"Live.jpg\" to \"Live (front).jpg\"?")}));
    EXPECT_TRUE(exists(QStringLiteral("Live.jpg")));

    questions.clear();
    // Checked renames without asking, and the content "cover" moves with the file.
    EXPECT_TRUE(tidy(Qt::Checked, Qt::Unchecked, false).isEmpty());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(exists(QStringLiteral("Live.jpg")));
    EXPECT_EQ(readFile(path(QStringLiteral("Live (front).jpg"))), "cover");
    EXPECT_TRUE(exists(QStringLiteral("Lonely.jpg")));
}

TEST_F(FolderTidyingTest, AnExistingFrontPictureStopsTheRename)
{
    folder(QStringLiteral("Live"));
    file(QStringLiteral("Live.jpg"), "new");
    file(QStringLiteral("Live (front).jpg"), "old");
    // When the front picture already exists, neither rule setting asks or renames, and nothing is
    // reported as a failure.
    EXPECT_TRUE(tidy(Qt::Checked, Qt::Unchecked, true).isEmpty());
    EXPECT_TRUE(tidy(Qt::PartiallyChecked, Qt::Unchecked, true).isEmpty());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(readFile(path(QStringLiteral("Live.jpg"))), "new");
    EXPECT_EQ(readFile(path(QStringLiteral("Live (front).jpg"))), "old");
}

// The questions come in the order of the work: index files, pictures, extensions.
TEST_F(FolderTidyingTest, AsksInWorkingOrder)
{
    file(QStringLiteral("Song.WAV"));
    folder(QStringLiteral("Live"));
    file(QStringLiteral("Live.jpg"));
    file(QStringLiteral(".DS_Store"));
    tidy(Qt::PartiallyChecked, Qt::PartiallyChecked, true);
    ASSERT_EQ(questions.size(), 3);
    EXPECT_EQ(questions[0], DSQuestion);
    EXPECT_TRUE(questions[1].contains(QStringLiteral("Live (front).jpg")));
    EXPECT_TRUE(questions[2].contains(QStringLiteral("Song.WAV")));
    // The final listing shows that all three "yes" answers took effect: the index file is gone,
    // the picture is renamed and Song.WAV is now Song.wav.
    EXPECT_EQ(
        entries(), listed({QStringLiteral("Live"), QStringLiteral("Live (front).jpg"), QStringLiteral("Song.wav")}));
}
