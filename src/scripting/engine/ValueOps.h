#pragma once

#include "Types.h"
#include "Value.h"

// Operations on values that need their static type: zero values, copies of value-type aggregates,
// Variant conversions and arithmetic.
namespace Script {

// The storage of a record or static array, created on first use (a zeroed value has none).
RecordData *recordOf(Value &v, const Type *recordType);
ArrayData *staticArrayOf(Value &v, const Type *arrayType);

// A copy with value semantics: records and static arrays are copied deeply; dynamic arrays and
// objects stay shared references.
Value copyValue(const Value &v, const Type *type);
// Prepares `v` (a zeroed storage) for a value of `type`.
void assignValue(Value &target, const Value &source, const Type *type);

// Variant kind of a value of static type `type`.
VarKind variantKindOf(const Type *type);
// Converts a value of static type `type` to a Variant (in place).
void toVariant(Value &v, const Type *type);
// Converts a Variant to `type`; throws Type Mismatch or Null variant error.
void fromVariant(Value &v, const Type *type);

enum class BinOp : std::uint8_t { Add, Sub, Mul, Divide, IntDiv, Mod, And, Or, Xor, Shl, Shr };
enum class CmpOp : std::uint8_t { Eq, Ne, Lt, Gt, Le, Ge };

void variantBinary(BinOp op, const Value &a, const Value &b, Value &out);
bool variantCompare(CmpOp op, const Value &a, const Value &b);
QString variantToString(const Value &v);

template <class T>
bool compareWith(CmpOp op, const T &a, const T &b)
{
    switch (op) {
    case CmpOp::Eq:
        return a == b;
    case CmpOp::Ne:
        return a != b;
    case CmpOp::Lt:
        return a < b;
    case CmpOp::Gt:
        return b < a;
    case CmpOp::Le:
        return !(b < a);
    case CmpOp::Ge:
        return !(a < b);
    }
    return false;
}

std::int64_t intBinary(BinOp op, IntKind kind, std::int64_t a, std::int64_t b);
double realBinary(BinOp op, double a, double b);

} // namespace Script
