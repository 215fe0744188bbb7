#pragma once

#include <QString>

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

// Run-time values of the script engine. A value's type is known when the script is compiled, so a
// value carries no tag of its own except inside a Variant (and the elements of `array of const`).
namespace Script {

struct ClassInfo;

// Run-time kind of a Variant's content.
enum class VarKind : std::uint8_t { Empty, Null, Integer, Real, String, Boolean, Object };

// Base of everything a value keeps on the heap.
struct HeapData
{
    virtual ~HeapData() = default;
};

struct Value
{
    union {
        std::int64_t i; // integers, Char (one UTF-16 unit), Boolean, enumerations
        double d; // reals
        const void *p; // procedural values (the routine), references of var parameters
    };
    QString s; // strings
    std::shared_ptr<HeapData> h; // arrays, records, sets, objects
    VarKind vk = VarKind::Empty; // Variant content only

    Value()
        : i(0)
    { }
    static Value ofInt(std::int64_t v)
    {
        Value r;
        r.i = v;
        return r;
    }
    static Value ofReal(double v)
    {
        Value r;
        r.d = v;
        return r;
    }
    static Value ofString(const QString &v)
    {
        Value r;
        r.s = v;
        return r;
    }
};

// Arrays (static and dynamic) and records hold their elements as values.
struct ArrayData : HeapData
{
    std::vector<Value> items;
};

struct RecordData : HeapData
{
    std::vector<Value> fields;
};

// Sets are immutable once built, so sharing them between variables is safe.
struct SetData : HeapData
{
    std::bitset<256> bits;
};

// An object a script can reach. Objects the script creates are owned by the script (Free destroys
// them); objects the host hands out stay the host's and may not be freed by a script.
class ScriptObject : public HeapData
{
public:
    ScriptObject(const ClassInfo *cls, bool ownedByScript)
        : m_class(cls)
        , m_owned(ownedByScript)
    { }

    const ClassInfo *classInfo() const { return m_class; }
    bool ownedByScript() const { return m_owned; }
    // Freed by the script, or gone on the host's side (see setLifetime).
    bool isFreed() const { return m_freed || (m_tracked && m_lifetime.expired()); }
    // A host object the host may destroy while the script still refers to it: once `token`
    // expires, every use of this object is a run-time error instead of a use of freed memory.
    void setLifetime(std::weak_ptr<const void> token)
    {
        m_lifetime = std::move(token);
        m_tracked = true;
    }
    // Around each host call that gets this object as Self or as an argument: an object that
    // mirrors host data takes it in before and gives changes back after.
    virtual void beforeHostCall() { }
    virtual void afterHostCall() { }
    // Releases what the object holds; afterwards every use is a run-time error.
    void release()
    {
        if (!m_freed) {
            m_freed = true;
            destroyNative();
        }
    }
    virtual const void *nativeAddress() const { return nullptr; }

protected:
    virtual void destroyNative() { }

private:
    const ClassInfo *m_class;
    bool m_owned;
    bool m_freed = false;
    bool m_tracked = false;
    std::weak_ptr<const void> m_lifetime;
};

// A script object wrapping a C++ object of type T, owned by the script or borrowed from the host.
template <class T>
class HostObject : public ScriptObject
{
public:
    HostObject(const ClassInfo *cls, T *object, bool ownedByScript)
        : ScriptObject(cls, ownedByScript)
        , m_object(object)
    { }
    // Owned by the script through `keeper`, which holds `object` (or what `object` is part of).
    HostObject(const ClassInfo *cls, T *object, std::shared_ptr<void> keeper)
        : ScriptObject(cls, true)
        , m_object(object)
        , m_keeper(std::move(keeper))
    { }
    ~HostObject() override { HostObject::destroyNative(); }

    T *object() const { return isFreed() ? nullptr : m_object; }
    const void *nativeAddress() const override { return m_object; }

protected:
    void destroyNative() override
    {
        if (m_keeper)
            m_keeper.reset();
        else if (ownedByScript())
            delete m_object;
        m_object = nullptr;
    }

private:
    T *m_object;
    std::shared_ptr<void> m_keeper;
};

inline ScriptObject *objectOf(const Value &v)
{
    return static_cast<ScriptObject *>(v.h.get());
}

} // namespace Script
