/*
 * Checks that FileOperations::renameWithoutReplacing moves a file only when nothing else is at the
 * target, and reports why through its error out-parameter. The tests cover a clash with an
 * existing file, a missing source, a rename between two names of one file (a hard link stands in
 * for a case-insensitive spelling), and a move between separate file systems where contents and
 * permissions must survive. Each test builds its files in its own QTemporaryDir, so paths are
 * fresh and removed afterwards.
 */
#include "platform/FileOperations.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FileOperationsTest, RenameNeverReplacesAnotherFile)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.mp3"));
    const QString b = dir.filePath(QStringLiteral("b.mp3"));
    TestSupport::writeFile(a, "first");
    TestSupport::writeFile(b, "second");

    QString error;
    // b already exists, so the rename must fail and both files must keep their contents; the
    // message is matched by substring only.
    EXPECT_FALSE(FileOperations::renameWithoutReplacing(a, b, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
    EXPECT_EQ(TestSupport::readFile(a), QByteArray("first"));
    EXPECT_EQ(TestSupport::readFile(b), QByteArray("second"));

    // The target is in a subfolder made just before, so a successful rename here also shows a move
    // between directories.
    const QString c = dir.filePath(QStringLiteral("sub/c.mp3"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("sub"))));
    ASSERT_TRUE(FileOperations::renameWithoutReplacing(a, c, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(TestSupport::readFile(c), QByteArray("first"));

    // a was moved away by the previous step, so this must fail as a missing source rather than as
    // a clash with b.
    EXPECT_FALSE(FileOperations::renameWithoutReplacing(a, b, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("does not exist"))) << error.toStdString();
}

TEST(FileOperationsTest, SameFileUnderAnotherNameIsRenamedInTwoSteps)
{
    // A hard link stands in for the second spelling that a case-insensitive file system shows;
    // either way the file ends up under the new name only.
    QTemporaryDir dir;
    const QString lower = dir.filePath(QStringLiteral("song.mp3"));
    const QString upper = dir.filePath(QStringLiteral("Song.mp3"));
    TestSupport::writeFile(lower, "audio");
    // The symlink is a separate entry, not the same file as song.mp3; it is used at the end to
    // check that only true aliases of the source are accepted.
    ASSERT_TRUE(QFile::link(lower, dir.filePath(QStringLiteral("symlink.mp3")))); // a different file
    // After this, song.mp3 and Song.mp3 name one inode, which must be treated as the same file
    // rather than as an existing target.
    ASSERT_EQ(::link(QFile::encodeName(lower).constData(), QFile::encodeName(upper).constData()), 0);

    QString error;
    ASSERT_TRUE(FileOperations::renameWithoutReplacing(lower, upper, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(lower));
    EXPECT_EQ(TestSupport::readFile(upper), QByteArray("audio"));
    // The two entries are Song.mp3 and symlink.mp3; QDir::System is needed to list the symlink,
    // and a leftover helper name would raise the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2); // no helper file left

    EXPECT_FALSE(FileOperations::renameWithoutReplacing(upper, dir.filePath(QStringLiteral("symlink.mp3")), &error));
}

TEST(FileOperationsTest, MovesAcrossFileSystemsWhenAvailable)
{
    // /dev/shm is a separate tmpfs on most Linux systems; skip where it is the same file system.
    QTemporaryDir here;
    QTemporaryDir there(QStringLiteral("/dev/shm/orlenta-test-XXXXXX"));
    if (!there.isValid())
        GTEST_SKIP() << "no /dev/shm to move across file systems";
    struct stat a, b;
    ASSERT_EQ(::stat(QFile::encodeName(here.path()).constData(), &a), 0);
    ASSERT_EQ(::stat(QFile::encodeName(there.path()).constData(), &b), 0);
    // Equal st_dev means one device, where a move is a plain rename and the cross-device path
    // would go untested.
    if (a.st_dev == b.st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system as the temporary folder";

    const QString from = here.filePath(QStringLiteral("x.mp3"));
    const QString to = there.filePath(QStringLiteral("x.mp3"));
    const QByteArray content(300000, 'q');
    TestSupport::writeFile(from, content);
    ASSERT_TRUE(QFile::setPermissions(from, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    TestSupport::writeFile(there.filePath(QStringLiteral("taken.mp3")), "taken");

    QString error;
    // The clash rule must hold across devices too: taken.mp3 keeps its content.
    EXPECT_FALSE(FileOperations::renameWithoutReplacing(from, there.filePath(QStringLiteral("taken.mp3")), &error));
    EXPECT_EQ(TestSupport::readFile(there.filePath(QStringLiteral("taken.mp3"))), QByteArray("taken"));
    ASSERT_TRUE(FileOperations::renameWithoutReplacing(from, to, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(TestSupport::readFile(to), content);
    EXPECT_EQ(QFile::permissions(to) & (QFile::ReadOther | QFile::WriteOther), QFile::ReadOther);
    // Only taken.mp3 and x.mp3: no partial or temporary file may remain in the target folder.
    EXPECT_EQ(QDir(there.path()).entryList(QDir::Files).size(), 2);
}

} // namespace
