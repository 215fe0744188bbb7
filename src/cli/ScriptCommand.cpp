#include "CliSupport.h"
#include "Commands.h"

#include "platform/CodePage.h"
#include "scripting/engine/OutputRoutines.h"
#include "scripting/engine/ScriptEngine.h"

#include <QFile>

#include <atomic>
#include <csignal>

namespace Cli {
namespace {

std::atomic<bool> interruptRequested {false};

extern "C" void onInterrupt(int)
{
    interruptRequested.store(true);
}

// Scripts are UTF-8 (with or without a byte-order mark); files written on Windows are in the
// legacy code page.
QString scriptText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return CodePage::fromUtf8OrLegacy(bytes);
}

} // namespace

int runScript(TSession &, const QStringList &arguments)
{
    if (arguments.size() != 2 || arguments.at(0) != u"run") {
        printError(QStringLiteral("usage: orlenta-cli script run FILE.trpas"));
        return UsageError;
    }
    const QString path = arguments.at(1);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return 1;
    }
    const QString source = scriptText(file.readAll());

    Script::ScriptEngine engine;
    Script::installOutputRoutines(engine, [](const QString &line) {
        out() << line << '\n';
        out().flush();
    });
    const bool compiled = engine.compile(source);
    for (const QString &message : engine.messageLines())
        err() << message << '\n';
    err().flush();
    if (!compiled)
        return 1;

    interruptRequested.store(false);
    engine.setInterruptFlag(&interruptRequested);
    auto previous = std::signal(SIGINT, onInterrupt);
    const bool ran = engine.execute();
    std::signal(SIGINT, previous);
    out().flush();
    if (!ran) {
        err() << engine.errorMessage() << '\n';
        err().flush();
        return 1;
    }
    return 0;
}

} // namespace Cli
