#pragma once

#include <QStringList>

class TSession;

// The verbs of orlenta-cli. Each takes the run's session and the arguments after its name and
// returns the exit status.
namespace Cli {

int runDump(TSession &session, const QStringList &arguments);
int runSet(TSession &session, const QStringList &arguments);
int runScript(TSession &session, const QStringList &arguments);
int runList(TSession &session, const QStringList &arguments);
int runAutocorrect(TSession &session, const QStringList &arguments);
int runRename(TSession &session, const QStringList &arguments);
int runFromName(TSession &session, const QStringList &arguments);
int runMusicBrainz(TSession &session, const QStringList &arguments);
int runFetch(TSession &session, const QStringList &arguments);

} // namespace Cli
