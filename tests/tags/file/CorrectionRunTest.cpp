#include "AudioFixtures.h"
#include "TaggedFileListFixture.h"
#include "tags/id3v2/TagID3v2.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace AudioFixtures;

namespace {

class CorrectionRunTest : public TaggedFileListTest
{
protected:
    QString title(const QString &relative, const QByteArray &text)
    {
        return make(relative, id3v23Tag({{"TIT2", text}}) + mpegFrames());
    }
    // The answer of a scan of the list in order, as FindFilenameOnly gave it before it had an index.
    const TTaggedFile *scanned(const QString &name) const
    {
        for (int i = 0; i < m_list.Count(); ++i)
            if (m_list.Item(i).FilenameOnly() == name)
                return &m_list.Item(i);
        return nullptr;
    }
    void expectFindAsScan(const char *step) const
    {
        SCOPED_TRACE(step);
        for (const char *name : {"x.mp3", "X.mp3", "y.mp3", "z.mp3", "w.mp3"})
            EXPECT_EQ(m_list.FindFilenameOnly(QString::fromLatin1(name)), scanned(QString::fromLatin1(name))) << name;
    }
    void onlyCorrection(bool TTaggedFileList::*setting)
    {
        onlyTrackCounts();
        m_list.AutoAddTrackCount = false;
        m_list.*setting = true;
    }
    int pictures(int index) const { return m_list.Item(index).TagID3v2().Pictures().Count(); }
};

// Every way a listed file's name or place in the list changes keeps FindFilenameOnly answering
// the first file of that exact name in list order.
TEST_F(CorrectionRunTest, FindFilenameOnlyFollowsRenamesAndOrder)
{
    title(QStringLiteral("A/x.mp3"), "c");
    title(QStringLiteral("B/x.mp3"), "b");
    title(QStringLiteral("B/y.mp3"), "a");
    m_list.Recursive = true;
    m_list.LoadFromPath(m_dir.path());
    m_list.SortFilename();
    expectFindAsScan("loaded");
    EXPECT_EQ(m_list.FindFilenameOnly(QStringLiteral("x.mp3")), &m_list.Item(0));

    TTaggedFile &first = m_list.Item(0);
    first.SetFilenameOnly(QStringLiteral("z.mp3"));
    expectFindAsScan("first renamed");
    EXPECT_EQ(m_list.FindFilenameOnly(QStringLiteral("x.mp3")), &m_list.Item(1));
    // Back under its old name, it is first again: list order counts, not the order of renames.
    first.SetFilename(m_dir.filePath(QStringLiteral("A/x.mp3")));
    expectFindAsScan("renamed back");
    EXPECT_EQ(m_list.FindFilenameOnly(QStringLiteral("x.mp3")), &first);

    m_list.SortID3v2Title();
    expectFindAsScan("sorted");
    EXPECT_EQ(m_list.FindFilenameOnly(QStringLiteral("x.mp3"))->FilePathRelative(), QStringLiteral("B/"));

    m_list.Add().LoadFromFile(title(QStringLiteral("C/w.mp3"), "d"));
    m_list.Add().LoadFromFile(title(QStringLiteral("C/x.mp3"), "e"));
    expectFindAsScan("added");
    m_list.Item(0).Clear();
    expectFindAsScan("a file cleared");
    m_list.Clear();
    expectFindAsScan("list cleared");
    EXPECT_EQ(m_list.FindFilenameOnly(QStringLiteral("x.mp3")), nullptr);
}

// Names taken and freed by the renames of the run decide the later files' names, in the run of
// AutoCorrect and in one a caller holds while correcting the files in steps.
TEST_F(CorrectionRunTest, RenamesOfTheRunDecideLaterNames)
{
    for (const bool inSteps : {false, true}) {
        SCOPED_TRACE(inSteps ? "in steps" : "AutoCorrect");
        m_list.Clear();
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        title(QStringLiteral("1.mp3"), "Same"); // takes "Same.mp3" and frees "1.mp3"
        title(QStringLiteral("2.mp3"), "Same"); // "Same.mp3" is taken now: stays
        title(QStringLiteral("3.mp3"), "1"); // gets the freed "1.mp3"
        title(QStringLiteral("4.mp3"), "3"); // and this one "3.mp3"
        m_list.LoadFromPath(m_dir.path());
        m_list.SortFilename();
        onlyCorrection(&TTaggedFileList::AutoCorrectFilenameByTag);
        if (inSteps) {
            const auto run = m_list.BeginCorrectionRun();
            for (int i = 0; i < m_list.Count(); ++i)
                m_list.Item(i).AutoCorrect();
            m_list.AutoCorrectAcrossFiles();
        } else {
            m_list.AutoCorrect();
        }
        QStringList names;
        for (int i = 0; i < m_list.Count(); ++i)
            names << m_list.Item(i).FilenameOnly();
        EXPECT_EQ(names, (QStringList {"Same.mp3", "2.mp3", "1.mp3", "3.mp3"}));
    }
}

// A run's files share its folder listings; the next run lists the folders again, so a picture
// put there between two runs is found.
TEST_F(CorrectionRunTest, FolderListingsLastOneRun)
{
    title(QStringLiteral("Album/01.mp3"), "One");
    title(QStringLiteral("Album/02.mp3"), "Two");
    m_list.LoadFromPath(m_dir.filePath(QStringLiteral("Album")));
    onlyCorrection(&TTaggedFileList::AutoAddCoverArt);
    EXPECT_EQ(m_list.RunFolderListings(), nullptr);

    m_list.AutoCorrect();
    EXPECT_EQ(pictures(0), 0);
    make(QStringLiteral("Album/Folder.JPG"), "cover");
    m_list.AutoCorrect();
    EXPECT_EQ(pictures(0), 1);
    EXPECT_EQ(pictures(1), 1);

    // Within a run, the folder stays as the run first listed it.
    m_list.Clear();
    m_list.LoadFromPath(m_dir.filePath(QStringLiteral("Album")));
    QFile::remove(m_dir.filePath(QStringLiteral("Album/Folder.JPG")));
    {
        const auto run = m_list.BeginCorrectionRun();
        Corrections::TFolderListings *listings = m_list.RunFolderListings();
        ASSERT_NE(listings, nullptr);
        {
            const auto inner = m_list.BeginCorrectionRun();
            EXPECT_EQ(m_list.RunFolderListings(), listings);
        }
        EXPECT_EQ(m_list.RunFolderListings(), listings);
        m_list.Item(0).AutoCorrect();
        make(QStringLiteral("Album/folder.jpg"), "cover");
        m_list.Item(1).AutoCorrect();
        EXPECT_EQ(pictures(1), 0);
    }
    EXPECT_EQ(m_list.RunFolderListings(), nullptr);
    m_list.Item(1).AutoCorrect();
    EXPECT_EQ(pictures(1), 1);
}

} // namespace
