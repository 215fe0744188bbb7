#pragma once

#include "TagBinding.h"

#include "scripting/engine/HostCall.h"
#include "scripting/engine/ScriptStringList.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

class TTagBase;
class TTaggedFile;

// What the bindings of the tag classes share: the run's context, wrapping host objects so that a
// script's reference notices when the object goes, and arguments checked for nil and class.
namespace TagScript {

using Script::Bindings;
using Script::ClassInfo;
using Script::HostCall;
using Script::ScriptObject;
using Script::ScriptStringList;
using ObjectPtr = std::shared_ptr<ScriptObject>;

// Given to the engine for each run (Runtime::hostData).
struct TRunContext
{
    const Script::ScriptEngine *engine = nullptr;
    const THost *host = nullptr;
    const std::atomic<bool> *interrupt = nullptr;
    mutable QHash<QString, const ClassInfo *> classes;

    const ClassInfo *classNamed(const QString &name) const;
    bool interrupted() const { return interrupt && interrupt->load(); }
};

const TRunContext &context(const HostCall &c);
const ClassInfo *classNamed(const HostCall &c, const QString &name);

// A host object for the script; `lifetime` expires when the object (or what it is part of) goes.
template <class T>
ObjectPtr wrap(const HostCall &c, T *object, const ClassInfo *cls, std::weak_ptr<const void> lifetime)
{
    if (!object)
        return nullptr;
    Script::Runtime &rt = c.runtime();
    if (auto cached = rt.cachedWrapper(object, cls))
        return cached;
    auto wrapper = std::make_shared<Script::HostObject<T>>(cls, object, false);
    wrapper->setLifetime(std::move(lifetime));
    rt.cacheWrapper(object, wrapper);
    return wrapper;
}

// A new object the script owns; `keeper` holds it (or what holds it).
template <class T>
ObjectPtr adopt(const ClassInfo *cls, T *object, std::shared_ptr<void> keeper)
{
    return std::make_shared<Script::HostObject<T>>(cls, object, std::move(keeper));
}

// The object a method runs on (a run-time error when it is gone).
template <class T>
T &self(const HostCall &c)
{
    return *c.self<T>();
}

// An object argument: nil raises "Null Pointer Exception", an object of another class a type
// mismatch.
template <class T>
T &argument(const HostCall &c, int index)
{
    ScriptObject *object = c.object(index);
    if (!object || object->isFreed())
        Script::raise(Script::ErrorKind::NullPointerException);
    T *native = c.objectAs<T>(index);
    if (!native)
        Script::raise(Script::ErrorKind::TypeMismatch);
    return *native;
}

QStringList stringsArgument(const HostCall &c, int index);
// Replaces the lines of a TStrings argument.
void setStringsArgument(const HostCall &c, int index, const QStringList &lines);

// Wrappers of the tag library's objects, each of its class.
ObjectPtr wrapTag(const HostCall &c, TTagBase *tag);
ObjectPtr wrapFile(const HostCall &c, TTaggedFile *file);

// A TTntStringList that mirrors a list of the host: it reads the host's lines before each call
// that uses it and gives changed lines to `write` after (a list without `write` is read-only).
class TLiveStringList final : public Script::HostObject<ScriptStringList>
{
public:
    using Reader = std::function<QStringList()>;
    using Writer = std::function<void(const QStringList &before, const QStringList &after)>;
    TLiveStringList(const ClassInfo *cls, Reader read, Writer write);

    void beforeHostCall() override;
    void afterHostCall() override;

private:
    ScriptStringList m_list;
    QStringList m_read;
    Reader m_reader;
    Writer m_writer;
};

// The live list for `key` (the host list's address), made once per run while the script holds it.
ObjectPtr liveList(const HostCall &c, const void *key, std::weak_ptr<const void> lifetime, TLiveStringList::Reader read,
    TLiveStringList::Writer write = {});

// Splits "name=value" at the first "=" (a line without one is a name with an empty value).
std::pair<QString, QString> splitLine(const QString &line);
// Calls update(name, value) for every name whose value `after` changes, with an empty value for
// names it drops; names compare without letter case.
void applyLineChanges(const QStringList &before, const QStringList &after,
    const std::function<void(const QString &, const QString &)> &update);

// Byte strings: one character per byte.
QString bytesToScript(const QByteArray &bytes);
QByteArray scriptToBytes(const QString &text);

// The parts of the binding, each in its own source.
void bindFileList(Bindings &b);
void bindTaggedFile(Bindings &b);
void bindTags(Bindings &b);
void bindEntries(Bindings &b);
void bindFunctions(Bindings &b);

} // namespace TagScript
