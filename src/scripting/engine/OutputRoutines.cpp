/*
 * Declares ShowMessage and WriteLn to the engine and binds both to one callable that passes the
 * string argument to the host's writeLine.
 */
#include "OutputRoutines.h"

namespace Script {

void installOutputRoutines(ScriptEngine &engine, std::function<void(const QString &)> writeLine)
{
    engine.declarations().addRoutine(QStringLiteral("procedure ShowMessage(const S: string);"));
    engine.declarations().addRoutine(QStringLiteral("procedure WriteLn(const S: string);"));
    // writeLine is captured by value, so the binding stays usable after this function returns.
    auto line = [writeLine](HostCall &c) { writeLine(c.string(0)); };
    engine.bindRoutine(QStringLiteral("ShowMessage"), line);
    engine.bindRoutine(QStringLiteral("WriteLn"), line);
}

} // namespace Script
