#pragma once

#include "scripting/engine/ScriptEngine.h"

#include <QString>

#include <atomic>
#include <functional>

class TTaggedFileList;

// The tag library as scripts see it: the types, constants, classes and functions the tag classes
// offer to scripts, and the host routines and the variable `Files` of a script run.
namespace TagScript {

// Declares the tag library (after the engine's standard classes) and binds every declared member.
void declareTagLibrary(Script::Declarations &declarations);
void bindTagLibrary(Script::Bindings &bindings);

// What the front end gives a script run.
struct THost
{
    // The file list `Files` stands for; SongCount is its Count.
    TTaggedFileList *files = nullptr;
    // ShowMessage: the front end shows the text (a message box, a printed line).
    std::function<void(const QString &)> showMessage;
    // SaveChanges: the front end's "Save changes" action. Without one, the files are saved here.
    std::function<void()> saveChanges;
};

// Installs the tag library and the host declarations (ShowMessage, SongCount, SaveChanges,
// Files) on an engine; `Files` is bound when each run starts. Format is the standard library's.
// The installer must outlive the engine's runs.
class TScriptHost
{
public:
    TScriptHost(Script::ScriptEngine &engine, THost host);
    TScriptHost(const TScriptHost &) = delete;
    TScriptHost &operator=(const TScriptHost &) = delete;
    ~TScriptHost();

    // The flag the engine checks; also stops the loads and saves a script starts between files.
    void setInterruptFlag(const std::atomic<bool> *flag);

private:
    struct TState;
    Script::ScriptEngine &m_engine;
    std::unique_ptr<TState> m_state;
};

} // namespace TagScript
