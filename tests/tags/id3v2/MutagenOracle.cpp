/*
 * Runs a mutagen dump script under /usr/bin/python3 over a list of files and collects the exit
 * status, standard error and one JSON object per non-empty line of output; exit status 77 marks
 * mutagen as unavailable.
 */
#include "MutagenOracle.h"

#include <QJsonDocument>
#include <QProcess>

namespace MutagenOracle {

Dump Run(const QStringList &files)
{
    return Run(QStringLiteral(ORLENTA_ID3V2_TEST_DIR "/mutagen_dump.py"), files);
}

Dump Run(const QString &script, const QStringList &files)
{
    QProcess python;
    python.start("/usr/bin/python3", QStringList {script} + files);
    Dump dump;
    // After five minutes without exit, the Dump is returned as constructed.
    if (!python.waitForFinished(300000))
        return dump;
    dump.status = python.exitCode();
    dump.available = dump.status != 77;
    dump.errors = QString::fromUtf8(python.readAllStandardError());
    for (const QByteArray &line : python.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            dump.entries.append(QJsonDocument::fromJson(line).object());
    return dump;
}

} // namespace MutagenOracle
