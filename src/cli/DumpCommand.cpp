/*
 * Runs the dump verb. It parses --json and the file list, checks each file is readable, loads it,
 * and prints either one compact JSON line or a text block per file. Unreadable files go into the
 * failure list, and the run continues with the next file.
 */
#include "CliSupport.h"
#include "Commands.h"
#include "TagJson.h"

#include "tags/TaggedFile.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

#include <QJsonDocument>

namespace Cli {
namespace {

void printText(const TTaggedFile &file)
{
    QTextStream &stream = out();
    const int width = consoleWidth();
    stream << file.Filename() << '\n';
    // ID3v1 and ID3v2 always get a line, which says so when the tag is absent, unlike the optional
    // Vorbis and WAV sections below.
    if (file.TagID3v1().TagExists())
        file.TagID3v1().WriteToConsole(stream, width);
    else
        stream << "No ID3v1 tag.\n";
    if (file.TagID3v2().TagExists())
        file.TagID3v2().WriteToConsole(stream, width);
    else
        stream << "No ID3v2 tag.\n";
    // Vorbis comments and WAV entries only where the file has them.
    if (file.TagVorbis().TagExists())
        file.TagVorbis().WriteToConsole(stream, width);
    if (file.TagWave().TagExists())
        file.TagWave().WriteToConsole(stream, width);
    stream << '\n';
}

} // namespace

int runDump(TSession &, const QStringList &arguments)
{
    bool json = false;
    QStringList files;
    bool optionsEnded = false;
    // After "--" every argument is a file, even one starting with "--". Before it, an unknown "--"
    // option stops the run with the usage status, while a single-dash argument is taken as a file.
    for (const QString &argument : arguments) {
        if (!optionsEnded && argument == u"--json") {
            json = true;
        } else if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.startsWith(u"--")) {
            printError(QStringLiteral("dump: unknown option \"%1\"").arg(argument));
            return UsageError;
        } else {
            files.append(argument);
        }
    }
    if (files.isEmpty()) {
        printError(QStringLiteral("dump: no files given (usage: orlenta-cli dump [--json] FILE...)"));
        return UsageError;
    }

    FailureList failures;
    for (const QString &path : files) {
        if (const auto reason = whyNotReadable(path)) {
            failures.add(path, *reason);
            continue;
        }
        TTaggedFile file;
        file.LoadFromFile(path);
        if (json)
            out() << QJsonDocument(taggedFileJson(file)).toJson(QJsonDocument::Compact) << '\n';
        else
            printText(file);
    }
    out().flush();
    // Gives 0 when every file could be read, otherwise 1.
    return failures.finish(files.size());
}

} // namespace Cli
