#include "app/LoadCorrections.h"

#include "WidgetTestSupport.h"
#include "common/TestSupport.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/file/AudioFixtures.h"
#include "tags/id3v2/TagID3v2.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace WidgetTestSupport;

// The corrections following a list as a load fills it: files are added one by one, as the load
// hands them over, with the default switches (first letters up, the file name from the title).
class LoadCorrectionsTest : public ::testing::Test
{
protected:
    LoadCorrectionsTest() { application(); }

    // Lists a file named `name` whose title is `title`, as a load does.
    void arrive(const QString &name, const QByteArray &title)
    {
        const QString path = m_dir.filePath(name);
        TestSupport::writeFile(path, AudioFixtures::id3v23Tag({{"TIT2", title}}) + AudioFixtures::mpegFrames());
        m_list.Add().LoadFromFile(path);
    }

    QString title(int index) const { return m_list.Item(index).TagID3v2().GetTitle(); }
    QString name(int index) const { return m_list.Item(index).FilenameOnly(); }

    QTemporaryDir m_dir;
    QTemporaryDir m_databases;
    TTaggedFileList m_list {m_databases.path()};
    TLoadCorrections m_corrections {m_list};
    QSignalSpy m_finished {&m_corrections, &TLoadCorrections::Finished};
};

TEST_F(LoadCorrectionsTest, FilesAreCorrectedWhileListedAndNamedOnceAllAreListed)
{
    m_corrections.Start(true);
    arrive(QStringLiteral("one.mp3"), "two");
    ASSERT_TRUE(waitFor([&] { return title(0) == QStringLiteral("Two"); })) << "corrected while the load goes on";
    EXPECT_EQ(name(0), QStringLiteral("one.mp3")) << "the name from the tag waits for the other files";
    EXPECT_TRUE(m_corrections.Running());

    // A file listed later already has the name the first one's title gives: the first keeps its own.
    arrive(QStringLiteral("Two.mp3"), "x");
    m_corrections.ListingDone();
    ASSERT_TRUE(waitFor([&] { return !m_finished.isEmpty(); }));
    EXPECT_FALSE(m_finished.first().first().toBool());
    EXPECT_FALSE(m_corrections.Running());
    EXPECT_EQ(name(0), QStringLiteral("one.mp3"));
    EXPECT_EQ(title(1), QStringLiteral("X"));
    EXPECT_EQ(name(1), QStringLiteral("X.mp3"));
}

TEST_F(LoadCorrectionsTest, AStopLeavesOutWhatIsStillToRun)
{
    m_corrections.Start(true);
    arrive(QStringLiteral("a.mp3"), "first");
    ASSERT_TRUE(waitFor([&] { return title(0) == QStringLiteral("First"); }));
    arrive(QStringLiteral("b.mp3"), "second");
    m_corrections.ListingDone();
    m_corrections.Stop();
    ASSERT_TRUE(waitFor([&] { return !m_finished.isEmpty(); }));
    EXPECT_TRUE(m_finished.first().first().toBool());
    EXPECT_EQ(title(1), QStringLiteral("second"));
    EXPECT_EQ(name(0), QStringLiteral("a.mp3")) << "the second part never ran";

    // Stopped at once, nothing more runs from steps still queued.
    m_corrections.Start(true);
    arrive(QStringLiteral("c.mp3"), "third");
    m_corrections.StopNow();
    ASSERT_EQ(m_finished.size(), 2);
    EXPECT_TRUE(m_finished.last().first().toBool());
    QTest::qWait(50);
    EXPECT_EQ(title(2), QStringLiteral("third"));
    EXPECT_EQ(m_finished.size(), 2);
}

// While questions may be asked as files are handed over, a Yes to one adds to the databases that
// the corrections of every file read: nothing is corrected until all files are listed.
TEST_F(LoadCorrectionsTest, WithQuestionsEveryCorrectionWaitsForTheListing)
{
    m_corrections.Start(false);
    arrive(QStringLiteral("a.mp3"), "waiting");
    QTest::qWait(100);
    EXPECT_EQ(title(0), QStringLiteral("waiting"));
    m_corrections.ListingDone();
    ASSERT_TRUE(waitFor([&] { return !m_finished.isEmpty(); }));
    EXPECT_FALSE(m_finished.first().first().toBool());
    EXPECT_EQ(title(0), QStringLiteral("Waiting"));
}

// The question about a file just handed over runs an event loop of its own: the file's
// corrections wait for its answer.
TEST_F(LoadCorrectionsTest, CorrectionsWaitWhileAQuestionIsOpen)
{
    QWidget question;
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &question);
    m_corrections.Start(true);
    arrive(QStringLiteral("a.mp3"), "asked");
    QTest::qWait(150);
    EXPECT_EQ(title(0), QStringLiteral("asked"));
    question.close();
    EXPECT_TRUE(waitFor([&] { return title(0) == QStringLiteral("Asked"); }));
}
