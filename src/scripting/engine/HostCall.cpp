/*
 * Keeps host callables in a hash keyed by lower-case names, and finds a member's callable by
 * walking from an object's class up to the class that declares the member.
 */
#include "HostCall.h"

namespace Script {

void Bindings::bind(const QString &key, HostFunction function)
{
    // The key is lowered here, but find() does not lower its argument, so lookups must already use
    // lower case. The generation count rises on every bind so that a change can be detected.
    m_functions.insert(key.toLower(), std::make_shared<const HostFunction>(std::move(function)));
    ++m_generation;
}

const HostFunction *Bindings::find(const QString &key) const
{
    const auto it = m_functions.constFind(key);
    return it == m_functions.cend() ? nullptr : it->get();
}

QString Bindings::memberKey(const ClassInfo *cls, const QString &member, bool setter)
{
    // A key is the class's lower-case name, a dot and the lower-case member name, for example
    // "tstrings.add". Setters get ":=" appended.
    QString key = cls->lowerName + QStringLiteral(".") + member.toLower();
    if (setter)
        key += QStringLiteral(":=");
    return key;
}

const HostFunction *Bindings::findMember(const ClassInfo *cls, const MemberInfo &member, bool setter) const
{
    // Tries each class from cls upward and stops after the member's owner, so bindings on classes
    // above the owner are never used.
    for (const ClassInfo *c = cls; c; c = c->parent) {
        if (const HostFunction *f = find(memberKey(c, member.name, setter)))
            return f;
        if (c == member.owner)
            break;
    }
    return nullptr;
}

} // namespace Script
