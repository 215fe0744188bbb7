#pragma once

#include "Runtime.h"
#include "Types.h"

#include <memory>
#include <vector>

// The compiled form of a script: a tree of expression and statement nodes whose names are already
// resolved to slots, routines and host callables. Nodes evaluate themselves.
namespace Script {

struct Expr
{
    const Type *type = nullptr;
    int row = 0, col = 0;

    virtual ~Expr() = default;
    virtual void eval(Runtime &rt, Value &out) = 0;
    // Typed shortcuts; nodes of integer, ordinal and real type override them to avoid a Value.
    virtual std::int64_t evalInt(Runtime &rt)
    {
        Value v;
        eval(rt, v);
        return v.i;
    }
    virtual double evalReal(Runtime &rt)
    {
        Value v;
        eval(rt, v);
        return v.d;
    }
    // The storage of a variable designator, or nullptr when the node is not one.
    virtual Value *ref(Runtime &) { return nullptr; }
    // As ref(), for a reference that outlives this evaluation (a var argument): also sets `owner`
    // to the heap block holding the storage, so that keeping `owner` keeps the storage valid even
    // when the script resizes or replaces what held it. Variables need no owner.
    virtual Value *ownedRef(Runtime &rt, std::shared_ptr<HeapData> &) { return ref(rt); }
    virtual bool isVariable() const { return false; }
    virtual bool isConstant() const { return false; }
};

using ExprPtr = std::unique_ptr<Expr>;

enum class Flow : std::uint8_t { Normal, Break, Continue, Exit };

struct Stmt
{
    int row = 0, col = 0;

    virtual ~Stmt() = default;
    virtual Flow exec(Runtime &rt) = 0;
};

using StmtPtr = std::unique_ptr<Stmt>;

// Runs a statement; an error gets the position of the innermost statement it came from.
inline Flow run(Stmt *s, Runtime &rt)
{
    try {
        return s->exec(rt);
    } catch (RuntimeError &e) {
        if (!e.located) {
            e.row = s->row;
            e.col = s->col;
            e.located = true;
        }
        throw;
    }
}

} // namespace Script
