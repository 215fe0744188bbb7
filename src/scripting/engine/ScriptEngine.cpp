/*
 * Compiles source into a fresh Program and runs it. compile reads the standard, persistent and
 * per-compile declarations. execute first checks that every host routine and member the program
 * uses has a binding. It then runs the main block on a Runtime that exists only inside execute,
 * and m_runtime points at it only then, so setVariable and runtime() work only from onExecute or
 * host calls. Failures end as text with row and column, not as exceptions to the host.
 */
#include "ScriptEngine.h"

#include "StandardClasses.h"
#include "StandardLibrary.h"

#include <new>

namespace Script {

namespace {

constexpr int StackSlots = 1 << 16;
constexpr int MaxCallDepth = 100000;

} // namespace

ScriptEngine::ScriptEngine()
    : m_acceptedUnits {QStringLiteral("Classes"), QStringLiteral("SysUtils"), QStringLiteral("DateUtils"),
        QStringLiteral("StrUtils"), QStringLiteral("Math"), QStringLiteral("Variants")}
{
    // Both go into the declarations every compile reads and the bindings every run resolves
    // against.
    installStandardLibrary(m_standard, m_bindings);
    installStandardClasses(m_standard, m_bindings);
}

ScriptEngine::~ScriptEngine() = default;

void ScriptEngine::bindRoutine(const QString &name, HostFunction function)
{
    m_bindings.bind(name, std::move(function));
}

void ScriptEngine::bindMethod(const QString &className, const QString &name, HostFunction function)
{
    m_bindings.bind(className + QStringLiteral(".") + name, std::move(function));
}

void ScriptEngine::bindProperty(const QString &className, const QString &name, HostFunction getter, HostFunction setter)
{
    // Getter and setter get separate keys: bindProperty("TFoo", "Bar", g, s) binds "TFoo.Bar" to g
    // and "TFoo.Bar:=" to s; a null callable leaves its key unbound.
    if (getter)
        m_bindings.bind(className + QStringLiteral(".") + name, std::move(getter));
    if (setter)
        m_bindings.bind(className + QStringLiteral(".") + name + QStringLiteral(":="), std::move(setter));
}

bool ScriptEngine::compile(const QString &source)
{
    m_program = std::make_unique<Program>();
    m_messages.clear();
    Declarations perCompile;
    if (onCompile)
        onCompile(perCompile);
    try {
        Parser parser(*m_program, m_messages, m_acceptedUnits);
        parser.declare(m_standard);
        parser.declare(m_declarations);
        parser.declare(perCompile);
        parser.compile(source);
    } catch (const CompileError &e) {
        // Only the first compile error is recorded, and the program is dropped, so a later execute
        // fails with "No Main Proc".
        m_messages.push_back({CompileMessage::Error, e.row, e.col, e.text});
        m_program.reset();
        return false;
    }
    return true;
}

QStringList ScriptEngine::messageLines() const
{
    QStringList lines;
    for (const CompileMessage &m : m_messages)
        lines << m.format();
    return lines;
}

const ClassInfo *ScriptEngine::findClass(const QString &name) const
{
    return m_program ? m_program->findClass(name) : nullptr;
}

bool ScriptEngine::setVariable(const QString &name, const Value &value)
{
    if (!m_program || !m_runtime)
        return false;
    // Names match case-insensitively and the first match is written; false when no run is active
    // or no host variable has that name.
    for (const auto &v : m_program->hostVariables) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            m_runtime->globals()[v.slot] = value;
            return true;
        }
    }
    return false;
}

QString ScriptEngine::errorMessage() const
{
    return QStringLiteral("[Runtime Error] (%1:%2): %3").arg(m_errorRow).arg(m_errorCol).arg(m_errorText);
}

bool ScriptEngine::execute()
{
    m_errorText.clear();
    m_errorRow = m_errorCol = 0;
    if (!m_program) {
        m_errorText = QStringLiteral("No Main Proc");
        return false;
    }
    // Loading: every host routine and member the script uses must be bound.
    for (const Program::Use &use : m_program->uses) {
        // Members are looked up by static class, member and setter flag, routines by key; the
        // first unbound one fails before any script code runs, with its source position.
        const bool bound = use.member ? m_bindings.findMember(use.cls, *use.member, use.setter) != nullptr
                                      : m_bindings.find(use.key) != nullptr;
        if (!bound) {
            m_errorText = Script::errorText(ErrorKind::CannotImport, use.name);
            m_errorRow = use.row;
            m_errorCol = use.col;
            return false;
        }
    }
    Runtime rt(m_program->globalCount, StackSlots, MaxCallDepth);
    rt.bindings = &m_bindings;
    rt.interruptFlag = m_interrupt;
    char base = 0;
    rt.nativeStackBase = &base;
    rt.nativeStackLimit = m_stackLimit;
    m_runtime = &rt;
    // The guard clears m_runtime on every exit, exceptions included, so it never points at the
    // destroyed rt.
    struct Reset
    {
        Runtime *&runtime;
        ~Reset() { runtime = nullptr; }
    } reset {m_runtime};
    try {
        if (onExecute)
            onExecute(*this);
        if (m_program->main)
            run(m_program->main.get(), rt);
    } catch (const RuntimeError &e) {
        m_errorText = e.message();
        m_errorRow = e.row;
        m_errorCol = e.col;
        return false;
    } catch (const std::bad_alloc &) {
        m_errorText = Script::errorText(ErrorKind::OutOfMemory, QString());
        return false;
    }
    return true;
}

} // namespace Script
