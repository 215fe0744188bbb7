/*
 * Tests AtomicFile::write, which replaces the whole content of a file: new and replaced files,
 * empty and large data, a file-size limit that cuts the write short, kept permission bits, chains
 * of symbolic links, dangling links and loops, and failures from permissions or a missing folder.
 * After most cases the folder listing is compared so that no temporary file remains, and on
 * failure the old content must be unchanged. Settings that act on the whole process, a resource
 * limit and the user identity, are applied in a forked child that reports through a pipe, so the
 * test program keeps its own.
 */
#include "platform/AtomicFile.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The outcome of a write done in a child process: "ok", or the error text.
struct ChildResult
{
    // True only when the child exited normally with status 0.
    bool exited = false;
    // "ok", the error text, or empty when the child wrote nothing.
    std::string text;
};

// Runs `write` in a forked child, so that process-wide settings (a file-size limit, another user)
// do not reach the test program. The child reports through a pipe.
ChildResult inChild(const std::function<void()> &prepare, const std::function<bool(QString *)> &write)
{
    int channel[2];
    // Without a pipe the result stays not exited, which the callers assert on.
    if (::pipe(channel) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        // prepare runs after the fork, so its limit or identity change reaches only the child.
        prepare();
        QString error;
        const QByteArray report = write(&error) ? QByteArrayLiteral("ok") : error.toUtf8();
        // One write of a short report is enough; the child then leaves with _exit, skipping the
        // exit handlers and destructors it inherited from the test program.
        [[maybe_unused]] const ssize_t put = ::write(channel[1], report.constData(), size_t(report.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[512];
    // End of file arrives only when every write end is closed, which is why the parent closed its
    // own copy before reading.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        // A read interrupted by a signal is retried instead of ending the report early.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        report.append(buffer, got);
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The status is collected after the pipe is drained, so the child is never blocked writing to
    // a full pipe while the parent waits.
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, report.toStdString()};
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    // Keeps the permission, setuid, setgid and sticky bits without the file type; if stat fails,
    // the zeroed struct gives 0.
    return info.st_mode & 07777;
}

class AtomicFileTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QStringList entries(const QString &folder) const
    {
        // Hidden and system entries are listed too, so a leftover temporary file would show.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QTemporaryDir m_dir;
};

TEST_F(AtomicFileTest, WritesNewAndReplacesExistingFiles)
{
    const QString file = path(QStringLiteral("settings.reg"));
    QString error;
    ASSERT_TRUE(AtomicFile::write(file, "first", &error)) << error.toStdString();
    EXPECT_EQ(TestSupport::readFile(file), QByteArray("first"));
    // A new file gets the usual permissions of the process, not those of a private temporary file.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // With the common mask 022 this gives 0644.
    EXPECT_EQ(modeOf(file), 0666 & ~mask);

    ASSERT_TRUE(AtomicFile::write(file, QByteArray(), &error)) << error.toStdString();
    EXPECT_EQ(TestSupport::readFile(file), QByteArray());
    const QByteArray big(300000, 'x');
    ASSERT_TRUE(AtomicFile::write(file, big, &error)) << error.toStdString();
    EXPECT_EQ(TestSupport::readFile(file), big);
    // Only the target remains, so each write left no temporary file behind.
    EXPECT_EQ(entries(m_dir.path()), QStringList {QStringLiteral("settings.reg")});
}

TEST_F(AtomicFileTest, ShortWriteUnderFileSizeLimitKeepsTheOldFile)
{
    // The limit stops root as well; the child ignores SIGXFSZ so that the write reports EFBIG.
    const QString file = path(QStringLiteral("Genres.txt"));
    TestSupport::writeFile(file, "old content");
    // 5000 bytes exceed the 1024-byte limit set in the child, so the write is cut short.
    const QByteArray data(5000, 'n');
    const ChildResult result = inChild(
        [] {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered; the hard limit stays as it was.
            limit.rlim_cur = 1024;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        },
        [&](QString *error) { return AtomicFile::write(file, data, error); });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.text, QStringLiteral("\"%1\" would become larger than allowed.").arg(file).toStdString());
    EXPECT_EQ(TestSupport::readFile(file), QByteArray("old content"));
    // The failed write left no partial temporary file beside the target.
    EXPECT_EQ(entries(m_dir.path()), QStringList {QStringLiteral("Genres.txt")});

    // The same limit with data that fits: the write goes through.
    const ChildResult small = inChild(
        [] {
            rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 1024;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        },
        [&](QString *error) { return AtomicFile::write(file, "new", error); });
    // Three bytes fit under the limit, so the child reports success.
    EXPECT_EQ(small.text, "ok");
    EXPECT_EQ(TestSupport::readFile(file), QByteArray("new"));
}

TEST_F(AtomicFileTest, KeepsPermissionBitsOfTheReplacedFile)
{
    const QString file = path(QStringLiteral("script.sh"));
    TestSupport::writeFile(file, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0751), 0);
    ASSERT_TRUE(AtomicFile::write(file, "new"));
    EXPECT_EQ(TestSupport::readFile(file), QByteArray("new"));
    // The old mode 0751 survives the replacement, unlike a new file, which takes the umask
    // default.
    EXPECT_EQ(modeOf(file), 0751u);
}

TEST_F(AtomicFileTest, ReplacesTheTargetOfASymbolicLinkAndKeepsTheLink)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("real")));
    const QString target = path(QStringLiteral("real/data.txt"));
    const QString link = path(QStringLiteral("data.txt"));
    const QString chain = path(QStringLiteral("chain.txt"));
    TestSupport::writeFile(target, "old");
    // A relative link, and a link to that link.
    ASSERT_EQ(::symlink("real/data.txt", QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::symlink("data.txt", QFile::encodeName(chain).constData()), 0);

    QString error;
    // The write follows chain to data.txt and then to real/data.txt, replacing that file.
    ASSERT_TRUE(AtomicFile::write(chain, "new", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(chain).isSymLink());
    EXPECT_EQ(TestSupport::readFile(target), QByteArray("new"));
    // The real folder holds only the target, so no temporary was left beside it.
    EXPECT_EQ(entries(path(QStringLiteral("real"))), QStringList {QStringLiteral("data.txt")});

    // A link to a file not written yet creates that file.
    const QString dangling = path(QStringLiteral("later.txt"));
    ASSERT_EQ(::symlink("real/later.txt", QFile::encodeName(dangling).constData()), 0);
    // The dangling link is followed to where it points and the file is created there.
    ASSERT_TRUE(AtomicFile::write(dangling, "later", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("real/later.txt"))), QByteArray("later"));

    // A loop of links fails without writing anything.
    const QString loop = path(QStringLiteral("loop.txt"));
    ASSERT_EQ(::symlink("loop.txt", QFile::encodeName(loop).constData()), 0);
    // A link to itself never resolves; the error names the path as given.
    EXPECT_FALSE(AtomicFile::write(loop, "x", &error));
    EXPECT_TRUE(error.contains(loop)) << error.toStdString();
}

TEST_F(AtomicFileTest, UnwritableFolderOrFileFailsCleanly)
{
    // Permissions do not stop root: the writes then run in a child as an unprivileged user, who
    // reaches the files through world-searchable folders.
    const bool root = ::geteuid() == 0;
    const QString folder = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("locked")));
    const QString inLocked = folder + QStringLiteral("/settings.ini");
    const QString readOnly = path(QStringLiteral("readonly.ini"));
    TestSupport::writeFile(inLocked, "old");
    TestSupport::writeFile(readOnly, "old");
    // As root the top folder becomes 0711 so the unprivileged user can pass through it without
    // listing it; otherwise 0700 is enough for the owner.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), root ? 0711 : 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(inLocked).constData(), 0666), 0);
    // The folder is read-only, so nothing can be created or renamed in it, though the file inside
    // is writable.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);

    const auto unprivileged = [root] {
        if (root) {
            ::setgroups(0, nullptr);
            // Groups are dropped first, while still privileged; if switching group or user fails
            // the child exits with 2, so exited is false and the test stops.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
        }
    };
    for (const QString &file : {inLocked, readOnly}) {
        const ChildResult result
            = inChild(unprivileged, [&](QString *error) { return AtomicFile::write(file, "new", error); });
        ASSERT_TRUE(result.exited) << "could not run as an unprivileged user";
        EXPECT_EQ(result.text, QStringLiteral("Permission denied for \"%1\".").arg(file).toStdString());
        EXPECT_EQ(TestSupport::readFile(file), QByteArray("old"));
    }
    // The refused write left nothing in the locked folder.
    EXPECT_EQ(entries(folder), QStringList {QStringLiteral("settings.ini")});
    ::chmod(QFile::encodeName(folder).constData(), 0700);

    QString error;
    // A folder that does not exist fails with its own message naming the whole path.
    EXPECT_FALSE(AtomicFile::write(path(QStringLiteral("missing/file.ini")), "x", &error));
    EXPECT_EQ(error,
        QStringLiteral("\"%1\" does not exist (it may have been moved or deleted).")
            .arg(path(QStringLiteral("missing/file.ini"))));
}

} // namespace
