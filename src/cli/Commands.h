#pragma once

#include <QStringList>

// The verbs of orlenta-cli. Each takes the arguments after its name and returns the exit status.
namespace Cli {

int runDump(const QStringList &arguments);
int runSet(const QStringList &arguments);
int runScript(const QStringList &arguments);
int runList(const QStringList &arguments);
int runAutocorrect(const QStringList &arguments);
int runRename(const QStringList &arguments);
int runFromName(const QStringList &arguments);

} // namespace Cli
