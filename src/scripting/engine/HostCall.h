#pragma once

#include "Runtime.h"
#include "Types.h"

#include <QHash>

#include <functional>
#include <memory>
#include <typeinfo>

// What a host routine sees of a call from a script, and the table that binds declared routines
// and members to C++ callables by name.
namespace Script {

class HostCall
{
public:
    HostCall(
        Runtime &rt, ScriptObject *self, Value *const *argv, int argc, Value &result, const ClassInfo *target = nullptr)
        : m_rt(rt)
        , m_self(self)
        , m_argv(argv)
        , m_argc(argc)
        , m_result(result)
        , m_target(target)
    { }

    Runtime &runtime() const { return m_rt; }
    int count() const { return m_argc; }
    // The argument; for var and out parameters, the script's variable itself.
    Value &arg(int index) const { return *m_argv[index]; }
    const QString &string(int index) const { return m_argv[index]->s; }
    std::int64_t integer(int index) const { return m_argv[index]->i; }
    double real(int index) const { return m_argv[index]->d; }
    bool boolean(int index) const { return m_argv[index]->i != 0; }
    ScriptObject *object(int index) const { return objectOf(*m_argv[index]); }
    // The C++ object behind an object argument, or nullptr for nil or an object of another kind.
    template <class T>
    T *objectAs(int index) const
    {
        auto *wrapper = hostObject<T>(object(index));
        return wrapper ? wrapper->object() : nullptr;
    }

    ScriptObject *selfObject() const { return m_self; }
    // The C++ object a method is called on; a run-time error when it is not a T.
    template <class T>
    T *self() const
    {
        auto *wrapper = hostObject<T>(m_self);
        T *object = wrapper ? wrapper->object() : nullptr;
        if (!object)
            raise(ErrorKind::NullPointerException);
        return object;
    }
    // The class a constructor is asked to create (a descendant of the declaring class).
    const ClassInfo *targetClass() const { return m_target; }

    Value &result() const { return m_result; }
    void setResult(std::int64_t v) const { m_result.i = v; }
    void setResult(int v) const { m_result.i = v; }
    void setResult(bool v) const { m_result.i = v ? 1 : 0; }
    void setResult(double v) const { m_result.d = v; }
    void setResult(const QString &v) const { m_result.s = v; }
    void setResult(std::shared_ptr<ScriptObject> object) const { m_result.h = std::move(object); }

private:
    // The wrapper of a T; most are exactly HostObject<T>, which needs no search of the hierarchy.
    template <class T>
    static HostObject<T> *hostObject(ScriptObject *object)
    {
        if (object && typeid(*object) == typeid(HostObject<T>))
            return static_cast<HostObject<T> *>(object);
        return dynamic_cast<HostObject<T> *>(object);
    }

    Runtime &m_rt;
    ScriptObject *m_self;
    Value *const *m_argv;
    int m_argc;
    Value &m_result;
    const ClassInfo *m_target;
};

using HostFunction = std::function<void(HostCall &)>;

// Host callables by name: "showmessage" for a routine, "tstrings.add" for a method or a property
// getter, "tstrings.strings:=" for a property setter. Names are kept in lower case.
class Bindings
{
public:
    void bind(const QString &key, HostFunction function);
    const HostFunction *find(const QString &key) const;
    // The callable for a member as seen on an object of class `cls`: the binding of the nearest
    // class from `cls` up to the member's owner.
    const HostFunction *findMember(const ClassInfo *cls, const MemberInfo &member, bool setter) const;
    int generation() const { return m_generation; }

    static QString memberKey(const ClassInfo *cls, const QString &member, bool setter);

private:
    QHash<QString, std::shared_ptr<const HostFunction>> m_functions;
    int m_generation = 0;
};

// Wraps a host object for a script; the same C++ object always gives the same script object.
template <class T>
std::shared_ptr<ScriptObject> wrapHostObject(Runtime &rt, T *object, const ClassInfo *cls)
{
    if (!object)
        return nullptr;
    if (auto cached = rt.cachedWrapper(object, cls))
        return cached;
    auto wrapper = std::make_shared<HostObject<T>>(cls, object, false);
    rt.cacheWrapper(object, wrapper);
    return wrapper;
}

// A C++ object the script owns from now on (what a constructor returns).
template <class T>
std::shared_ptr<ScriptObject> adoptObject(T *object, const ClassInfo *cls)
{
    return std::make_shared<HostObject<T>>(cls, object, true);
}

} // namespace Script
