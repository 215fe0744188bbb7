#include "tags/corrections/ImageFiles.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using Corrections::FindFileIgnoringCase;
using Corrections::TFolderListings;

namespace {

class FolderListings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *folder : {"Album/dir.jpg", "Empty", "Locked"})
            QDir().mkpath(path(folder));
        for (const char *name : {"Album/Folder.JPG", "Album/folder.jpg", "Album/FRONT.jpg", "Album/Front.Jpg",
                 "Album/.hidden.JPG", "Album/01.mp3", "Album/Notes"})
            TestSupport::writeFile(path(name), name);
        ASSERT_EQ(mkfifo(QFile::encodeName(path("Album/pipe.jpg")).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(path("Album/folder.jpg"), path("Album/Linked.jpg")));
        ASSERT_TRUE(QFile::link(path("Album/gone.jpg"), path("Album/Dangling.jpg")));
    }
    QString path(const char *relative) const { return m_dir.filePath(QString::fromUtf8(relative)); }

    QTemporaryDir m_dir;
};

// The listings answer every kind of name as the lookup that lists the folder each time does,
// asked twice in one run (the second answer comes from what the first learnt).
TEST_F(FolderListings, AnswerAsTheUncachedLookup)
{
    const struct
    {
        const char *asked;
        const char *found;
    } cases[] = {
        {"Album/folder.jpg", "Album/folder.jpg"}, // exact name wins over Folder.JPG
        {"Album/FOLDER.jpg", "Album/Folder.JPG"}, // first spelling, case-insensitive then exact order
        {"Album/front.jpg", "Album/FRONT.jpg"},
        {"Album/.HIDDEN.jpg", "Album/.hidden.JPG"},
        {"Album/linked.JPG", "Album/Linked.jpg"}, // a link to a file counts
        {"Album/dangling.jpg", ""},
        {"Album/DIR.jpg", ""}, // neither a folder nor a FIFO is a picture
        {"Album/dir.jpg", ""},
        {"Album/Pipe.jpg", ""},
        {"Album/missing.jpg", ""},
        {"Album/01.MP3", "Album/01.mp3"}, // any extension, in any case
        {"Album/NOTES", "Album/Notes"}, // and none
        {"Album/folder.png", ""}, // an extension no name of the folder has
        {"Album/folder", ""},
        {"Empty/folder.jpg", ""},
        {"Nowhere/folder.jpg", ""},
        {"Album/", ""},
    };
    TFolderListings listings;
    for (int round = 0; round < 2; ++round) {
        for (const auto &[asked, found] : cases) {
            const QString expected = *found ? path(found) : QString();
            SCOPED_TRACE(asked);
            EXPECT_EQ(FindFileIgnoringCase(path(asked)), expected);
            EXPECT_EQ(listings.FindFileIgnoringCase(path(asked)), expected);
        }
    }
}

// A folder that cannot be listed still answers for a name that exists exactly.
TEST_F(FolderListings, UnlistableFolderStillFindsExactNames)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root lists every folder";
    TestSupport::writeFile(path("Locked/cover.jpg"), "cover");
    ASSERT_EQ(chmod(QFile::encodeName(path("Locked")).constData(), 0100), 0);
    TFolderListings listings;
    EXPECT_EQ(listings.FindFileIgnoringCase(path("Locked/cover.jpg")), path("Locked/cover.jpg"));
    EXPECT_EQ(listings.FindFileIgnoringCase(path("Locked/COVER.jpg")), QString());
    chmod(QFile::encodeName(path("Locked")).constData(), 0700);
}

// Listings hold what a folder looked like when first asked: a new run sees the changes.
TEST_F(FolderListings, ANewRunSeesTheFolderAsItIsNow)
{
    TFolderListings first;
    EXPECT_EQ(first.FindFileIgnoringCase(path("Empty/Cover.jpg")), QString());
    TestSupport::writeFile(path("Empty/COVER.JPG"), "cover");
    QFile::remove(path("Album/FRONT.jpg"));
    TFolderListings second;
    EXPECT_EQ(second.FindFileIgnoringCase(path("Empty/Cover.jpg")), path("Empty/COVER.JPG"));
    EXPECT_EQ(second.FindFileIgnoringCase(path("Album/front.jpg")), path("Album/Front.Jpg"));
}

} // namespace
