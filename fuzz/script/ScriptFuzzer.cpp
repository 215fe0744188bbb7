// Compiles arbitrary text as a script with the output routines and a host class declared; the
// compiler must neither crash nor hang, whatever the source.
#include "scripting/engine/OutputRoutines.h"
#include "scripting/engine/ScriptEngine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Script::ScriptEngine *engine = [] {
        auto *e = new Script::ScriptEngine;
        Script::installOutputRoutines(*e, [](const QString &) {});
        e->declarations()
            .addClass(QStringLiteral("TFileList"), QStringLiteral("TCollection"))
            .property(QStringLiteral("Items[Index: Integer]: TCollectionItem"), Script::PropertyAccess::Read)
            .defaultProperty(QStringLiteral("Items"));
        e->declarations().addVariable(QStringLiteral("Files"), QStringLiteral("TFileList"));
        return e;
    }();
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    engine->compile(source);
    engine->messageLines();
    return 0;
}
