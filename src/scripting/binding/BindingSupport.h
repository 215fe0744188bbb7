#pragma once

#include "TagBinding.h"

#include "scripting/engine/HostCall.h"
#include "scripting/engine/ScriptStringList.h"

#include "tags/Lifetime.h"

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

// The classes the binding hands out objects of.
enum class TClass {
    TaggedFileList,
    TaggedFile,
    TagBase,
    TagID3v1,
    TagID3v2,
    TagVorbis,
    TagWave,
    StringList,
    PictureList,
    Picture,
    TextList,
    Text,
    UnknownDataList,
    UnknownData,
    Count
};

// Given to the engine for each run (Runtime::hostData).
struct TRunContext
{
    const Script::ScriptEngine *engine = nullptr;
    const THost *host = nullptr;
    // Looked up once per run: objects are handed out in loops over thousands of files.
    mutable const ClassInfo *classes[int(TClass::Count)] = {};

    const ClassInfo *classOf(TClass cls) const;
};

const TRunContext &context(const HostCall &c);
const ClassInfo *classOf(const HostCall &c, TClass cls);

// The wrapper of an object with a lifetime of its own (files, tags, entries): kept as the object's
// companion, so that a loop over thousands of files finds it again without a search.
template <class T>
ObjectPtr wrapOwn(const HostCall &c, T *object, const TLifetime &lifetime, const ClassInfo *cls)
{
    if (!object)
        return nullptr;
    (void)c;
    // A wrapper of another program (another compile) has classes of its own: it is replaced.
    if (auto known = std::static_pointer_cast<ScriptObject>(lifetime.Companion());
        known && known->classInfo() == cls && !known->isFreed())
        return known;
    auto wrapper = std::make_shared<Script::HostObject<T>>(cls, object, false);
    wrapper->setLifetime(lifetime.Token());
    // Stored as the ScriptObject it is read back as.
    lifetime.SetCompanion(std::static_pointer_cast<ScriptObject>(wrapper));
    return wrapper;
}

// A new object the script owns that has a lifetime of its own: found again as wrapOwn finds it.
template <class T>
ObjectPtr adoptOwn(const ClassInfo *cls, T *object, const TLifetime &lifetime, std::shared_ptr<void> keeper)
{
    auto wrapper = std::make_shared<Script::HostObject<T>>(cls, object, std::move(keeper));
    lifetime.SetCompanion(std::static_pointer_cast<ScriptObject>(wrapper));
    return wrapper;
}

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
