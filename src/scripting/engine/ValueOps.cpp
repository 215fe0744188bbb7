/*
 * Gives script values their run-time behaviour. Records and static arrays get storage on first
 * use, and aggregates are copied deeply on assignment. Typed values are converted to and from
 * Variants, and integer, real and Variant arithmetic and comparison are done here. Aggregates keep
 * their content behind a shared_ptr, so copyValue is what gives them value semantics and
 * assignValue chooses between copying and sharing. Variant operations classify each operand
 * through variantToNumber, then pick string, boolean, real or integer arithmetic, and errors leave
 * through raise.
 */
#include "ValueOps.h"

#include "FloatText.h"
#include "ScriptError.h"

#include <cmath>
#include <limits>

namespace Script {

RecordData *recordOf(Value &v, const Type *recordType)
{
    // An empty h means storage was never made; one default Value per declared field is created
    // here, so a fresh Value can be passed.
    if (!v.h) {
        auto data = std::make_shared<RecordData>();
        data->fields.resize(recordType->fields.size());
        v.h = std::move(data);
    }
    return static_cast<RecordData *>(v.h.get());
}

ArrayData *staticArrayOf(Value &v, const Type *arrayType)
{
    if (!v.h) {
        auto data = std::make_shared<ArrayData>();
        // The item count is high - low + 1, e.g. bounds 1..5 give 5 items.
        data->items.resize(size_t(arrayType->high - arrayType->low + 1));
        v.h = std::move(data);
    }
    return static_cast<ArrayData *>(v.h.get());
}

Value copyValue(const Value &v, const Type *type)
{
    // Non-aggregates and unallocated aggregates are returned as they are; an empty h stays empty
    // until recordOf or staticArrayOf fills it.
    if (!type || !type->isAggregateValue() || !v.h)
        return v;
    Value copy;
    if (type->kind == TypeKind::Record) {
        auto data = std::make_shared<RecordData>();
        const auto &source = static_cast<const RecordData *>(v.h.get())->fields;
        data->fields.reserve(source.size());
        for (size_t i = 0; i < source.size(); ++i)
            data->fields.push_back(copyValue(source[i], type->fields[i].type));
        copy.h = std::move(data);
    } else {
        auto data = std::make_shared<ArrayData>();
        const auto &source = static_cast<const ArrayData *>(v.h.get())->items;
        data->items.reserve(source.size());
        for (const Value &item : source)
            data->items.push_back(copyValue(item, type->elem));
        copy.h = std::move(data);
    }
    return copy;
}

void assignValue(Value &target, const Value &source, const Type *type)
{
    // Without the copy, two record variables would share one RecordData, and a field written
    // through one would change the other.
    if (type && type->isAggregateValue())
        target = copyValue(source, type);
    else
        target = source;
}

VarKind variantKindOf(const Type *type)
{
    switch (type->kind) {
    case TypeKind::Integer:
    case TypeKind::Enum:
        return VarKind::Integer;
    case TypeKind::Real:
        return VarKind::Real;
    case TypeKind::String:
    case TypeKind::Char:
        return VarKind::String;
    case TypeKind::Boolean:
        return VarKind::Boolean;
    case TypeKind::Class:
    case TypeKind::Nil:
        return VarKind::Object;
    default:
        return VarKind::Empty;
    }
}

// Tags the value in place with its Variant kind. A Char's code unit becomes a one-character string
// so string operations see it. Sets, arrays, records and procedures have no Variant kind and raise
// TypeMismatch.
void toVariant(Value &v, const Type *type)
{
    if (type->kind == TypeKind::Variant)
        return;
    if (type->kind == TypeKind::Char)
        v.s = QString(QChar(char16_t(v.i)));
    v.vk = variantKindOf(type);
    if (type->kind == TypeKind::Variant || v.vk == VarKind::Empty)
        raise(ErrorKind::TypeMismatch);
}

namespace {

// Booleans count as integers and Empty as integer 0. A trimmed string is tried as an integer
// first, then as a real, e.g. " 12 " gives integer 12 and "1.5" gives real 1.5. Null and Object
// give false.
bool variantToNumber(const Value &v, double &real, std::int64_t &integer, bool &isReal)
{
    switch (v.vk) {
    case VarKind::Integer:
    case VarKind::Boolean:
        integer = v.i;
        isReal = false;
        return true;
    case VarKind::Real:
        real = v.d;
        isReal = true;
        return true;
    case VarKind::String: {
        bool ok = false;
        integer = v.s.trimmed().toLongLong(&ok);
        if (ok) {
            isReal = false;
            return true;
        }
        real = v.s.trimmed().toDouble(&ok);
        isReal = true;
        return ok;
    }
    case VarKind::Empty:
        integer = 0;
        isReal = false;
        return true;
    default:
        return false;
    }
}

} // namespace

// Booleans give "True" or "False". Null raises NullVariantError and an Object raises TypeMismatch.
QString variantToString(const Value &v)
{
    switch (v.vk) {
    case VarKind::Empty:
        return QString();
    case VarKind::Null:
        raise(ErrorKind::NullVariantError);
    case VarKind::Integer:
        return QString::number(v.i);
    case VarKind::Real:
        return floatToText(v.d);
    case VarKind::String:
        return v.s;
    case VarKind::Boolean:
        return v.i ? QStringLiteral("True") : QStringLiteral("False");
    case VarKind::Object:
        break;
    }
    raise(ErrorKind::TypeMismatch);
}

void fromVariant(Value &v, const Type *type)
{
    if (type->kind == TypeKind::Variant)
        return;
    if (v.vk == VarKind::Null)
        raise(ErrorKind::NullVariantError);
    // A fresh Value is built so that the old tag and content do not remain after conversion.
    Value out;
    switch (type->kind) {
    case TypeKind::String:
        out.s = variantToString(v);
        break;
    case TypeKind::Char: {
        const QString s = variantToString(v);
        // Only a string of exactly one UTF-16 unit fits a Char; "" or "ab" raises TypeMismatch.
        if (s.size() != 1)
            raise(ErrorKind::TypeMismatch);
        out.i = s.at(0).unicode();
        break;
    }
    case TypeKind::Integer:
    case TypeKind::Enum:
    case TypeKind::Boolean: {
        double real = 0;
        std::int64_t integer = 0;
        bool isReal = false;
        if (!variantToNumber(v, real, integer, isReal))
            raise(ErrorKind::TypeMismatch);
        if (isReal) {
            // Reals beyond about 9.2e18 would not fit in int64, so they are rejected. The rest
            // round to nearest, e.g. 2.5 gives 2 under the default rounding mode.
            if (!std::isfinite(real) || std::fabs(real) > 9.2e18)
                raise(ErrorKind::TypeMismatch);
            integer = std::int64_t(std::nearbyint(real));
        }
        // Integers wrap to their declared width, e.g. 300 into a Byte gives 44. Booleans become 0
        // or 1, and enumerations keep the raw number.
        out.i = type->kind == TypeKind::Integer ? truncateInt(type->intKind, integer)
                                                : (type->kind == TypeKind::Boolean ? (integer != 0) : integer);
        break;
    }
    case TypeKind::Real: {
        double real = 0;
        std::int64_t integer = 0;
        bool isReal = false;
        if (!variantToNumber(v, real, integer, isReal))
            raise(ErrorKind::TypeMismatch);
        out.d = isReal ? real : double(integer);
        break;
    }
    case TypeKind::Class:
        if (v.vk != VarKind::Object && v.vk != VarKind::Empty)
            raise(ErrorKind::TypeMismatch);
        out.h = v.h;
        break;
    default:
        raise(ErrorKind::TypeMismatch);
    }
    v = std::move(out);
}

// Arithmetic runs on uint64 so overflow wraps instead of being undefined, then truncateInt wraps
// to the kind, e.g. Byte 200 + 100 gives 44.
std::int64_t intBinary(BinOp op, IntKind kind, std::int64_t a, std::int64_t b)
{
    const auto ua = std::uint64_t(a), ub = std::uint64_t(b);
    std::uint64_t r = 0;
    switch (op) {
    case BinOp::Add:
        r = ua + ub;
        break;
    case BinOp::Sub:
        r = ua - ub;
        break;
    case BinOp::Mul:
        r = ua * ub;
        break;
    case BinOp::IntDiv:
        if (b == 0)
            raise(ErrorKind::DivideByZero);
        // A divisor of -1 becomes a wrapping negation, because INT64_MIN / -1 overflows; x mod -1
        // is 0.
        r = (b == -1) ? std::uint64_t(0) - ua : std::uint64_t(a / b);
        break;
    case BinOp::Mod:
        if (b == 0)
            raise(ErrorKind::DivideByZero);
        r = (b == -1) ? 0 : std::uint64_t(a % b);
        break;
    case BinOp::And:
        r = ua & ub;
        break;
    case BinOp::Or:
        r = ua | ub;
        break;
    case BinOp::Xor:
        r = ua ^ ub;
        break;
    case BinOp::Shl:
    case BinOp::Shr: {
        const bool wide = kind == IntKind::Int64;
        // The shift count is masked to 6 bits for Int64 and to 5 bits otherwise, so an Integer shl
        // 33 shifts by 1. Narrow kinds are masked to their width first, so ShortInt -1 shr 4 gives
        // 15.
        const unsigned count = unsigned(b) & (wide ? 63u : 31u);
        std::uint64_t u = wide ? ua : (ua & 0xFFFFFFFFu);
        if (!wide && (kind == IntKind::Byte || kind == IntKind::ShortInt))
            u &= 0xFF;
        else if (!wide && (kind == IntKind::Word || kind == IntKind::SmallInt))
            u &= 0xFFFF;
        r = op == BinOp::Shl ? (u << count) : (u >> count);
        break;
    }
    case BinOp::Divide:
        break;
    }
    return truncateInt(kind, std::int64_t(r));
}

double realBinary(BinOp op, double a, double b)
{
    double r = 0;
    switch (op) {
    case BinOp::Add:
        r = a + b;
        break;
    case BinOp::Sub:
        r = a - b;
        break;
    case BinOp::Mul:
        r = a * b;
        break;
    case BinOp::Divide:
        // 0/0 raises MathError and any other division by zero raises DivideByZero. An overflow to
        // infinity, such as 1e308 * 10, raises MathError below.
        if (b == 0)
            raise(a == 0 ? ErrorKind::MathError : ErrorKind::DivideByZero);
        r = a / b;
        break;
    default:
        raise(ErrorKind::TypeMismatch);
    }
    if (!std::isfinite(r))
        raise(ErrorKind::MathError);
    return r;
}

void variantBinary(BinOp op, const Value &a, const Value &b, Value &out)
{
    // Null in either operand makes the whole result Null.
    if (a.vk == VarKind::Null || b.vk == VarKind::Null) {
        out = Value();
        out.vk = VarKind::Null;
        return;
    }
    // Add concatenates only when both sides are strings or one side is Empty. "1" + 2 falls
    // through to the numbers and gives 3.
    if (op == BinOp::Add && (a.vk == VarKind::String || b.vk == VarKind::String)
        && (a.vk == b.vk || a.vk == VarKind::Empty || b.vk == VarKind::Empty)) {
        out = Value();
        out.s = variantToString(a) + variantToString(b);
        out.vk = VarKind::String;
        return;
    }
    double ra = 0, rb = 0;
    std::int64_t ia = 0, ib = 0;
    bool realA = false, realB = false;
    if (!variantToNumber(a, ra, ia, realA) || !variantToNumber(b, rb, ib, realB))
        raise(ErrorKind::TypeMismatch);
    out = Value();
    // Two Booleans under And, Or or Xor stay Boolean, keeping the low bit.
    if (a.vk == VarKind::Boolean && b.vk == VarKind::Boolean
        && (op == BinOp::And || op == BinOp::Or || op == BinOp::Xor)) {
        out.i = intBinary(op, IntKind::Int64, ia, ib) & 1;
        out.vk = VarKind::Boolean;
        return;
    }
    // Any real operand, or the / operator, gives a real, e.g. 7 / 2 gives 3.5. Other operators on
    // reals raise TypeMismatch.
    if (realA || realB || op == BinOp::Divide) {
        if (op != BinOp::Add && op != BinOp::Sub && op != BinOp::Mul && op != BinOp::Divide)
            raise(ErrorKind::TypeMismatch);
        out.d = realBinary(op, realA ? ra : double(ia), realB ? rb : double(ib));
        out.vk = VarKind::Real;
        return;
    }
    out.i = intBinary(op, IntKind::Int64, ia, ib);
    out.vk = VarKind::Integer;
}

bool variantCompare(CmpOp op, const Value &a, const Value &b)
{
    // With Null, = holds only when both sides are Null, and <> holds only when exactly one side
    // is.
    if (a.vk == VarKind::Null || b.vk == VarKind::Null)
        return (op == CmpOp::Eq) == (a.vk == b.vk);
    if (a.vk == VarKind::String && b.vk == VarKind::String)
        return compareWith(op, a.s, b.s);
    if (a.vk == VarKind::Object || b.vk == VarKind::Object) {
        if (op != CmpOp::Eq && op != CmpOp::Ne)
            raise(ErrorKind::TypeMismatch);
        return (a.h.get() == b.h.get()) == (op == CmpOp::Eq);
    }
    double ra = 0, rb = 0;
    std::int64_t ia = 0, ib = 0;
    bool realA = false, realB = false;
    // When a side is not numeric but one side is a string, both are compared as text, e.g. "abc"
    // against 5 compares "abc" with "5".
    if (!variantToNumber(a, ra, ia, realA) || !variantToNumber(b, rb, ib, realB)) {
        if (a.vk == VarKind::String || b.vk == VarKind::String)
            return compareWith(op, variantToString(a), variantToString(b));
        raise(ErrorKind::TypeMismatch);
    }
    if (realA || realB)
        return compareWith(op, realA ? ra : double(ia), realB ? rb : double(ib));
    return compareWith(op, ia, ib);
}

} // namespace Script
