/*
 * Helpers that the tag library's script bindings share: finding the run's context and its script
 * classes, wrapping tags and files in script objects of the matching class, string lists that stay
 * in step with the data they show, and conversions between bytes and script text. A
 * TLiveStringList pulls its contents from its reader before every host call and pushes any change
 * the script made through its writer afterwards; applyLineChanges turns such a change of
 * "name=value" lines into per-name updates.
 */
#include "BindingSupport.h"

#include "platform/Exceptions.h"
#include "tags/TaggedFile.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

#include <iterator>
#include <typeinfo>

namespace TagScript {

const ClassInfo *TRunContext::classOf(TClass cls) const
{
    // Indexed by TClass, so the names have to stay in the order of its enumerators; the
    // static_assert below catches a difference in length only.
    static const char *const names[] = {"TTaggedFileList", "TTaggedFile", "TTagBase", "TTagID3v1", "TTagID3v2",
        "TTagVorbis", "TTagWave", "TStringList", "TID3v2PictureList", "TID3v2Picture", "TID3v2TextList", "TID3v2Text",
        "TID3v2UnknownDataList", "TID3v2UnknownData"};
    static_assert(std::size(names) == size_t(TClass::Count));
    // Looked up by name once per run context and cached in classes; a missing engine or an
    // undeclared class throws instead of returning null.
    const ClassInfo *&known = classes[int(cls)];
    if (!known) {
        const QString name = QString::fromLatin1(names[int(cls)]);
        known = engine ? engine->findClass(name) : nullptr;
        if (!known)
            throw Exception(QStringLiteral("The class %1 is not declared").arg(name));
    }
    return known;
}

const TRunContext &context(const HostCall &c)
{
    const auto *run = static_cast<const TRunContext *>(c.runtime().hostData);
    if (!run)
        throw Exception(QStringLiteral("The tag library is not installed for this run"));
    return *run;
}

const ClassInfo *classOf(const HostCall &c, TClass cls)
{
    return context(c).classOf(cls);
}

QStringList stringsArgument(const HostCall &c, int index)
{
    return argument<ScriptStringList>(c, index).strings();
}

void setStringsArgument(const HostCall &c, int index, const QStringList &lines)
{
    ScriptStringList &list = argument<ScriptStringList>(c, index);
    list.clear();
    for (const QString &line : lines)
        list.add(line);
}

ObjectPtr wrapTag(const HostCall &c, TTagBase *tag)
{
    if (!tag)
        return nullptr;
    // The match is on the exact dynamic type, so a class derived from one of these tag types is
    // wrapped as plain TTagBase.
    const std::type_info &type = typeid(*tag);
    TClass cls = TClass::TagBase;
    if (type == typeid(TTagID3v2))
        cls = TClass::TagID3v2;
    else if (type == typeid(TTagID3v1))
        cls = TClass::TagID3v1;
    else if (type == typeid(TTagVorbis))
        cls = TClass::TagVorbis;
    else if (type == typeid(TTagWave))
        cls = TClass::TagWave;
    return wrapOwn<TTagBase>(c, tag, tag->Lifetime(), classOf(c, cls));
}

ObjectPtr wrapFile(const HostCall &c, TTaggedFile *file)
{
    if (!file)
        return nullptr;
    return wrapOwn(c, file, file->Lifetime(), classOf(c, TClass::TaggedFile));
}

TLiveStringList::TLiveStringList(const ClassInfo *cls, Reader read, Writer write)
    : Script::HostObject<ScriptStringList>(cls, &m_list, false)
    , m_reader(std::move(read))
    , m_writer(std::move(write))
{ }

void TLiveStringList::beforeHostCall()
{
    m_read = m_reader();
    // When the source is unchanged, the script's list is left alone.
    if (m_list.strings() == m_read)
        return;
    m_list.clear();
    for (const QString &line : std::as_const(m_read))
        m_list.add(line);
    // A sorted list may have dropped or reordered lines: what the script sees is what it has.
    m_read = m_list.strings();
}

void TLiveStringList::afterHostCall()
{
    const QStringList now = m_list.strings();
    if (now == m_read)
        return;
    // Without a writer, the script's edits are undone before throwing, so the list again shows the
    // source.
    if (!m_writer) {
        m_list.clear();
        for (const QString &line : std::as_const(m_read))
            m_list.add(line);
        throw Exception(QStringLiteral("This list is read-only"));
    }
    const QStringList before = m_read;
    // m_read is updated before the writer runs, so the next comparison starts from the contents
    // the script now sees.
    m_read = now;
    m_writer(before, now);
}

ObjectPtr liveList(const HostCall &c, const void *key, std::weak_ptr<const void> lifetime, TLiveStringList::Reader read,
    TLiveStringList::Writer write)
{
    const ClassInfo *cls = classOf(c, TClass::StringList);
    Script::Runtime &rt = c.runtime();
    // One wrapper per key and class, so repeated access hands the script the same object.
    if (auto cached = rt.cachedWrapper(key, cls))
        return cached;
    auto list = std::make_shared<TLiveStringList>(cls, std::move(read), std::move(write));
    list->setLifetime(std::move(lifetime));
    rt.cacheWrapper(key, list);
    return list;
}

std::pair<QString, QString> splitLine(const QString &line)
{
    // Splits at the first "=": "a=b=c" gives ("a", "b=c"), and a line without one gives (line,
    // "").
    const qsizetype at = line.indexOf(u'=');
    if (at < 0)
        return {line, QString()};
    return {line.left(at), line.mid(at + 1)};
}

void applyLineChanges(const QStringList &before, const QStringList &after,
    const std::function<void(const QString &, const QString &)> &update)
{
    auto firstValues = [](const QStringList &lines) {
        QList<std::pair<QString, QString>> values;
        QHash<QString, qsizetype> seen;
        for (const QString &line : lines) {
            auto [name, value] = splitLine(line);
            const QString key = name.toCaseFolded();
            // For each name, compared ignoring case, only its first line counts; lines with an
            // empty name are skipped.
            if (name.isEmpty() || seen.contains(key))
                continue;
            seen.insert(key, values.size());
            values.append({name, value});
        }
        return std::pair {values, seen};
    };
    const auto [old, oldIndex] = firstValues(before);
    const auto [now, nowIndex] = firstValues(after);
    // Names that are gone get an empty value. For example, with before {"A=1","B=2"} and after
    // {"a=1","C=3"}, this calls update("B",""), then update("C","3"); "a" matches "A" with the
    // same value, so it gets no call.
    for (const auto &[name, value] : old)
        if (!nowIndex.contains(name.toCaseFolded()))
            update(name, QString());
    for (const auto &[name, value] : now) {
        const auto it = oldIndex.constFind(name.toCaseFolded());
        // Values are compared exactly, but a change only in a name's case triggers no update.
        if (it == oldIndex.cend() || old.at(it.value()).second != value)
            update(name, value);
    }
}

QString bytesToScript(const QByteArray &bytes)
{
    // Each byte becomes the character with that code, 0 to 255, so scriptToBytes restores the
    // bytes exactly.
    return QString::fromLatin1(bytes);
}

QByteArray scriptToBytes(const QString &text)
{
    for (QChar ch : text)
        if (ch.unicode() > 0xFF)
            throw Exception(QStringLiteral("A byte string holds characters #0 to #255 only"));
    return text.toLatin1();
}

} // namespace TagScript
