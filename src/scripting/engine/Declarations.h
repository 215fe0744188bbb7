#pragma once

#include "Value.h"

#include <QString>
#include <QStringList>

#include <vector>

// What a host declares to the compiler, as Pascal declaration texts, before a script is compiled.
// The compiler reads them in the order given, so a name must be declared before it is used.
namespace Script {

enum class PropertyAccess : std::uint8_t { Read, Write, ReadWrite };

class Declarations
{
public:
    struct Entry
    {
        enum Kind : std::uint8_t { Type, Constant, Variable, Routine, Class, ForwardClass, Member, Property, Default };
        Kind kind;
        QString name; // type, constant, variable or class name; the class of a member
        QString text; // type definition, declaration text, parent class
        Value value; // constants
        PropertyAccess access = PropertyAccess::ReadWrite;
        bool abstract = false;
    };

    // A class with its members; returned by addClass so members can follow.
    class ClassDeclaration
    {
    public:
        ClassDeclaration(Declarations &owner, QString name)
            : m_owner(owner)
            , m_name(std::move(name))
        { }
        // "Constructor Create", "Function Add : TTaggedFile", "Procedure Clear"
        ClassDeclaration &method(const QString &declaration);
        // "Title : WideString", "Items[Index : Integer] : TTaggedFile"
        ClassDeclaration &property(const QString &declaration, PropertyAccess access);
        ClassDeclaration &defaultProperty(const QString &propertyName);

    private:
        Declarations &m_owner;
        QString m_name;
    };

    // "( qdcBase1, qdcStrings2 )", "Procedure ( Current, Max : integer)", "TStringList", "set of TGenre"
    void addType(const QString &name, const QString &definition);
    // Integer, real, string or Boolean constants; `typeName` is any declared type name.
    void addConstant(const QString &name, const QString &typeName, const Value &value);
    void addIntConstant(const QString &name, std::int64_t value, const QString &typeName = QStringLiteral("LongInt"));
    void addStringConstant(const QString &name, const QString &value);
    // A global variable the host binds before each run.
    void addVariable(const QString &name, const QString &typeName);
    // "Function FindFilename( AFilename : WideString) : TTaggedFile" or "procedure ShowMessage(const S: string);"
    void addRoutine(const QString &declaration);
    void addForwardClass(const QString &name);
    ClassDeclaration addClass(const QString &name, const QString &parentName, bool abstract = false);

    const std::vector<Entry> &entries() const { return m_entries; }
    void clear() { m_entries.clear(); }
    void append(const Declarations &other);

private:
    std::vector<Entry> m_entries;
};

} // namespace Script
