#include "CliSupport.h"
#include "Commands.h"
#include "TagJson.h"

#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

#include <QJsonDocument>

namespace Cli {
namespace {

void printText(const QString &path, const TTagID3v1 &id3v1, const TTagID3v2 &id3v2, const TTagVorbis &vorbis,
    const TTagWave &wave)
{
    QTextStream &stream = out();
    stream << path << '\n';
    if (id3v1.TagExists())
        id3v1.WriteToConsole(stream, consoleWidth());
    else
        stream << "No ID3v1 tag.\n";
    if (id3v2.TagExists())
        id3v2.WriteToConsole(stream, consoleWidth());
    else
        stream << "No ID3v2 tag.\n";
    // Vorbis comments and WAV entries only where the file has them.
    if (vorbis.TagExists())
        vorbis.WriteToConsole(stream, consoleWidth());
    if (wave.TagExists())
        wave.WriteToConsole(stream, consoleWidth());
    stream << '\n';
}

void printJson(const QString &path, const TTagID3v1 &id3v1, const TTagID3v2 &id3v2, const TTagVorbis &vorbis,
    const TTagWave &wave)
{
    QJsonObject object;
    object.insert(QStringLiteral("file"), path);
    object.insert(QStringLiteral("id3v1"), id3v1Json(id3v1));
    object.insert(QStringLiteral("id3v2"), id3v2Json(id3v2));
    object.insert(QStringLiteral("vorbis"), vorbisJson(vorbis));
    object.insert(QStringLiteral("wave"), waveJson(wave));
    QJsonArray stream = streamJson(id3v2);
    for (const QJsonValue &line : streamJson(vorbis, wave))
        stream.append(line);
    object.insert(QStringLiteral("stream"), stream);
    out() << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
}

} // namespace

int runDump(const QStringList &arguments)
{
    bool json = false;
    QStringList files;
    bool optionsEnded = false;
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
        TTagID3v1 id3v1;
        id3v1.LoadFromFile(path);
        TTagID3v2 id3v2;
        id3v2.LoadFromFile(path);
        TTagVorbis vorbis;
        vorbis.LoadFromFile(path);
        TTagWave wave;
        wave.LoadFromFile(path);
        if (json)
            printJson(path, id3v1, id3v2, vorbis, wave);
        else
            printText(path, id3v1, id3v2, vorbis, wave);
    }
    out().flush();
    return failures.finish(files.size());
}

} // namespace Cli
