#pragma once

// What the tests of every tag writer share for saves that fail half-way (a file-size limit, a
// folder without write permission, a kill during a rewrite): each must leave the old file or the
// complete new one, and no temporary file.

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace WriteFailureSupport {

// A test folder for the files a writer saves, with their default name.
class WriteTest : public ::testing::Test
{
protected:
    explicit WriteTest(QString defaultName)
        : m_defaultName(std::move(defaultName))
    { }

    QString put(const QByteArray &bytes, const QString &name = {})
    {
        const QString path = m_dir.filePath(name.isEmpty() ? m_defaultName : name);
        TestSupport::writeFile(path, bytes);
        return path;
    }
    QStringList leftovers() const { return TestSupport::temporaryLeftovers(m_dir.path()); }

    // Saves `original` with `save` in a child whose files may not grow past 100,000 bytes: the
    // save must fail, saying the file is too large, and leave the original.
    void expectFileSizeLimitLeavesTheOriginal(
        const QByteArray &original, const std::function<QString(const QString &)> &save)
    {
        const QString path = put(original);
        const int status = TestSupport::inChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {100000, 100000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const QString error = save(path);
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return error.isEmpty() ? 0 : error.contains("too large", Qt::CaseInsensitive) ? 3 : 4;
        });
        EXPECT_EQ(status, 3);
        EXPECT_EQ(TestSupport::readFile(path), original);
        EXPECT_TRUE(leftovers().isEmpty());
    }

    // Saves `original`, writable itself, in a folder the saving user may not write to: the save
    // must fail for want of a temporary file and leave the original.
    void expectFolderWithoutWritePermissionLeavesTheOriginal(
        const QByteArray &original, const std::function<QString(const QString &)> &save)
    {
        const QString folder = m_dir.filePath("locked");
        ASSERT_TRUE(QDir().mkdir(folder));
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        const QString path = folder + u'/' + m_defaultName;
        TestSupport::writeFile(path, original);
        ::chmod(QFile::encodeName(path).constData(), 0666);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        const int status = TestSupport::inChild([&] {
            if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                return 5;
            const QString error = save(path);
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return error.isEmpty()                                                        ? 0
                : error.contains("temporary file") && error.contains("Permission denied") ? 3
                                                                                          : 4;
        });
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        EXPECT_EQ(status, 3);
        EXPECT_EQ(TestSupport::readFile(path), original);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Kills a save of `original` (large enough for a rewrite to take a while) at several moments:
    // afterwards the file must be the original or what `isNew` accepts, with no temporary file.
    void expectOldOrNewAfterKills(const QByteArray &original, const std::function<bool(const QString &)> &save,
        const std::function<bool(const QByteArray &)> &isNew)
    {
        const QString path = put(original);
        for (int delayMs : {1, 20, 60}) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::_exit(save(path) ? 0 : 1);
            }
            ::usleep(useconds_t(delayMs * 1000));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            const QByteArray now = TestSupport::readFile(path);
            EXPECT_TRUE(now == original || isNew(now)) << "after " << delayMs << " ms";
            // Only a kill in the instant between naming and renaming could leave a temporary file.
            EXPECT_TRUE(leftovers().isEmpty()) << "after " << delayMs << " ms";
            TestSupport::writeFile(path, original);
        }
    }

    QTemporaryDir m_dir;

private:
    QString m_defaultName;
};

} // namespace WriteFailureSupport
