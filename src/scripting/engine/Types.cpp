/*
 * Answers the compiler's questions about script types. Field and member lookups ignore letter
 * case, and class queries walk the parent chain from the class itself up to the root. Integer
 * kinds get a display name and a wrap to their width.
 */
#include "Types.h"

namespace Script {

// Returns the first field whose name matches ignoring case, or -1 when none does, so callers must
// check for -1 before indexing fields.
int Type::fieldIndex(const QString &fieldName) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Parameter names are not compared. Types are compared by pointer, so two equal-looking types at
// different addresses differ.
bool Signature::sameAs(const Signature &other) const
{
    if (params.size() != other.params.size() || result != other.result)
        return false;
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].type != other.params[i].type || params[i].mode != other.params[i].mode)
            return false;
    return true;
}

const MemberInfo *ClassInfo::findMember(const QString &lowerMemberName) const
{
    // The class's own members are searched before its parents', so a descendant's member hides an
    // ancestor's member of the same name.
    for (const ClassInfo *c = this; c; c = c->parent)
        for (const auto &m : c->members)
            if (m->name.compare(lowerMemberName, Qt::CaseInsensitive) == 0)
                return m.get();
    return nullptr;
}

const MemberInfo *ClassInfo::findDefaultProperty() const
{
    for (const ClassInfo *c = this; c; c = c->parent)
        if (c->defaultProperty)
            return c->defaultProperty;
    return nullptr;
}

bool ClassInfo::inheritsFrom(const ClassInfo *ancestor) const
{
    // A class counts as inheriting from itself.
    for (const ClassInfo *c = this; c; c = c->parent)
        if (c == ancestor)
            return true;
    return false;
}

const char *intKindName(IntKind kind)
{
    switch (kind) {
    case IntKind::Byte:
        return "Byte";
    case IntKind::ShortInt:
        return "ShortInt";
    case IntKind::Word:
        return "Word";
    case IntKind::SmallInt:
        return "SmallInt";
    case IntKind::Cardinal:
        return "Cardinal";
    case IntKind::Integer:
        return "Integer";
    case IntKind::Int64:
        return "Int64";
    }
    return "Integer";
}

// Wraps by plain conversion to the kind's width, e.g. Byte 300 gives 44 and ShortInt 200 gives
// -56.
std::int64_t truncateInt(IntKind kind, std::int64_t value)
{
    switch (kind) {
    case IntKind::Byte:
        return std::uint8_t(value);
    case IntKind::ShortInt:
        return std::int8_t(value);
    case IntKind::Word:
        return std::uint16_t(value);
    case IntKind::SmallInt:
        return std::int16_t(value);
    case IntKind::Cardinal:
        return std::uint32_t(value);
    case IntKind::Integer:
        return std::int32_t(value);
    case IntKind::Int64:
        return value;
    }
    return value;
}

} // namespace Script
