/*
 * Implements the Host fixture: the constructor builds one FakeItem per title, installs output
 * routines that append to m_output, declares the TID3v2Tag, TFileItem and TFileList classes with
 * the Files variable and SaveChanges, and binds each property to lambdas that read or write the
 * fake structs. run() compiles and, only if that succeeded, executes, reporting both in one
 * Result.
 */
#include "ScriptHarness.h"

#include "platform/Exceptions.h"
#include "scripting/engine/OutputRoutines.h"

using namespace Script;

namespace ScriptHarness {

Host::Host(const QStringList &titles)
{
    for (const QString &title : titles) {
        auto item = std::make_unique<FakeItem>();
        item->tag.title = title;
        m_files.items.push_back(std::move(item));
    }
    installOutputRoutines(m_engine, [this](const QString &line) { m_output << line; });
    Declarations &d = m_engine.declarations();
    d.addClass(QStringLiteral("TID3v2Tag"), QStringLiteral("TPersistent"))
        .property(QStringLiteral("Title: string"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("Artist: string"), PropertyAccess::ReadWrite);
    d.addClass(QStringLiteral("TFileItem"), QStringLiteral("TCollectionItem"))
        .property(QStringLiteral("TagID3v2: TID3v2Tag"), PropertyAccess::Read);
    d.addClass(QStringLiteral("TFileList"), QStringLiteral("TCollection"))
        .property(QStringLiteral("Items[Index: Integer]: TFileItem"), PropertyAccess::Read)
        .property(QStringLiteral("Count: Integer"), PropertyAccess::Read)
        .defaultProperty(QStringLiteral("Items"));
    d.addVariable(QStringLiteral("Files"), QStringLiteral("TFileList"));
    d.addRoutine(QStringLiteral("procedure SaveChanges;"));

    m_engine.bindProperty(
        QStringLiteral("TID3v2Tag"), QStringLiteral("Title"),
        [](HostCall &c) { c.setResult(c.self<FakeTag>()->title); },
        [](HostCall &c) { c.self<FakeTag>()->title = c.string(0); });
    m_engine.bindProperty(
        QStringLiteral("TID3v2Tag"), QStringLiteral("Artist"),
        [](HostCall &c) { c.setResult(c.self<FakeTag>()->artist); },
        [](HostCall &c) { c.self<FakeTag>()->artist = c.string(0); });
    // Each read wraps the item's embedded tag as a TID3v2Tag; the item is held by unique_ptr in
    // m_files, so its address does not move when the vector grows.
    m_engine.bindProperty(QStringLiteral("TFileItem"), QStringLiteral("TagID3v2"), [this](HostCall &c) {
        c.setResult(
            wrapHostObject(c.runtime(), &c.self<FakeItem>()->tag, m_engine.findClass(QStringLiteral("TID3v2Tag"))));
    });
    m_engine.bindProperty(QStringLiteral("TFileList"), QStringLiteral("Items"), [this](HostCall &c) {
        auto &items = c.self<FakeList>()->items;
        const std::int64_t i = c.integer(0);
        // Indexes outside 0..Count-1 throw rather than touch the vector; e.g. with the three
        // default titles, Items[3] throws with 3 in the message.
        if (i < 0 || i >= std::int64_t(items.size()))
            throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i));
        c.setResult(
            wrapHostObject(c.runtime(), items[size_t(i)].get(), m_engine.findClass(QStringLiteral("TFileItem"))));
    });
    m_engine.bindProperty(QStringLiteral("TFileList"), QStringLiteral("Count"),
        [](HostCall &c) { c.setResult(std::int64_t(c.self<FakeList>()->items.size())); });
    m_engine.bindRoutine(QStringLiteral("SaveChanges"), [this](HostCall &) { m_output << QStringLiteral("saved"); });
    // Files is bound just before each execution to this Host's m_files, so scripts see the items
    // as they are at that moment.
    m_engine.onExecute = [this](ScriptEngine &engine) {
        engine.setObjectVariable(QStringLiteral("Files"), &m_files, QStringLiteral("TFileList"));
    };
}

Result Host::run(const QString &source)
{
    Result result;
    // Output is cleared per run so a Result holds only this source's lines; when compiling fails,
    // ran and the error fields keep their defaults.
    m_output.clear();
    result.compiled = m_engine.compile(source);
    result.messages = m_engine.messageLines();
    if (result.compiled) {
        result.ran = m_engine.execute();
        result.error = m_engine.errorText();
        result.errorRow = m_engine.errorRow();
        result.errorCol = m_engine.errorCol();
    }
    result.output = m_output;
    return result;
}

} // namespace ScriptHarness
