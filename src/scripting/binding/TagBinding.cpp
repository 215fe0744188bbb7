/*
 * Connects the tag library and the front end's host routines to a script engine. The TScriptHost
 * constructor declares and binds the library, adds the registry-root constants, the host routines
 * and the Files variable, and installs an onExecute hook. The lambdas capture a raw pointer to the
 * heap-held TState, so they stay valid as long as the TScriptHost lives, and the destructor clears
 * the hook. At the start of each run the hook points the runtime's hostData at the run context,
 * clears its class cache and wraps the host's file list as Files.
 */
#include "TagBinding.h"

#include "BindingSupport.h"

#include "platform/Exceptions.h"
#include "tags/TaggedFileList.h"

namespace TagScript {

// Binds in the same grouping the declarations use: the file list, the files, the tags, the
// entries, then the free functions.
void bindTagLibrary(Script::Bindings &bindings)
{
    bindFileList(bindings);
    bindTaggedFile(bindings);
    bindTags(bindings);
    bindEntries(bindings);
    bindFunctions(bindings);
}

struct TScriptHost::TState
{
    THost host;
    TRunContext run;
};

TScriptHost::TScriptHost(Script::ScriptEngine &engine, THost host)
    : m_engine(engine)
    , m_state(std::make_unique<TState>())
{
    m_state->host = std::move(host);
    // run holds pointers to host and the engine, so it is filled only after host has been moved
    // into the TState it points into.
    m_state->run.host = &m_state->host;
    m_state->run.engine = &engine;

    Script::Declarations &d = engine.declarations();
    declareTagLibrary(d);
    // The registry roots for the correction settings' registry calls.
    d.addConstant(
        QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("HKEY"), Script::Value::ofInt(qint32(0x80000001u)));
    d.addConstant(
        QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("HKEY"), Script::Value::ofInt(qint32(0x80000002u)));
    // Format is the standard library's (the same declaration but for a parameter's name).
    d.addRoutine(QStringLiteral("procedure ShowMessage(const AMessage: string);"));
    d.addRoutine(QStringLiteral("function SongCount: integer;"));
    d.addRoutine(QStringLiteral("procedure SaveChanges;"));
    d.addVariable(QStringLiteral("Files"), QStringLiteral("TTaggedFileList"));

    Script::Bindings &b = engine.bindings();
    bindTagLibrary(b);
    TState *state = m_state.get();
    b.bind(QStringLiteral("showmessage"), [state](HostCall &c) {
        if (state->host.showMessage)
            state->host.showMessage(c.string(0));
    });
    b.bind(QStringLiteral("songcount"),
        [state](HostCall &c) { c.setResult(state->host.files ? state->host.files->Count() : 0); });
    // Uses the front end's save action when there is one; otherwise saves the list directly,
    // passing a callback that reads the runtime's interrupt flag (false when no flag is set), then
    // has the runtime check for an interrupt.
    b.bind(QStringLiteral("savechanges"), [state](HostCall &c) {
        if (state->host.saveChanges)
            state->host.saveChanges();
        else if (state->host.files)
            state->host.files->SaveChanges(
                [&c] { return c.runtime().interruptFlag && c.runtime().interruptFlag->load(); });
        c.runtime().checkInterrupt();
    });

    engine.onExecute = [state](Script::ScriptEngine &e) {
        Script::Runtime *rt = e.runtime();
        rt->hostData = &state->run;
        // Empties the class cache at every run start so no entry from an earlier run carries over.
        std::fill(std::begin(state->run.classes), std::end(state->run.classes), nullptr);
        if (TTaggedFileList *files = state->host.files) {
            const Script::ClassInfo *cls = e.findClass(QStringLiteral("TTaggedFileList"));
            // Files is wrapped only when the host has a list; the wrapper is tied to the list's
            // lifetime token and cached in the runtime under the list pointer before it is stored
            // in the variable.
            auto object = std::make_shared<Script::HostObject<TTaggedFileList>>(cls, files, false);
            object->setLifetime(files->LifetimeToken());
            rt->cacheWrapper(files, object);
            Script::Value value;
            value.h = std::move(object);
            e.setVariable(QStringLiteral("Files"), value);
        }
    };
}

TScriptHost::~TScriptHost()
{
    // The hook captures a pointer into m_state, which is freed right after this destructor body,
    // so it must not outlive it.
    m_engine.onExecute = nullptr;
}

void TScriptHost::setInterruptFlag(const std::atomic<bool> *flag)
{
    m_engine.setInterruptFlag(flag);
}

} // namespace TagScript
