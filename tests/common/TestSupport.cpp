/*
 * Shared test helpers: they locate the corpus and the CLI through environment variables and read
 * and write whole files under gtest checks. They also remove folder trees by their byte names,
 * list the corpus, and run the CLI once to collect its exit code and both output streams. File
 * helpers report problems with EXPECT or ASSERT, and an ASSERT in these void functions only
 * returns from the helper, so the calling test goes on marked as failed.
 */
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace TestSupport {

std::optional<QString> corpusDir()
{
    const QString dir = qEnvironmentVariable("ORLENTA_CORPUS_DIR");
    // An unset or empty variable, or a folder that does not exist, gives nullopt, which tests turn
    // into a skip.
    if (dir.isEmpty() || !QDir(dir).exists())
        return std::nullopt;
    return QDir(dir).absolutePath();
}

QString cliPath()
{
    return qEnvironmentVariable("ORLENTA_CLI");
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void writeNativeFile(const QByteArray &nativePath, const QByteArray &bytes)
{
    // O_TRUNC makes a shorter write leave no tail of an older file. The 0644 mode is still reduced
    // by the process umask.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << nativePath.toStdString();
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
    ASSERT_EQ(written, bytes.size()) << nativePath.toStdString();
}

NativeTreeRemover::~NativeTreeRemover()
{
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(nativePath.toStdString()), ignored);
}

QStringList corpusFiles()
{
    QStringList files;
    const auto dir = corpusDir();
    if (!dir)
        return files;
    QDirIterator it(*dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Catalogue files ending in ".md" are left out, and sorting gives the same order on every
        // run.
        if (!path.endsWith(QStringLiteral(".md")))
            files.append(path);
    }
    files.sort();
    return files;
}

CliRun runCli(const QStringList &arguments)
{
    QProcess process;
    process.start(cliPath(), arguments);
    // The CLI gets two minutes to finish, and a run that takes longer marks the test as failed.
    EXPECT_TRUE(process.waitForFinished(120000)) << "orlenta-cli did not finish";
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError())};
}

QStringList temporaryLeftovers(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Keeps names that contain ".tmp" anywhere, hidden files included.
    names.removeIf([](const QString &name) { return !name.contains(QStringLiteral(".tmp")); });
    return names;
}

} // namespace TestSupport
