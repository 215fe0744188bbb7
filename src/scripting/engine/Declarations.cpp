/*
 * Records host declarations as a flat list of Entry values in call order, which the compiler later
 * reads from front to back. Class members go through a ClassDeclaration that appends to its
 * owner's list and tags each entry with the class name. Members therefore land after their class
 * entry and after anything added before them.
 */
#include "Declarations.h"

namespace Script {

Declarations::ClassDeclaration &Declarations::ClassDeclaration::method(const QString &declaration)
{
    // A member entry keeps the class name in name and the declaration text in text.
    m_owner.m_entries.push_back({Entry::Member, m_name, declaration, {}, PropertyAccess::ReadWrite, false});
    return *this;
}

Declarations::ClassDeclaration &Declarations::ClassDeclaration::property(
    const QString &declaration, PropertyAccess access)
{
    m_owner.m_entries.push_back({Entry::Property, m_name, declaration, {}, access, false});
    return *this;
}

Declarations::ClassDeclaration &Declarations::ClassDeclaration::defaultProperty(const QString &propertyName)
{
    // The property name goes into text; nothing here checks that such a property was declared.
    m_owner.m_entries.push_back({Entry::Default, m_name, propertyName, {}, PropertyAccess::Read, false});
    return *this;
}

void Declarations::addType(const QString &name, const QString &definition)
{
    m_entries.push_back({Entry::Type, name, definition, {}, PropertyAccess::Read, false});
}

void Declarations::addConstant(const QString &name, const QString &typeName, const Value &value)
{
    m_entries.push_back({Entry::Constant, name, typeName, value, PropertyAccess::Read, false});
}

void Declarations::addIntConstant(const QString &name, std::int64_t value, const QString &typeName)
{
    addConstant(name, typeName, Value::ofInt(value));
}

void Declarations::addStringConstant(const QString &name, const QString &value)
{
    addConstant(name, QStringLiteral("string"), Value::ofString(value));
}

void Declarations::addVariable(const QString &name, const QString &typeName)
{
    m_entries.push_back({Entry::Variable, name, typeName, {}, PropertyAccess::ReadWrite, false});
}

void Declarations::addRoutine(const QString &declaration)
{
    // The name is left empty; the routine's name appears only in its declaration text.
    m_entries.push_back({Entry::Routine, QString(), declaration, {}, PropertyAccess::Read, false});
}

void Declarations::addForwardClass(const QString &name)
{
    m_entries.push_back({Entry::ForwardClass, name, QString(), {}, PropertyAccess::Read, false});
}

Declarations::ClassDeclaration Declarations::addClass(const QString &name, const QString &parentName, bool abstract)
{
    m_entries.push_back({Entry::Class, name, parentName, {}, PropertyAccess::Read, abstract});
    // The returned builder holds a reference to this object, so it must not outlive it.
    return ClassDeclaration(*this, name);
}

void Declarations::append(const Declarations &other)
{
    // The other entries go after ours and keep their order, so they may use names declared here.
    m_entries.insert(m_entries.end(), other.m_entries.begin(), other.m_entries.end());
}

} // namespace Script
