/*
 * Runs the "script run" verb. It parses the options, reads the script text, compiles it with a
 * ScriptEngine and runs it with a host that offers a file list, a line printer and a save action.
 * With --folder the list is the session's own, loaded by loadFolder; its changes are printed
 * afterwards and written only with --save. Without --folder the script gets an empty list of its
 * own. SIGINT during the run or the final save only sets an atomic flag, which the host and
 * saveAll read to stop early.
 */
#include "CliSupport.h"
#include "Commands.h"
#include "FolderSupport.h"

#include "platform/CodePage.h"
#include "scripting/binding/TagBinding.h"
#include "scripting/engine/ScriptEngine.h"
#include "session/Session.h"
#include "tags/TaggedFileList.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <memory>

namespace Cli {
namespace {

// Set by the SIGINT handler and read by the script host and by the stop callback given to saveAll.
std::atomic<bool> interruptRequested {false};

extern "C" void onInterrupt(int)
{
    interruptRequested.store(true);
}

// Scripts are UTF-8 (with or without a byte-order mark); files written on Windows are in the
// legacy code page.
QString scriptText(const QByteArray &bytes)
{
    // The three UTF-8 byte-order-mark bytes are removed before decoding; any other text goes to
    // CodePage.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return CodePage::fromUtf8OrLegacy(bytes);
}

constexpr auto Usage = "usage: orlenta-cli script run FILE.trpas [--folder DIR] [-r] [--autocorrect] [--save]";

struct ScriptOptions
{
    // The script path exactly as it was given.
    QString script;
    FolderOptions folder;
    // Only true after --folder named an existing directory, whose absolute path is then in
    // folder.folder.
    bool withFolder = false;
};

std::optional<ScriptOptions> parseScriptOptions(const QStringList &arguments)
{
    // "run" must be the first argument; the options after it can come in any order.
    if (arguments.isEmpty() || arguments.at(0) != u"run") {
        printError(QLatin1StringView(Usage));
        return std::nullopt;
    }
    ScriptOptions options;
    auto fail = [](const QString &message) {
        printError(QStringLiteral("script: ") + message);
        return std::nullopt;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--folder") {
            if (i + 1 == arguments.size())
                return fail(QStringLiteral("--folder needs a folder"));
            const QFileInfo folder(arguments.at(++i));
            if (!folder.isDir())
                return fail(QStringLiteral("%1: is not a folder").arg(arguments.at(i)));
            options.folder.folder = folder.absoluteFilePath();
            options.withFolder = true;
        } else if (argument == u"-r" || argument == u"--recursive") {
            options.folder.recursive = true;
        } else if (argument == u"--autocorrect") {
            options.folder.autocorrect = true;
        } else if (argument == u"--save") {
            options.folder.save = true;
        } else if (argument.startsWith(u'-') && argument != u"-") {
            return fail(QStringLiteral("unknown option \"%1\"").arg(argument));
        } else if (options.script.isEmpty()) {
            options.script = argument;
        } else {
            return fail(QLatin1StringView(Usage));
        }
    }
    if (options.script.isEmpty())
        return fail(QLatin1StringView(Usage));
    // -r and --autocorrect only act on a loaded folder. --save is not checked here.
    if (!options.withFolder && (options.folder.recursive || options.folder.autocorrect))
        return fail(QStringLiteral("-r and --autocorrect work on a folder: give one with --folder"));
    return options;
}

// SIGINT sets the interrupt flag while a script runs; the previous handler comes back after.
class InterruptScope
{
public:
    InterruptScope()
    {
        // Reset on every scope so that an interrupt from an earlier scope does not stop the next
        // step.
        interruptRequested.store(false);
        m_previous = std::signal(SIGINT, onInterrupt);
    }
    ~InterruptScope() { std::signal(SIGINT, m_previous); }
    InterruptScope(const InterruptScope &) = delete;
    InterruptScope &operator=(const InterruptScope &) = delete;

private:
    void (*m_previous)(int) = nullptr;
};

} // namespace

int runScript(TSession &session, const QStringList &arguments)
{
    const auto options = parseScriptOptions(arguments);
    if (!options)
        return UsageError;
    QFile file(options->script);
    if (!file.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("%1: %2").arg(options->script, file.errorString()));
        return 1;
    }
    const QString source = scriptText(file.readAll());

    // Without a folder, Files is an empty list of the script's own: the data folder stays untouched.
    std::unique_ptr<TTaggedFileList> ownList;
    TTaggedFileList *files = nullptr;
    int loadStatus = 0;
    if (options->withFolder) {
        files = &loadFolder(session, options->folder);
        // Load problems do not stop the script; they only make the final status at least 1.
        loadStatus = files->LoadProblems().isEmpty() ? 0 : 1;
    } else {
        // A list built with TWithoutDatabases, so the script's list uses none of the session's
        // data.
        ownList = std::make_unique<TTaggedFileList>(TTaggedFileList::TWithoutDatabases {});
        files = ownList.get();
    }
    // The snapshot is taken before AutoCorrect, so the autocorrect changes show up in
    // printChanges.
    const auto before = snapshot(*files);
    if (options->folder.autocorrect)
        files->AutoCorrect();

    auto stopRequested = [] { return interruptRequested.load(); };
    int saveStatus = 0;
    Script::ScriptEngine engine;
    auto printLine = [](const QString &line) {
        out() << line << '\n';
        out().flush();
    };
    TagScript::TScriptHost host(
        engine, {files, printLine, [&] { saveStatus = std::max(saveStatus, saveAll(*files, stopRequested)); }});
    // WriteLn is declared and bound before compile, so scripts can call it.
    engine.declarations().addRoutine(QStringLiteral("procedure WriteLn(const S: string);"));
    engine.bindRoutine(QStringLiteral("WriteLn"), [printLine](Script::HostCall &c) { printLine(c.string(0)); });
    const bool compiled = engine.compile(source);
    // Messages are printed even when compiling succeeds, because the engine can report messages
    // without failing.
    for (const QString &message : engine.messageLines())
        err() << message << '\n';
    err().flush();
    if (!compiled)
        return 1;

    bool ran = false;
    {
        // The handler and the host's flag are active only while execute runs; the flag is removed
        // from the host before the scope restores the old handler.
        const InterruptScope interrupts;
        host.setInterruptFlag(&interruptRequested);
        ran = engine.execute();
        host.setInterruptFlag(nullptr);
    }
    out().flush();
    if (!ran) {
        err() << engine.errorMessage() << '\n';
        err().flush();
        return 1;
    }
    // Without a folder nothing is printed afterwards; only the script's own saves count.
    if (!options->withFolder)
        return saveStatus;
    // pendingOnly leaves out files the script already saved.
    printChanges(*files, before, true);
    if (!options->folder.save) {
        bool pending = false;
        // The loop stops at the first file that still has changes.
        for (int i = 0; i < files->Count() && !pending; ++i)
            pending = files->Item(i).TagOrFileChanged();
        if (pending)
            out() << "Nothing more was written (use --save to write the changes).\n";
        return std::max(saveStatus, loadStatus);
    }
    // A new scope covers the final save, so Ctrl+C can stop it between files.
    const InterruptScope interrupts;
    return std::max({saveStatus, saveAll(*files, stopRequested), loadStatus});
}

} // namespace Cli
