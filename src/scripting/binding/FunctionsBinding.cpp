// The functions of the tag library for scripts.
#include "BindingSupport.h"

#include "tags/id3v2/ID3v2Support.h"
#include "tags/id3v2/ID3v2Tables.h"

namespace TagScript {

namespace {

// Reads argument 0 as a string and converts it to Latin-1 bytes, the form the ID3v2 frame-id
// predicates bound below take.
QByteArray frameId(const HostCall &c)
{
    return c.string(0).toLatin1();
}

} // namespace

// Binds each free function declared at the end of declareTagLibrary under its lowercased name;
// each lambda reads its arguments by position from the HostCall and sets one result.
void bindFunctions(Bindings &b)
{
    // The script integer is cast to quint32 before the call, so a script value of -1 reaches the
    // function as 0xFFFFFFFF; the result is widened to int64 for the script value.
    b.bind(QStringLiteral("syncsafeinttoint2"),
        [](HostCall &c) { c.setResult(std::int64_t(SyncSafeIntToInt2(quint32(c.integer(0)), c.boolean(1)))); });
    b.bind(QStringLiteral("syncsafeinttoint3"),
        [](HostCall &c) { c.setResult(std::int64_t(SyncSafeIntToInt3(quint32(c.integer(0))))); });
    b.bind(QStringLiteral("inttosyncsafeint2"),
        [](HostCall &c) { c.setResult(std::int64_t(IntToSyncSafeInt2(quint32(c.integer(0)), c.boolean(1)))); });
    b.bind(QStringLiteral("inttosyncsafeint3"),
        [](HostCall &c) { c.setResult(std::int64_t(IntToSyncSafeInt3(quint32(c.integer(0))))); });
    b.bind(QStringLiteral("id3v2stringdescription"),
        [](HostCall &c) { c.setResult(ID3v2StringDescription(c.string(0))); });
    b.bind(QStringLiteral("id3v2urldescription"), [](HostCall &c) { c.setResult(ID3v2URLDescription(c.string(0))); });
    // The integer is cut to quint8, so 256 reaches ID3v2ImageType as 0 and 257 as 1.
    b.bind(QStringLiteral("id3v2imagetype"), [](HostCall &c) { c.setResult(ID3v2ImageType(quint8(c.integer(0)))); });
    b.bind(QStringLiteral("id3v2tagisstring"), [](HostCall &c) { c.setResult(ID3v2TagIsString(frameId(c))); });
    b.bind(QStringLiteral("id3v2tagisuserstring"), [](HostCall &c) { c.setResult(ID3v2TagIsUserString(frameId(c))); });
    b.bind(QStringLiteral("id3v2tagisurlstring"), [](HostCall &c) { c.setResult(ID3v2TagIsUrlString(frameId(c))); });
    b.bind(QStringLiteral("id3v2tagisuserurlstring"),
        [](HostCall &c) { c.setResult(ID3v2TagIsUserUrlString(frameId(c))); });
    b.bind(QStringLiteral("id3v2tagispicture"), [](HostCall &c) { c.setResult(ID3v2TagIsPicture(frameId(c))); });
}

} // namespace TagScript
