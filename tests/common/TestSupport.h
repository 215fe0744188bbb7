#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// Helpers shared by the test programs.
namespace TestSupport {

// The shared corpus of real audio files, or nothing when this checkout has none (a user's clone).
// Tests that need it call GTEST_SKIP() with a message when it is absent.
std::optional<QString> corpusDir();

// The orlenta-cli program of this build.
QString cliPath();

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Writes a file named by its bytes, for names no QString can stand for (not UTF-8).
void writeNativeFile(const QByteArray &nativePath, const QByteArray &bytes);
// Removes a folder tree by its bytes when it goes out of scope: QTemporaryDir cannot remove names
// that are not UTF-8.
struct NativeTreeRemover
{
    QByteArray nativePath;
    ~NativeTreeRemover();
};

// Every file under the corpus, sorted, excluding the catalogue.
QStringList corpusFiles();

// What a run of orlenta-cli printed and returned.
struct CliRun
{
    int status = -1;
    QString out;
    QString err;
};
CliRun runCli(const QStringList &arguments);

} // namespace TestSupport
