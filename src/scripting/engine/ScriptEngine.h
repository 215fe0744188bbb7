#pragma once

#include "Declarations.h"
#include "HostCall.h"
#include "Parser.h"
#include "Program.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Compiles and runs Pascal Script programs. A host declares its types, routines, classes and
// variables as declaration texts (in the compile event, or once before), binds them by name to
// C++ callables, and sets its variables in the execute event.
namespace Script {

class ScriptEngine
{
public:
    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine &) = delete;
    ScriptEngine &operator=(const ScriptEngine &) = delete;

    // Declarations that stay for every compile.
    Declarations &declarations() { return m_declarations; }
    // Called at the start of each compile to add the host's declarations.
    std::function<void(Declarations &)> onCompile;
    // Called before each run, after the script is loaded: the host sets its variables.
    std::function<void(ScriptEngine &)> onExecute;

    // Binding by name. Routines: "ShowMessage"; members: class and member name; property setters
    // get the index arguments followed by the new value.
    Bindings &bindings() { return m_bindings; }
    void bindRoutine(const QString &name, HostFunction function);
    void bindMethod(const QString &className, const QString &name, HostFunction function);
    void bindProperty(const QString &className, const QString &name, HostFunction getter, HostFunction setter = {});

    // Unit names `uses` accepts (default: Classes, SysUtils, DateUtils, StrUtils, Math, Variants).
    void setAcceptedUnits(const QStringList &units) { m_acceptedUnits = units; }

    bool compile(const QString &source);
    const std::vector<CompileMessage> &messages() const { return m_messages; }
    // The messages as the host lists them: one "[Error] (row:col): text" per line.
    QStringList messageLines() const;

    // Runs the compiled script; false after a run-time error (see the error accessors).
    bool execute();
    QString errorText() const { return m_errorText; }
    int errorRow() const { return m_errorRow; }
    int errorCol() const { return m_errorCol; }
    // "[Runtime Error] (row:col): text"
    QString errorMessage() const;

    // During onExecute and host calls: the current run.
    Runtime *runtime() const { return m_runtime; }
    const ClassInfo *findClass(const QString &name) const;
    bool setVariable(const QString &name, const Value &value);
    template <class T>
    bool setObjectVariable(const QString &name, T *object, const QString &className)
    {
        const ClassInfo *cls = findClass(className);
        if (!cls || !m_runtime)
            return false;
        Value v;
        v.h = wrapHostObject(*m_runtime, object, cls);
        return setVariable(name, v);
    }

    // Set from another thread or a signal handler to stop a running script.
    void setInterruptFlag(const std::atomic<bool> *flag) { m_interrupt = flag; }
    // Native stack a run may use for script recursion (bytes).
    void setStackLimit(std::ptrdiff_t bytes) { m_stackLimit = bytes; }

private:
    Declarations m_declarations;
    Declarations m_standard;
    Bindings m_bindings;
    QStringList m_acceptedUnits;
    std::unique_ptr<Program> m_program;
    std::vector<CompileMessage> m_messages;
    Runtime *m_runtime = nullptr;
    const std::atomic<bool> *m_interrupt = nullptr;
    std::ptrdiff_t m_stackLimit = std::ptrdiff_t(3) << 20;
    QString m_errorText;
    int m_errorRow = 0;
    int m_errorCol = 0;
};

} // namespace Script
