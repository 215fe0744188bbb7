#pragma once

#include "HostCall.h"
#include "Nodes.h"

// Calls: script routines, host routines, methods, properties, constructors, procedural values.
namespace Script {

struct ScriptRoutine
{
    QString name;
    Signature sig;
    StmtPtr body;
    int frameSize = 0;
    int firstParamSlot = 0; // slot 0 is Result in functions
    bool hasBody = false;
    bool forward = false;
    bool used = false;
    int row = 0, col = 0;
};

struct HostRoutine
{
    QString name;
    Signature sig;
    QString key; // binding name in lower case
};

// Where a member call finds its host callable; remembers the last object class it served.
struct MemberSite
{
    const MemberInfo *member = nullptr;
    bool setter = false;
    const ClassInfo *cachedClass = nullptr;
    const HostFunction *cachedFunction = nullptr;
    int cachedGeneration = -1;

    const HostFunction &resolve(Runtime &rt, const ClassInfo *cls);
};

// Calls `function` with the arguments evaluated (by reference where the parameter asks for it);
// `extra`, when given, is passed after them (the value of a property write).
void callHost(Runtime &rt, const HostFunction &function, ScriptObject *self, std::vector<ExprPtr> &args,
    const std::vector<Param> &params, Expr *extra, Value &out, const ClassInfo *target = nullptr);

void callScript(Runtime &rt, const ScriptRoutine &routine, std::vector<ExprPtr> &args, Value &out);

// Evaluates an object expression for a member access; nil and freed objects are run-time errors.
ScriptObject *evalObject(Runtime &rt, Expr *e, Value &holder);

struct ScriptCallExpr final : Expr
{
    const ScriptRoutine *routine = nullptr;
    std::vector<ExprPtr> args;
    void eval(Runtime &rt, Value &out) override { callScript(rt, *routine, args, out); }
    std::int64_t evalInt(Runtime &rt) override
    {
        Value v;
        callScript(rt, *routine, args, v);
        return v.i;
    }
    double evalReal(Runtime &rt) override
    {
        Value v;
        callScript(rt, *routine, args, v);
        return v.d;
    }
};

struct HostCallExpr final : Expr
{
    const HostRoutine *routine = nullptr;
    const HostFunction *cached = nullptr;
    int cachedGeneration = -1;
    std::vector<ExprPtr> args;
    void eval(Runtime &rt, Value &out) override;
};

struct MethodCallExpr final : Expr
{
    ExprPtr object;
    MemberSite site;
    std::vector<ExprPtr> args;
    void eval(Runtime &rt, Value &out) override;
};

struct PropertyGetExpr final : Expr
{
    ExprPtr object;
    MemberSite site;
    std::vector<ExprPtr> args;
    void eval(Runtime &rt, Value &out) override;
};

struct ConstructorExpr final : Expr
{
    const ClassInfo *target = nullptr;
    MemberSite site;
    std::vector<ExprPtr> args;
    void eval(Runtime &rt, Value &out) override;
};

struct ProcVarCallExpr final : Expr
{
    ExprPtr proc;
    std::vector<ExprPtr> args;
    void eval(Runtime &rt, Value &out) override;
};

// `@Routine`: a procedural value.
struct RoutineRefExpr final : Expr
{
    const ScriptRoutine *routine = nullptr;
    void eval(Runtime &, Value &out) override { out.p = routine; }
};

// Evaluates an expression for its effects (a call used as a statement).
struct CallStmt final : Stmt
{
    ExprPtr call;
    Flow exec(Runtime &rt) override
    {
        Value discard;
        call->eval(rt, discard);
        return Flow::Normal;
    }
};

struct PropertySetStmt final : Stmt
{
    ExprPtr object;
    MemberSite site;
    std::vector<ExprPtr> args;
    ExprPtr value;
    Flow exec(Runtime &rt) override;
};

// `O.Free`: destroys an object the script owns; nothing on nil; host objects refuse.
struct FreeStmt final : Stmt
{
    ExprPtr object;
    Flow exec(Runtime &rt) override;
};

} // namespace Script
