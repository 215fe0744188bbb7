/*
 * Evaluates set, array-literal and membership expressions, and runs the statements whose bodies
 * live outside the header: SetLength, Include/Exclude, case, try/except and try/finally. Sets are
 * 256-bit bitsets kept behind the shared handle `Value::h`, and a null handle reads as the empty
 * set. Every node here that produces a set builds a new `SetData` instead of changing the one it
 * read, so other values that hold the old handle keep their contents. Statements hand back a
 * `Flow` that callers pass up unchanged, and runtime errors travel as `RuntimeError` exceptions.
 */
#include "StmtNodes.h"

namespace Script {

namespace {

// Limits of SetLength: larger requests are refused instead of exhausting the machine.
constexpr std::int64_t MaxArrayLength = std::int64_t(1) << 24;

} // namespace

// The left operand is evaluated before the right. Add is union, Sub keeps the bits of x that are
// not in y, and any other op (the parser's Mul) is intersection. For example, [1,2] - [2,3] gives
// x & ~y = [1].
void SetBinary::eval(Runtime &rt, Value &out)
{
    Value a, b;
    l->eval(rt, a);
    r->eval(rt, b);
    auto result = std::make_shared<SetData>();
    const std::bitset<256> x = a.h ? static_cast<SetData *>(a.h.get())->bits : std::bitset<256>();
    const std::bitset<256> y = b.h ? static_cast<SetData *>(b.h.get())->bits : std::bitset<256>();
    switch (op) {
    case BinOp::Add:
        result->bits = x | y;
        break;
    case BinOp::Sub:
        result->bits = x & ~y;
        break;
    default:
        result->bits = x & y;
        break;
    }
    out.h = std::move(result);
}

// Le is the subset test, meaning no bit of x lies outside y. Ge is the superset test. For example,
// [1] <= [1,2] gives x & ~y = {}, so the result is 1. Lt and Gt fall to 0, and comparison never
// builds this node for them.
std::int64_t SetCompare::evalInt(Runtime &rt)
{
    Value a, b;
    l->eval(rt, a);
    r->eval(rt, b);
    const std::bitset<256> x = a.h ? static_cast<SetData *>(a.h.get())->bits : std::bitset<256>();
    const std::bitset<256> y = b.h ? static_cast<SetData *>(b.h.get())->bits : std::bitset<256>();
    switch (op) {
    case CmpOp::Eq:
        return x == y;
    case CmpOp::Ne:
        return x != y;
    case CmpOp::Le:
        return (x & ~y).none();
    case CmpOp::Ge:
        return (y & ~x).none();
    default:
        return 0;
    }
}

// Both operands are evaluated before the range check. A value outside 0..255 therefore yields
// false rather than raising, and the set expression's side effects still happen.
std::int64_t InSetExpr::evalInt(Runtime &rt)
{
    const std::int64_t v = l->evalInt(rt);
    Value s;
    r->eval(rt, s);
    if (v < 0 || v > 255 || !s.h)
        return 0;
    return static_cast<SetData *>(s.h.get())->bits.test(size_t(v));
}

// The item is evaluated once and the elements are evaluated in order, stopping at the first match.
// Elements after a match are never evaluated. String mode compares `s`, and ordinal mode compares
// integers.
std::int64_t InListExpr::evalInt(Runtime &rt)
{
    if (strings) {
        Value v;
        item->eval(rt, v);
        for (auto &e : elements) {
            Value x;
            e->eval(rt, x);
            if (x.s == v.s)
                return 1;
        }
        return 0;
    }
    const std::int64_t v = item->evalInt(rt);
    for (auto &e : elements)
        if (e->evalInt(rt) == v)
            return 1;
    return 0;
}

// A value outside 0..255 raises OutOfRange. Duplicate values just set the same bit again.
void SetConstructor::eval(Runtime &rt, Value &out)
{
    auto data = std::make_shared<SetData>();
    for (auto &e : elements) {
        const std::int64_t v = e->evalInt(rt);
        if (v < 0 || v > 255)
            raise(ErrorKind::OutOfRange);
        data->bits.set(size_t(v));
    }
    out.h = std::move(data);
}

void ArrayConstructor::eval(Runtime &rt, Value &out)
{
    auto data = std::make_shared<ArrayData>();
    // The items are sized first so that each element evaluates straight into its own slot.
    data->items.resize(elements.size());
    for (size_t i = 0; i < elements.size(); ++i)
        elements[i]->eval(rt, data->items[i]);
    out.h = std::move(data);
}

Flow SetLengthStmt::exec(Runtime &rt)
{
    // A negative length is clamped to 0. The length is evaluated before the target is resolved.
    const std::int64_t n = std::max<std::int64_t>(0, length->evalInt(rt));
    Value *t = target->ref(rt);
    if (isString) {
        if (n > MaxStringLength)
            raise(ErrorKind::OutOfMemory);
        // New characters are filled with QChar(0), and shrinking cuts the tail.
        t->s.resize(qsizetype(n), QChar(0));
        return Flow::Normal;
    }
    if (n > MaxArrayLength)
        raise(ErrorKind::OutOfMemory);
    auto *old = static_cast<ArrayData *>(t->h.get());
    // Only this variable sees the array: resize it where it is (amortised growth).
    if (old && t->h.use_count() == 1) {
        old->items.resize(size_t(n));
        return Flow::Normal;
    }
    // Shared with another variable or held by a var argument: the resized array is a new one, with
    // its own copies of the records and static arrays in it.
    auto data = std::make_shared<ArrayData>();
    if (old) {
        // Only the first min(n, old size) items are copied. For example, with 5 old items, n = 3
        // copies 3 items and n = 8 copies 5, and the resize below then adds 3 default Values.
        const size_t kept = size_t(std::min<std::int64_t>(n, std::int64_t(old->items.size())));
        data->items.reserve(size_t(n));
        for (size_t i = 0; i < kept; ++i)
            data->items.push_back(copyValue(old->items[i], elem));
    }
    // When there was no old array, this creates n default Values.
    data->items.resize(size_t(n));
    t->h = std::move(data);
    return Flow::Normal;
}

Flow IncludeStmt::exec(Runtime &rt)
{
    // The element is evaluated before the target is resolved and before the range check.
    const std::int64_t v = element->evalInt(rt);
    Value *t = target->ref(rt);
    if (v < 0 || v > 255)
        raise(ErrorKind::OutOfRange);
    // The old bits are copied into a new set, so a set shared with another value keeps its bits.
    // `include` false clears the bit instead.
    auto data = std::make_shared<SetData>();
    if (t->h)
        data->bits = static_cast<SetData *>(t->h.get())->bits;
    data->bits.set(size_t(v), include);
    t->h = std::move(data);
    return Flow::Normal;
}

// The selector is evaluated once. Labels are evaluated each time, in order, and the first matching
// label wins. Ranges include both ends, and string ranges use QString ordering.
Flow CaseStmt::exec(Runtime &rt)
{
    Value sel;
    selector->eval(rt, sel);
    for (auto &branch : branches) {
        for (auto &label : branch.labels) {
            bool match = false;
            if (strings) {
                Value lo;
                label.low->eval(rt, lo);
                if (label.high) {
                    Value hi;
                    label.high->eval(rt, hi);
                    match = sel.s >= lo.s && sel.s <= hi.s;
                } else {
                    match = sel.s == lo.s;
                }
            } else {
                const std::int64_t lo = label.low->evalInt(rt);
                // Because of `&&`, the high bound is evaluated only when the selector is at least
                // the low bound.
                match = label.high ? (sel.i >= lo && sel.i <= label.high->evalInt(rt)) : sel.i == lo;
            }
            if (match)
                return branch.statement ? run(branch.statement.get(), rt) : Flow::Normal;
        }
    }
    return elsePart ? run(elsePart.get(), rt) : Flow::Normal;
}

// A fatal error is rethrown untouched. Otherwise the handler runs with the runtime's exception
// kind, param and last exception set to this error.
Flow TryExceptStmt::exec(Runtime &rt)
{
    try {
        return body ? run(body.get(), rt) : Flow::Normal;
    } catch (const RuntimeError &e) {
        if (e.fatal)
            throw;
        const ErrorKind savedKind = rt.exceptionKind;
        const QString savedParam = rt.exceptionParam;
        auto savedLast = std::move(rt.lastException);
        rt.exceptionKind = e.kind;
        rt.exceptionParam = e.param;
        rt.lastException = std::make_unique<RuntimeError>(e);
        // Restore's destructor puts the saved state back on every exit from the handler, including
        // an exception thrown by the handler itself. Nested handlers therefore each see their own
        // error, and the outer state returns afterwards.
        struct Restore
        {
            Runtime &rt;
            ErrorKind kind;
            QString param;
            std::unique_ptr<RuntimeError> last;
            ~Restore()
            {
                rt.exceptionKind = kind;
                rt.exceptionParam = param;
                rt.lastException = std::move(last);
            }
        } restore {rt, savedKind, savedParam, std::move(savedLast)};
        return handler ? run(handler.get(), rt) : Flow::Normal;
    }
}

// If the body throws, the finally part runs and the same exception is rethrown. An exception
// thrown by the finally part replaces it. After a normal run of the body, a non-Normal flow from
// the finally part overrides the body's flow.
Flow TryFinallyStmt::exec(Runtime &rt)
{
    Flow f = Flow::Normal;
    try {
        if (body)
            f = run(body.get(), rt);
    } catch (...) {
        if (finallyPart)
            run(finallyPart.get(), rt);
        throw;
    }
    if (finallyPart) {
        const Flow g = run(finallyPart.get(), rt);
        if (g != Flow::Normal)
            return g;
    }
    return f;
}

} // namespace Script
