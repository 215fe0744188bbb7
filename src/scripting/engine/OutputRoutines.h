#pragma once

#include "ScriptEngine.h"

#include <functional>

namespace Script {

// Declares and binds "procedure ShowMessage(const S: string)" and "procedure WriteLn(const S: string)"
// for hosts without a window (the command line, tests, benchmarks): both hand one line to `writeLine`.
void installOutputRoutines(ScriptEngine &engine, std::function<void(const QString &)> writeLine);

} // namespace Script
