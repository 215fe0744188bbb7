#pragma once

#include "ExprNodes.h"

// Statement nodes.
namespace Script {

struct AssignInt final : Stmt
{
    ExprPtr target, value;
    IntKind kind = IntKind::Integer;
    Flow exec(Runtime &rt) override
    {
        const std::int64_t v = value->evalInt(rt);
        target->ref(rt)->i = truncateInt(kind, v);
        return Flow::Normal;
    }
};

// Boolean, Char, enumerations: stored as they are.
struct AssignOrdinal final : Stmt
{
    ExprPtr target, value;
    Flow exec(Runtime &rt) override
    {
        const std::int64_t v = value->evalInt(rt);
        target->ref(rt)->i = v;
        return Flow::Normal;
    }
};

struct AssignReal final : Stmt
{
    ExprPtr target, value;
    bool single = false;
    Flow exec(Runtime &rt) override
    {
        double v = value->evalReal(rt);
        if (single)
            v = double(float(v));
        target->ref(rt)->d = v;
        return Flow::Normal;
    }
};

struct AssignValue final : Stmt
{
    ExprPtr target, value;
    const Type *type = nullptr;
    Flow exec(Runtime &rt) override
    {
        Value v;
        value->eval(rt, v);
        Value *t = target->ref(rt);
        if (type->isAggregateValue())
            *t = copyValue(v, type);
        else
            *t = std::move(v);
        return Flow::Normal;
    }
};

// `S := S + A + B`: appends in place instead of copying S.
struct StrAppend final : Stmt
{
    ExprPtr target;
    std::vector<ExprPtr> parts;
    Flow exec(Runtime &rt) override
    {
        for (auto &part : parts) {
            Value v;
            part->eval(rt, v);
            QString &s = target->ref(rt)->s;
            if (s.size() + v.s.size() > MaxStringLength)
                raise(ErrorKind::OutOfMemory);
            s += v.s;
        }
        return Flow::Normal;
    }
};

// `S[I] := C`
struct StrCharAssign final : Stmt
{
    ExprPtr target, index, value;
    Flow exec(Runtime &rt) override
    {
        const std::int64_t c = value->evalInt(rt);
        const std::int64_t i = index->evalInt(rt);
        QString &s = target->ref(rt)->s;
        if (i < 1 || i > s.size())
            raiseText(ErrorKind::OutOfRange, QStringLiteral("Out of string range"));
        s[qsizetype(i - 1)] = QChar(char16_t(c));
        return Flow::Normal;
    }
};

struct IncDecStmt final : Stmt
{
    ExprPtr target, amount; // amount may be empty (1)
    bool decrement = false;
    bool truncate = true;
    IntKind kind = IntKind::Integer;
    Flow exec(Runtime &rt) override
    {
        std::int64_t n = amount ? amount->evalInt(rt) : 1;
        Value *t = target->ref(rt);
        const std::uint64_t r
            = decrement ? std::uint64_t(t->i) - std::uint64_t(n) : std::uint64_t(t->i) + std::uint64_t(n);
        t->i = truncate ? truncateInt(kind, std::int64_t(r)) : std::int64_t(r);
        return Flow::Normal;
    }
};

struct SetLengthStmt final : Stmt
{
    ExprPtr target, length;
    bool isString = false;
    const Type *elem = nullptr; // arrays: the element type, for copies of records and static arrays
    Flow exec(Runtime &rt) override;
};

struct IncludeStmt final : Stmt
{
    ExprPtr target, element;
    bool include = true;
    Flow exec(Runtime &rt) override;
};

struct BlockStmt final : Stmt
{
    std::vector<StmtPtr> statements;
    Flow exec(Runtime &rt) override
    {
        for (auto &s : statements) {
            const Flow f = run(s.get(), rt);
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    }
};

struct IfStmt final : Stmt
{
    ExprPtr condition;
    StmtPtr thenPart, elsePart;
    Flow exec(Runtime &rt) override
    {
        if (condition->evalInt(rt))
            return thenPart ? run(thenPart.get(), rt) : Flow::Normal;
        return elsePart ? run(elsePart.get(), rt) : Flow::Normal;
    }
};

struct WhileStmt final : Stmt
{
    ExprPtr condition;
    StmtPtr body;
    Flow exec(Runtime &rt) override
    {
        while (condition->evalInt(rt)) {
            rt.checkInterrupt();
            if (body) {
                const Flow f = run(body.get(), rt);
                if (f == Flow::Break)
                    break;
                if (f == Flow::Exit)
                    return f;
            }
        }
        return Flow::Normal;
    }
};

struct RepeatStmt final : Stmt
{
    std::vector<StmtPtr> body;
    ExprPtr condition;
    Flow exec(Runtime &rt) override
    {
        for (;;) {
            rt.checkInterrupt();
            for (auto &s : body) {
                const Flow f = run(s.get(), rt);
                if (f == Flow::Break)
                    return Flow::Normal;
                if (f == Flow::Exit)
                    return f;
                if (f == Flow::Continue)
                    break;
            }
            if (condition->evalInt(rt))
                return Flow::Normal;
        }
    }
};

// `for V := A to B do S`: B is evaluated again before every pass, V steps after the body.
struct ForStmt final : Stmt
{
    ExprPtr variable, from, to;
    StmtPtr body;
    bool down = false;
    bool truncate = false;
    IntKind kind = IntKind::Integer;
    Flow exec(Runtime &rt) override
    {
        // The loop tests the counter's next value before it wraps into the counter's type, so a
        // bound at the limit of that type (255 for a Byte, 0 downwards for a Word) ends the loop.
        std::int64_t next = from->evalInt(rt);
        variable->ref(rt)->i = next;
        for (;;) {
            const std::int64_t bound = to->evalInt(rt);
            if (down ? next < bound : next > bound)
                break;
            rt.checkInterrupt();
            if (body) {
                const Flow f = run(body.get(), rt);
                if (f == Flow::Break)
                    break;
                if (f == Flow::Exit)
                    return f;
            }
            Value *v = variable->ref(rt);
            if (v->i == (down ? INT64_MIN : INT64_MAX))
                break; // an Int64 counter has no next value
            next = down ? v->i - 1 : v->i + 1;
            v->i = truncate ? truncateInt(kind, next) : next;
        }
        return Flow::Normal;
    }
};

struct CaseLabel
{
    ExprPtr low, high; // high empty for a single value
};

struct CaseBranch
{
    std::vector<CaseLabel> labels;
    StmtPtr statement;
};

struct CaseStmt final : Stmt
{
    ExprPtr selector;
    bool strings = false;
    std::vector<CaseBranch> branches;
    StmtPtr elsePart;
    Flow exec(Runtime &rt) override;
};

struct TryExceptStmt final : Stmt
{
    StmtPtr body, handler;
    Flow exec(Runtime &rt) override;
};

struct TryFinallyStmt final : Stmt
{
    StmtPtr body, finallyPart;
    Flow exec(Runtime &rt) override;
};

struct FlowStmt final : Stmt
{
    Flow flow = Flow::Break;
    Flow exec(Runtime &) override { return flow; }
};

// `with R do S`: the designator is evaluated once into a hidden slot. A record variable is held by
// its address; a record that is an element or a field is held by its storage, which then stays
// valid and in place whatever the body does to the array or record around it.
struct WithStmt final : Stmt
{
    struct Binding
    {
        ExprPtr slot; // LocalVar/GlobalVar of the hidden slot
        ExprPtr value;
        bool byAddress = false;
        const Type *record = nullptr; // set when the slot shares the storage of a record designator
    };
    std::vector<Binding> bindings;
    StmtPtr body;
    Flow exec(Runtime &rt) override
    {
        struct Release
        {
            std::vector<Binding> &bindings;
            Runtime &rt;
            ~Release()
            {
                for (auto &b : bindings)
                    *b.slot->ref(rt) = Value();
            }
        } release {bindings, rt};
        for (auto &b : bindings) {
            if (b.byAddress) {
                b.slot->ref(rt)->p = b.value->ref(rt);
            } else if (b.record) {
                Value *storage = b.value->ref(rt);
                recordOf(*storage, b.record);
                b.slot->ref(rt)->h = storage->h;
            } else {
                Value v;
                b.value->eval(rt, v);
                *b.slot->ref(rt) = std::move(v);
            }
        }
        return body ? run(body.get(), rt) : Flow::Normal;
    }
};

} // namespace Script
