#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// The types a script works with, as the compiler sees them.
namespace Script {

struct ClassInfo;
struct Signature;

enum class TypeKind : std::uint8_t {
    Void,
    Integer,
    Boolean,
    Char,
    Enum,
    Real,
    String,
    Variant,
    Set,
    StaticArray,
    DynArray,
    OpenArray, // parameters `array of T`; `array of const` has a Variant element
    Record,
    Class,
    Procedure,
    Nil, // the type of `nil`
    BracketList, // `[a, b]` before it meets a set or an open array
};

enum class IntKind : std::uint8_t { Byte, ShortInt, Word, SmallInt, Cardinal, Integer, Int64 };

struct Field
{
    QString name;
    const struct Type *type;
};

struct Type
{
    TypeKind kind = TypeKind::Void;
    QString name;
    IntKind intKind = IntKind::Integer; // Integer
    bool single = false; // Real: 32-bit
    bool constArray = false; // OpenArray: `array of const`
    QStringList enumNames; // Enum, Boolean
    const Type *elem = nullptr; // Set, arrays, BracketList
    std::int64_t low = 0, high = -1; // StaticArray
    std::vector<Field> fields; // Record
    ClassInfo *cls = nullptr; // Class
    std::shared_ptr<Signature> sig; // Procedure

    bool isOrdinal() const
    {
        return kind == TypeKind::Integer || kind == TypeKind::Boolean || kind == TypeKind::Char
            || kind == TypeKind::Enum;
    }
    bool isNumeric() const { return kind == TypeKind::Integer || kind == TypeKind::Real; }
    bool isStringLike() const { return kind == TypeKind::String || kind == TypeKind::Char; }
    // Value types whose assignment copies the whole content.
    bool isAggregateValue() const { return kind == TypeKind::Record || kind == TypeKind::StaticArray; }
    int enumCount() const { return int(enumNames.size()); }
    int fieldIndex(const QString &fieldName) const;
};

enum class ParamMode : std::uint8_t { Value, Const, Var, Out };

struct Param
{
    QString name;
    const Type *type = nullptr;
    ParamMode mode = ParamMode::Value;
    bool byRef() const { return mode == ParamMode::Var || mode == ParamMode::Out; }
};

struct Signature
{
    std::vector<Param> params;
    const Type *result = nullptr; // nullptr for procedures

    bool sameAs(const Signature &other) const;
};

enum class MemberKind : std::uint8_t { Method, Constructor, Property };

struct MemberInfo
{
    MemberKind kind = MemberKind::Method;
    QString name;
    const ClassInfo *owner = nullptr;
    Signature sig; // methods and constructors; properties: the index parameters and the type as result
    bool canRead = false, canWrite = false; // properties
    QString bindingKey; // "class.member" in lower case, where the host binds it
};

struct ClassInfo
{
    QString name;
    QString lowerName;
    ClassInfo *parent = nullptr;
    bool abstract = false;
    bool declared = false; // false while only forward-declared
    const Type *type = nullptr;
    std::vector<std::unique_ptr<MemberInfo>> members;
    const MemberInfo *defaultProperty = nullptr;

    // Looks a member up on this class and its ancestors.
    const MemberInfo *findMember(const QString &lowerMemberName) const;
    const MemberInfo *findDefaultProperty() const;
    bool inheritsFrom(const ClassInfo *ancestor) const;
};

const char *intKindName(IntKind kind);
std::int64_t truncateInt(IntKind kind, std::int64_t value);

} // namespace Script
