/*
 * Tree nodes the interpreter evaluates for script expressions. Each node reads its operands
 * through eval, evalInt or evalReal. Most nodes write their result into one field of a Value: i
 * for ordinals and Booleans, d for reals, s for strings, and h or p for heap data and routines.
 * Designators also expose ref, the address of the Value they name, so reads and writes go straight
 * to a global slot, a frame slot or an element in shared heap data; ownedRef also hands back the
 * heap block holding that address. Integer arithmetic wraps through unsigned math and is then cut
 * to the width of its IntKind.
 */
#pragma once

#include "Nodes.h"
#include "ValueOps.h"

// Expression nodes: constants, variables, element access, conversions and operators.
namespace Script {

// Longest string a script may build; longer ones are refused before memory runs out.
inline constexpr qsizetype MaxStringLength = qsizetype(1) << 28;

// Base of nodes whose natural result is an integer (also Boolean, Char, enumerations).
struct IntExpr : Expr
{
    // Only out.i is written; the other fields of out keep what they held.
    void eval(Runtime &rt, Value &out) override { out.i = evalInt(rt); }
    std::int64_t evalInt(Runtime &rt) override = 0;
};

struct RealExpr : Expr
{
    void eval(Runtime &rt, Value &out) override { out.d = evalReal(rt); }
    double evalReal(Runtime &rt) override = 0;
};

struct ConstExpr final : Expr
{
    Value value;
    void eval(Runtime &, Value &out) override { out = value; }
    // evalInt and evalReal read the field that matches the caller's type, while eval copies the
    // whole Value.
    std::int64_t evalInt(Runtime &) override { return value.i; }
    double evalReal(Runtime &) override { return value.d; }
    bool isConstant() const override { return true; }
};

struct VarExpr : Expr
{
    int slot = 0;
    void eval(Runtime &rt, Value &out) override { out = *ref(rt); }
    std::int64_t evalInt(Runtime &rt) override { return ref(rt)->i; }
    double evalReal(Runtime &rt) override { return ref(rt)->d; }
    bool isVariable() const override { return true; }
};

struct GlobalVar final : VarExpr
{
    Value *ref(Runtime &rt) override { return rt.globals() + slot; }
};

struct LocalVar final : VarExpr
{
    // Local slots are offsets from the current frame pointer rt.fp.
    Value *ref(Runtime &rt) override { return rt.fp + slot; }
};

// A var/out parameter: the slot holds the address of the caller's variable.
struct RefParam final : VarExpr
{
    // The slot holds a pointer to the caller's Value, so reads and writes reach the caller's
    // variable.
    Value *ref(Runtime &rt) override { return static_cast<Value *>(const_cast<void *>(rt.fp[slot].p)); }
};

// A with-designator or var parameter held by address in a global slot (main block).
struct RefGlobal final : VarExpr
{
    Value *ref(Runtime &rt) override { return static_cast<Value *>(const_cast<void *>(rt.globals()[slot].p)); }
};

// Base of designators below another expression (fields, elements).
struct SubExpr : Expr
{
    ExprPtr base;
    Value hold; // keeps a non-variable base alive while its part is used
    Value *baseRef(Runtime &rt)
    {
        // A variable base is used in place, so writes through a field or element change that
        // variable. Any other base is evaluated into hold, which is reset first to drop the
        // previous value; the returned pointer lasts only until the next call.
        if (base->isVariable())
            return base->ref(rt);
        hold = Value();
        base->eval(rt, hold);
        return &hold;
    }
    void eval(Runtime &rt, Value &out) override { out = *ref(rt); }
    std::int64_t evalInt(Runtime &rt) override { return ref(rt)->i; }
    double evalReal(Runtime &rt) override { return ref(rt)->d; }
    bool isVariable() const override { return base->isVariable(); }
};

struct FieldExpr final : SubExpr
{
    const Type *recordType = nullptr;
    int index = 0;
    Value *ref(Runtime &rt) override { return &recordOf(*baseRef(rt), recordType)->fields[size_t(index)]; }
    Value *ownedRef(Runtime &rt, std::shared_ptr<HeapData> &owner) override
    {
        Value *b = baseRef(rt);
        RecordData *record = recordOf(*b, recordType);
        // Hands back the record's heap block so the caller can keep it alive while it uses the
        // field pointer.
        owner = b->h;
        return &record->fields[size_t(index)];
    }
};

struct StaticIndexExpr final : SubExpr
{
    const Type *arrayType = nullptr;
    ExprPtr index;
    Value *ref(Runtime &rt) override { return element(rt, nullptr); }
    Value *ownedRef(Runtime &rt, std::shared_ptr<HeapData> &owner) override { return element(rt, &owner); }

private:
    Value *element(Runtime &rt, std::shared_ptr<HeapData> *owner)
    {
        // The index is evaluated before the base and checked against the declared bounds before
        // the address is formed: for array[5..9], index 7 is items[2].
        const std::int64_t i = index->evalInt(rt);
        Value *b = baseRef(rt);
        if (i < arrayType->low || i > arrayType->high)
            raise(ErrorKind::OutOfRange);
        ArrayData *data = staticArrayOf(*b, arrayType);
        if (owner)
            *owner = b->h;
        return &data->items[size_t(i - arrayType->low)];
    }
};

struct DynIndexExpr final : SubExpr
{
    ExprPtr index;
    bool isVariable() const override { return true; } // elements of a dynamic array are shared storage
    Value *ref(Runtime &rt) override { return element(rt, nullptr); }
    Value *ownedRef(Runtime &rt, std::shared_ptr<HeapData> &owner) override { return element(rt, &owner); }

private:
    Value *element(Runtime &rt, std::shared_ptr<HeapData> *owner)
    {
        const std::int64_t i = index->evalInt(rt);
        Value *b = baseRef(rt);
        auto *data = static_cast<ArrayData *>(b->h.get());
        // Dynamic arrays are zero-based; a nil array (no data) and any index outside 0..size-1
        // raise OutOfRange.
        if (!data || i < 0 || i >= std::int64_t(data->items.size()))
            raise(ErrorKind::OutOfRange);
        if (owner)
            *owner = b->h;
        return &data->items[size_t(i)];
    }
};

// S[I] read as a Char.
struct StrIndexExpr final : IntExpr
{
    ExprPtr base;
    ExprPtr index;
    std::int64_t evalInt(Runtime &rt) override
    {
        const std::int64_t i = index->evalInt(rt);
        // Indexing is 1-based. A variable is read in place without copying its string, and any
        // other base is evaluated into a temporary. The result is a UTF-16 code unit.
        if (base->isVariable()) {
            const QString &s = base->ref(rt)->s;
            if (i < 1 || i > s.size())
                raiseText(ErrorKind::OutOfRange, QStringLiteral("Out of string range"));
            return s.at(qsizetype(i - 1)).unicode();
        }
        Value v;
        base->eval(rt, v);
        if (i < 1 || i > v.s.size())
            raiseText(ErrorKind::OutOfRange, QStringLiteral("Out of string range"));
        return v.s.at(qsizetype(i - 1)).unicode();
    }
};

// Conversions the compiler inserts.
struct IntToReal final : RealExpr
{
    ExprPtr e;
    double evalReal(Runtime &rt) override { return double(e->evalInt(rt)); }
};

struct CharToStr final : Expr
{
    ExprPtr e;
    // Only the low 16 bits of the ordinal survive the char16_t conversion.
    void eval(Runtime &rt, Value &out) override { out.s = QString(QChar(char16_t(e->evalInt(rt)))); }
};

// An ordinal value seen as another ordinal type (Ord, enum casts, Integer(C)), truncated to an
// integer type's width.
struct OrdinalCast final : IntExpr
{
    ExprPtr e;
    IntKind kind = IntKind::Int64;
    bool truncate = false;
    std::int64_t evalInt(Runtime &rt) override
    {
        const std::int64_t v = e->evalInt(rt);
        return truncate ? truncateInt(kind, v) : v;
    }
};

struct ToVariantExpr final : Expr
{
    ExprPtr e;
    void eval(Runtime &rt, Value &out) override
    {
        e->eval(rt, out);
        // Converts from the operand's type, whereas FromVariantExpr converts to this node's own
        // type.
        toVariant(out, e->type);
    }
};

struct FromVariantExpr final : Expr
{
    ExprPtr e;
    void eval(Runtime &rt, Value &out) override
    {
        e->eval(rt, out);
        fromVariant(out, type);
    }
    std::int64_t evalInt(Runtime &rt) override
    {
        // The integer goes through eval, so the variant conversion runs first.
        Value v;
        eval(rt, v);
        return v.i;
    }
};

// A checked class cast: `TStringList(O)` and `O as TStringList`.
struct ClassCastExpr final : Expr
{
    ExprPtr e;
    const ClassInfo *cls = nullptr;
    void eval(Runtime &rt, Value &out) override
    {
        e->eval(rt, out);
        // nil passes any class cast; only a non-nil object of an unrelated class raises
        // TypeMismatch.
        if (out.h && !objectOf(out)->classInfo()->inheritsFrom(cls))
            raiseText(ErrorKind::TypeMismatch, QStringLiteral("Cannot cast an object"));
    }
};

struct IsExpr final : IntExpr
{
    ExprPtr e;
    const ClassInfo *cls = nullptr;
    std::int64_t evalInt(Runtime &rt) override
    {
        Value v;
        e->eval(rt, v);
        // nil is never an instance of any class.
        return v.h && objectOf(v)->classInfo()->inheritsFrom(cls);
    }
};

struct NegInt final : IntExpr
{
    ExprPtr e;
    IntKind kind = IntKind::Integer;
    std::int64_t evalInt(Runtime &rt) override
    {
        // Negation in unsigned arithmetic wraps instead of overflowing, so the minimum Int64 stays
        // itself before truncateInt applies the kind.
        return truncateInt(kind, std::int64_t(std::uint64_t(0) - std::uint64_t(e->evalInt(rt))));
    }
};

struct NegReal final : RealExpr
{
    ExprPtr e;
    double evalReal(Runtime &rt) override { return -e->evalReal(rt); }
};

struct NotBool final : IntExpr
{
    ExprPtr e;
    std::int64_t evalInt(Runtime &rt) override { return e->evalInt(rt) ? 0 : 1; }
};

struct NotInt final : IntExpr
{
    ExprPtr e;
    IntKind kind = IntKind::Integer;
    std::int64_t evalInt(Runtime &rt) override { return truncateInt(kind, ~e->evalInt(rt)); }
};

struct BinaryExpr
{
    ExprPtr l, r;
};

template <BinOp op>
struct IntBinary final : IntExpr, BinaryExpr
{
    IntKind kind = IntKind::Integer;
    std::int64_t evalInt(Runtime &rt) override
    {
        const std::int64_t a = l->evalInt(rt);
        const std::int64_t b = r->evalInt(rt);
        // Add, Sub and Mul wrap in 64-bit unsigned arithmetic, which avoids signed overflow, and
        // are then cut to the kind; every other operator goes to intBinary.
        if constexpr (op == BinOp::Add) {
            return truncateInt(kind, std::int64_t(std::uint64_t(a) + std::uint64_t(b)));
        } else if constexpr (op == BinOp::Sub) {
            return truncateInt(kind, std::int64_t(std::uint64_t(a) - std::uint64_t(b)));
        } else if constexpr (op == BinOp::Mul) {
            return truncateInt(kind, std::int64_t(std::uint64_t(a) * std::uint64_t(b)));
        } else {
            return intBinary(op, kind, a, b);
        }
    }
};

template <CmpOp op>
struct IntCompare final : IntExpr, BinaryExpr
{
    std::int64_t evalInt(Runtime &rt) override
    {
        const std::int64_t a = l->evalInt(rt);
        const std::int64_t b = r->evalInt(rt);
        if constexpr (op == CmpOp::Eq)
            return a == b;
        else if constexpr (op == CmpOp::Ne)
            return a != b;
        else if constexpr (op == CmpOp::Lt)
            return a < b;
        else if constexpr (op == CmpOp::Gt)
            return a > b;
        else if constexpr (op == CmpOp::Le)
            return a <= b;
        else
            return a >= b;
    }
};

struct RealBinary final : RealExpr, BinaryExpr
{
    BinOp op = BinOp::Add;
    double evalReal(Runtime &rt) override
    {
        // a is taken into a local so the left operand is always evaluated before the right.
        const double a = l->evalReal(rt);
        return realBinary(op, a, r->evalReal(rt));
    }
};

struct RealCompare final : IntExpr, BinaryExpr
{
    CmpOp op = CmpOp::Eq;
    std::int64_t evalInt(Runtime &rt) override
    {
        const double a = l->evalReal(rt);
        return compareWith(op, a, r->evalReal(rt));
    }
};

struct BoolAnd final : IntExpr, BinaryExpr
{
    // && skips the right operand when the left is false, and BoolOr does the same when the left is
    // true; BoolXor always evaluates both.
    std::int64_t evalInt(Runtime &rt) override { return l->evalInt(rt) && r->evalInt(rt); }
};

struct BoolOr final : IntExpr, BinaryExpr
{
    std::int64_t evalInt(Runtime &rt) override { return l->evalInt(rt) || r->evalInt(rt); }
};

struct BoolXor final : IntExpr, BinaryExpr
{
    std::int64_t evalInt(Runtime &rt) override { return (l->evalInt(rt) != 0) != (r->evalInt(rt) != 0); }
};

struct StrConcat final : Expr, BinaryExpr
{
    void eval(Runtime &rt, Value &out) override
    {
        l->eval(rt, out);
        Value right;
        r->eval(rt, right);
        // The length is checked before appending: a result longer than MaxStringLength (2^28
        // UTF-16 units) raises OutOfMemory instead of being built.
        if (out.s.size() + right.s.size() > MaxStringLength)
            raise(ErrorKind::OutOfMemory);
        out.s += right.s;
    }
};

struct StrCompare final : IntExpr, BinaryExpr
{
    CmpOp op = CmpOp::Eq;
    std::int64_t evalInt(Runtime &rt) override
    {
        Value a, b;
        l->eval(rt, a);
        r->eval(rt, b);
        return compareWith(op, a.s, b.s);
    }
};

// Objects, procedural values and nil compared by identity.
struct RefCompare final : IntExpr, BinaryExpr
{
    bool equal = true;
    std::int64_t evalInt(Runtime &rt) override
    {
        Value a, b;
        l->eval(rt, a);
        r->eval(rt, b);
        // Both the heap pointer and the raw pointer must match, so two nils compare equal.
        const bool same = a.h.get() == b.h.get() && a.p == b.p;
        return same == equal;
    }
};

struct VariantBinary final : Expr, BinaryExpr
{
    BinOp op = BinOp::Add;
    void eval(Runtime &rt, Value &out) override
    {
        Value a, b;
        l->eval(rt, a);
        r->eval(rt, b);
        variantBinary(op, a, b, out);
    }
};

struct VariantCompare final : IntExpr, BinaryExpr
{
    CmpOp op = CmpOp::Eq;
    std::int64_t evalInt(Runtime &rt) override
    {
        Value a, b;
        l->eval(rt, a);
        r->eval(rt, b);
        return variantCompare(op, a, b);
    }
};

struct SetBinary final : Expr, BinaryExpr
{
    BinOp op = BinOp::Add;
    void eval(Runtime &rt, Value &out) override;
};

struct SetCompare final : IntExpr, BinaryExpr
{
    CmpOp op = CmpOp::Eq;
    std::int64_t evalInt(Runtime &rt) override;
};

struct InSetExpr final : IntExpr, BinaryExpr
{
    std::int64_t evalInt(Runtime &rt) override;
};

// `X in [A, B, C]` with elements of any type (strings included): compared one by one.
struct InListExpr final : IntExpr
{
    ExprPtr item;
    std::vector<ExprPtr> elements;
    bool strings = false;
    std::int64_t evalInt(Runtime &rt) override;
};

struct SetConstructor final : Expr
{
    std::vector<ExprPtr> elements;
    void eval(Runtime &rt, Value &out) override;
};

// `[A, B]` passed for an open array, or `array of const` (elements already converted).
struct ArrayConstructor final : Expr
{
    std::vector<ExprPtr> elements;
    void eval(Runtime &rt, Value &out) override;
};

// `[A, B]` before the compiler knows whether it is a set or an array; never evaluated as such.
struct BracketListExpr final : Expr
{
    std::vector<ExprPtr> elements;
    // Reaching this at run time means a bracket list was never resolved into a set or an array, so
    // it raises InternalError.
    void eval(Runtime &, Value &) override { raise(ErrorKind::InternalError); }
    bool isConstant() const override { return false; }
};

struct StrLength final : IntExpr
{
    ExprPtr e;
    std::int64_t evalInt(Runtime &rt) override
    {
        // A variable's length is read in place, without copying the string.
        if (e->isVariable())
            return e->ref(rt)->s.size();
        Value v;
        e->eval(rt, v);
        return v.s.size();
    }
};

struct DynArrayLength final : IntExpr
{
    ExprPtr e;
    int offset = 0; // -1 for High
    std::int64_t evalInt(Runtime &rt) override
    {
        Value v;
        e->eval(rt, v);
        auto *data = static_cast<ArrayData *>(v.h.get());
        // A nil array counts as empty: Length gives 0, and High, with offset -1, gives -1.
        return (data ? std::int64_t(data->items.size()) : 0) + offset;
    }
};

struct AssignedExpr final : IntExpr
{
    ExprPtr e;
    std::int64_t evalInt(Runtime &rt) override
    {
        Value v;
        e->eval(rt, v);
        // True when either a heap reference or a routine pointer is set.
        return v.h != nullptr || v.p != nullptr;
    }
};

struct SuccPredExpr final : IntExpr
{
    ExprPtr e;
    int delta = 1;
    bool isInteger = false;
    IntKind kind = IntKind::Integer;
    std::int64_t evalInt(Runtime &rt) override
    {
        const std::int64_t v = e->evalInt(rt) + delta;
        // Only integer types are cut to their width; other ordinals get the raw sum, so Succ of an
        // enumeration's last value goes one past it.
        return isInteger ? truncateInt(kind, v) : v;
    }
};

} // namespace Script
