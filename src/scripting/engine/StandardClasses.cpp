/*
 * Registers the script declarations of the base object, string-list and collection classes, and
 * binds the TObject, TStrings and TStringList members to host functions that forward to
 * ScriptStringList. All declarations come first, the stream classes among them through
 * installStreamClasses, and the bindings follow. A property read is bound under the lowercase
 * member name and its write under that name plus ":=". Index arguments pass through index().
 * LoadFromFile reads through readRegularFile, which refuses anything but a regular file within
 * MaxLoadFileSize, and then picks a decoding from the leading bytes.
 */
#include "StandardClasses.h"

#include "ScriptStreams.h"
#include "ScriptStringList.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Script {

namespace {

using List = ScriptStringList;

// Clamps the 64-bit script integer into int range, so an index that is too large stays out of
// range instead of wrapping. For example, 4294967297 becomes 2147483647 rather than the 1 a plain
// truncation would give.
int index(const HostCall &c, int at)
{
    return int(std::clamp<std::int64_t>(c.integer(at), INT32_MIN, INT32_MAX));
}

// Binds a TStrings member under "tstrings." followed by its lowercase name; property setters use
// the name followed by ":=".
void bindList(Bindings &b, const char *member, HostFunction f)
{
    b.bind(QStringLiteral("tstrings.") + QLatin1StringView(member), std::move(f));
}

// Raises the script exception for a refused open, naming the file and the reason.
[[noreturn]] void cannotOpen(const QString &name, const QString &reason)
{
    throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(name, reason));
}

// The bytes of a regular file of at most MaxLoadFileSize bytes. Anything else is refused before a
// byte is read: a FIFO would block the script beyond any interrupt, a device like /dev/zero would
// never end. The open does not wait for a FIFO's writer.
QByteArray readRegularFile(const QString &name)
{
    // encodeName gives the file-system encoding of the name for the POSIX calls below.
    const QByteArray native = QFile::encodeName(name);
    // The open is retried while a signal interrupts it. O_NOCTTY stops a terminal from becoming
    // the controlling one, and O_CLOEXEC keeps the descriptor out of child processes.
    int fd = -1;
    do
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        cannotOpen(name, QString::fromLocal8Bit(strerror(errno)));
    // Closes the descriptor on every exit from here on, including each cannotOpen throw below.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};
    struct stat st
    {
    };
    // The checks use fstat on the open descriptor rather than the path, so they describe the same
    // file that is then read.
    if (::fstat(fd, &st) != 0)
        cannotOpen(name, QString::fromLocal8Bit(strerror(errno)));
    if (!S_ISREG(st.st_mode))
        cannotOpen(name, QStringLiteral("Not a regular file"));
    // Built once so that the size check before reading and the one inside the loop give the same
    // message.
    const QString tooLarge = QStringLiteral("Larger than %1 bytes").arg(MaxLoadFileSize);
    if (st.st_size > MaxLoadFileSize)
        cannotOpen(name, tooLarge);
    // The file may grow while it is read: the limit holds for what is read, too.
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    // done counts the bytes read so far; bytes.size() is the buffer's capacity and may exceed done
    // until the final truncate.
    qsizetype done = 0;
    for (;;) {
        // A full buffer doubles, starting at 4096 for a file whose stat size is zero, and never
        // grows beyond MaxLoadFileSize + 1 bytes. Filling that one extra byte proves the limit was
        // passed. A file of exactly MaxLoadFileSize bytes grows the buffer to the limit plus one,
        // read returns 0 and the loop ends; with one more byte the buffer fills and the next pass
        // throws.
        if (done == bytes.size()) {
            if (bytes.size() > MaxLoadFileSize)
                cannotOpen(name, tooLarge);
            bytes.resize(std::min(std::max<qsizetype>(bytes.size() * 2, 4096), qsizetype(MaxLoadFileSize + 1)));
        }
        // A short read is fine, because the loop keeps reading until read returns 0 at end of
        // file.
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got == 0)
            break;
        if (got < 0) {
            // An interrupted read transferred nothing, so it is simply repeated.
            if (errno == EINTR)
                continue;
            throw Exception(
                QStringLiteral("Cannot read file \"%1\". %2").arg(name, QString::fromLocal8Bit(strerror(errno))));
        }
        done += got;
    }
    // Drops the unused tail of the last grown buffer.
    bytes.truncate(done);
    return bytes;
}

} // namespace

// Registers the declarations first and then the host functions for TObject, TStrings and
// TStringList, whose binding names are the lowercase class and member names.
void installStandardClasses(Declarations &d, Bindings &b)
{
    d.addIntConstant(QStringLiteral("soFromBeginning"), 0);
    d.addIntConstant(QStringLiteral("soFromCurrent"), 1);
    d.addIntConstant(QStringLiteral("soFromEnd"), 2);
    d.addIntConstant(QStringLiteral("fmCreate"), 0xFFFF);
    d.addIntConstant(QStringLiteral("fmOpenRead"), 0);
    d.addIntConstant(QStringLiteral("fmOpenWrite"), 1);
    d.addIntConstant(QStringLiteral("fmOpenReadWrite"), 2);
    d.addIntConstant(QStringLiteral("fmShareCompat"), 0);
    d.addIntConstant(QStringLiteral("fmShareExclusive"), 0x10);
    d.addIntConstant(QStringLiteral("fmShareDenyWrite"), 0x20);
    d.addIntConstant(QStringLiteral("fmShareDenyRead"), 0x30);
    d.addIntConstant(QStringLiteral("fmShareDenyNone"), 0x40);
    // The ordinals 0, 1 and 2 of this enumeration are the range the Duplicates setter below clamps
    // into.
    d.addType(QStringLiteral("TDuplicates"), QStringLiteral("(dupIgnore, dupAccept, dupError)"));

    d.addClass(QStringLiteral("TObject"), QString())
        .method(QStringLiteral("constructor Create"))
        .method(QStringLiteral("procedure Free"))
        .property(QStringLiteral("ClassName: string"), PropertyAccess::Read);
    d.addType(QStringLiteral("TNotifyEvent"), QStringLiteral("procedure(Sender: TObject)"));
    d.addClass(QStringLiteral("TPersistent"), QStringLiteral("TObject"))
        .method(QStringLiteral("procedure Assign(Source: TPersistent)"));
    // Strings is the default property, so an index applied directly to a list means Strings[i] and
    // reaches the "strings" and "strings:=" bindings.
    d.addClass(QStringLiteral("TStrings"), QStringLiteral("TPersistent"), true)
        .method(QStringLiteral("function Add(const S: string): Integer"))
        .method(QStringLiteral("procedure Append(const S: string)"))
        .method(QStringLiteral("procedure AddStrings(Strings: TStrings)"))
        .method(QStringLiteral("procedure Clear"))
        .method(QStringLiteral("procedure Delete(Index: Integer)"))
        .method(QStringLiteral("function IndexOf(const S: string): Integer"))
        .method(QStringLiteral("procedure Insert(Index: Integer; const S: string)"))
        .method(QStringLiteral("procedure LoadFromFile(const FileName: string)"))
        .method(QStringLiteral("procedure SaveToFile(const FileName: string)"))
        .method(QStringLiteral("function IndexOfName(const Name: string): Integer"))
        .method(QStringLiteral("function AddObject(const S: string; AObject: TObject): Integer"))
        .method(QStringLiteral("function IndexOfObject(AObject: TObject): Integer"))
        .method(QStringLiteral("procedure InsertObject(Index: Integer; const S: string; AObject: TObject)"))
        .method(QStringLiteral("procedure Exchange(Index1, Index2: Integer)"))
        .method(QStringLiteral("procedure Move(CurIndex, NewIndex: Integer)"))
        .method(QStringLiteral("procedure BeginUpdate"))
        .method(QStringLiteral("procedure EndUpdate"))
        .method(QStringLiteral("function Equals(Strings: TStrings): Boolean"))
        .property(QStringLiteral("Count: Integer"), PropertyAccess::Read)
        .property(QStringLiteral("Text: string"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("CommaText: string"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("DelimitedText: string"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("Delimiter: Char"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("QuoteChar: Char"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("NameValueSeparator: Char"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("Strings[Index: Integer]: string"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("Objects[Index: Integer]: TObject"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("Names[Index: Integer]: string"), PropertyAccess::Read)
        .property(QStringLiteral("Values[Name: string]: string"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("ValueFromIndex[Index: Integer]: string"), PropertyAccess::Read)
        .defaultProperty(QStringLiteral("Strings"));
    d.addClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"))
        .method(QStringLiteral("procedure Sort"))
        .method(QStringLiteral("function Find(const S: string; var Index: Integer): Boolean"))
        .property(QStringLiteral("Sorted: Boolean"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("Duplicates: TDuplicates"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("CaseSensitive: Boolean"), PropertyAccess::ReadWrite);
    // The Tnt names are declared as aliases of the plain string-list types.
    d.addType(QStringLiteral("TTntStrings"), QStringLiteral("TStrings"));
    d.addType(QStringLiteral("TTntStringList"), QStringLiteral("TStringList"));
    // Forward-declared so that TCollectionItem can name it in its Collection property before
    // TCollection itself is declared.
    d.addForwardClass(QStringLiteral("TCollection"));
    d.addClass(QStringLiteral("TCollectionItem"), QStringLiteral("TPersistent"))
        .property(QStringLiteral("Collection: TCollection"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("ID: Integer"), PropertyAccess::Read)
        .property(QStringLiteral("Index: Integer"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("DisplayName: string"), PropertyAccess::ReadWrite);
    d.addClass(QStringLiteral("TCollection"), QStringLiteral("TPersistent"))
        .method(QStringLiteral("function Add: TCollectionItem"))
        .method(QStringLiteral("procedure Clear"))
        .method(QStringLiteral("procedure Delete(Index: Integer)"))
        .method(QStringLiteral("function Insert(Index: Integer): TCollectionItem"))
        .method(QStringLiteral("function FindItemID(ID: Integer): TCollectionItem"))
        .method(QStringLiteral("procedure BeginUpdate"))
        .method(QStringLiteral("procedure EndUpdate"))
        .property(QStringLiteral("Count: Integer"), PropertyAccess::Read)
        .property(QStringLiteral("Items[Index: Integer]: TCollectionItem"), PropertyAccess::ReadWrite);
    installStreamClasses(d, b);

    // TObject
    b.bind(QStringLiteral("tobject.create"),
        [](HostCall &c) { c.setResult(std::make_shared<ScriptObject>(c.targetClass(), true)); });
    b.bind(QStringLiteral("tobject.classname"), [](HostCall &c) { c.setResult(c.selfObject()->classInfo()->name); });
    // Builds the host list and passes it to adoptObject together with the class being constructed;
    // the TStrings bindings below reach it again through self<List>().
    b.bind(
        QStringLiteral("tstringlist.create"), [](HostCall &c) { c.setResult(adoptObject(new List, c.targetClass())); });

    // TStrings
    bindList(b, "assign", [](HostCall &c) {
        // Only another string list is accepted as the source; when objectAs yields no list, the
        // call raises.
        List *source = c.objectAs<List>(0);
        if (!source)
            throw Exception(QStringLiteral("Cannot assign to a TStrings"));
        c.self<List>()->assign(*source);
    });
    bindList(b, "add", [](HostCall &c) { c.setResult(c.self<List>()->add(c.string(0))); });
    bindList(b, "append", [](HostCall &c) { c.self<List>()->add(c.string(0)); });
    bindList(b, "addstrings", [](HostCall &c) {
        List *self = c.self<List>();
        if (List *other = c.objectAs<List>(0)) {
            // The source is copied before adding, so AddStrings(Self) appends each existing entry
            // once instead of running into the entries it adds. Each object is carried along with
            // its text.
            const List copy = *other;
            for (int i = 0; i < copy.count(); ++i)
                self->add(copy.at(i), copy.objectAt(i));
        }
    });
    bindList(b, "clear", [](HostCall &c) { c.self<List>()->clear(); });
    bindList(b, "delete", [](HostCall &c) { c.self<List>()->remove(index(c, 0)); });
    bindList(b, "indexof", [](HostCall &c) { c.setResult(c.self<List>()->indexOf(c.string(0))); });
    bindList(b, "insert", [](HostCall &c) { c.self<List>()->insert(index(c, 0), c.string(1)); });
    bindList(b, "loadfromfile", [](HostCall &c) {
        List *self = c.self<List>();
        const QByteArray bytes = readRegularFile(c.string(0));
        QString text;
        // The leading bytes choose the decoding. A UTF-8 byte-order mark is dropped and the rest
        // is read as UTF-8. A little-endian UTF-16 mark is dropped and the rest is read as UTF-16,
        // ignoring an odd trailing byte. Anything else goes to CodePage::fromUtf8OrLegacy.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            text = QString::fromUtf8(bytes.mid(3));
        else if (bytes.startsWith("\xFF\xFE"))
            text
                = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        else
            text = CodePage::fromUtf8OrLegacy(bytes);
        self->setText(text);
    });
    bindList(b, "savetofile", [](HostCall &c) {
        QString reason;
        // Writes UTF-8 without a byte-order mark through AtomicFile::write, whatever encoding the
        // file had when it was loaded. The reason text it fills in becomes part of the error.
        if (!AtomicFile::write(c.string(0), c.self<List>()->text().toUtf8(), &reason))
            throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(c.string(0), reason));
    });
    bindList(b, "indexofname", [](HostCall &c) { c.setResult(c.self<List>()->indexOfName(c.string(0))); });
    // AddObject and InsertObject store the argument's heap handle next to the text.
    bindList(b, "addobject", [](HostCall &c) { c.setResult(c.self<List>()->add(c.string(0), c.arg(1).h)); });
    bindList(b, "indexofobject", [](HostCall &c) { c.setResult(c.self<List>()->indexOfObject(c.arg(0).h.get())); });
    bindList(b, "insertobject", [](HostCall &c) { c.self<List>()->insert(index(c, 0), c.string(1), c.arg(2).h); });
    bindList(b, "exchange", [](HostCall &c) { c.self<List>()->exchange(index(c, 0), index(c, 1)); });
    bindList(b, "move", [](HostCall &c) { c.self<List>()->move(index(c, 0), index(c, 1)); });
    // BeginUpdate and EndUpdate only fetch self and change nothing, since the list keeps no update
    // counter.
    bindList(b, "beginupdate", [](HostCall &c) { c.self<List>(); });
    bindList(b, "endupdate", [](HostCall &c) { c.self<List>(); });
    // Equals is false when the argument is not a string list; otherwise it compares the two
    // strings() results.
    bindList(b, "equals", [](HostCall &c) {
        List *other = c.objectAs<List>(0);
        c.setResult(other && other->strings() == c.self<List>()->strings());
    });
    bindList(b, "count", [](HostCall &c) { c.setResult(c.self<List>()->count()); });
    bindList(b, "text", [](HostCall &c) { c.setResult(c.self<List>()->text()); });
    bindList(b, "text:=", [](HostCall &c) { c.self<List>()->setText(c.string(0)); });
    // CommaText always uses a comma and a double quote, whatever Delimiter and QuoteChar are set
    // to; DelimitedText uses the list's own fields.
    bindList(b, "commatext", [](HostCall &c) { c.setResult(c.self<List>()->delimitedText(u',', u'"')); });
    bindList(b, "commatext:=", [](HostCall &c) { c.self<List>()->setDelimitedText(c.string(0), u',', u'"'); });
    bindList(b, "delimitedtext", [](HostCall &c) {
        List *l = c.self<List>();
        c.setResult(l->delimitedText(l->delimiter, l->quoteChar));
    });
    bindList(b, "delimitedtext:=", [](HostCall &c) {
        List *l = c.self<List>();
        l->setDelimitedText(c.string(0), l->delimiter, l->quoteChar);
    });
    // Char properties travel as integers: the getter returns the UTF-16 code unit, and the setter
    // keeps only the low 16 bits of the integer it receives.
    bindList(b, "delimiter", [](HostCall &c) { c.setResult(std::int64_t(c.self<List>()->delimiter.unicode())); });
    bindList(b, "delimiter:=", [](HostCall &c) { c.self<List>()->delimiter = QChar(char16_t(c.integer(0))); });
    bindList(b, "quotechar", [](HostCall &c) { c.setResult(std::int64_t(c.self<List>()->quoteChar.unicode())); });
    bindList(b, "quotechar:=", [](HostCall &c) { c.self<List>()->quoteChar = QChar(char16_t(c.integer(0))); });
    bindList(b, "namevalueseparator",
        [](HostCall &c) { c.setResult(std::int64_t(c.self<List>()->nameValueSeparator.unicode())); });
    bindList(b, "namevalueseparator:=", [](HostCall &c) {
        c.self<List>()->nameValueSeparator = QChar(char16_t(c.integer(0)));
    });
    bindList(b, "strings", [](HostCall &c) { c.setResult(c.self<List>()->at(index(c, 0))); });
    bindList(b, "strings:=", [](HostCall &c) { c.self<List>()->set(index(c, 0), c.string(1)); });
    bindList(b, "objects", [](HostCall &c) {
        // The handle goes straight into the result's h and is null for an entry added without an
        // object.
        auto object = c.self<List>()->objectAt(index(c, 0));
        c.result().h = std::move(object);
    });
    bindList(b, "objects:=", [](HostCall &c) { c.self<List>()->setObject(index(c, 0), c.arg(1).h); });
    bindList(b, "names", [](HostCall &c) { c.setResult(c.self<List>()->name(index(c, 0))); });
    bindList(b, "values", [](HostCall &c) { c.setResult(c.self<List>()->value(c.string(0))); });
    bindList(b, "values:=", [](HostCall &c) { c.self<List>()->setValue(c.string(0), c.string(1)); });
    bindList(b, "valuefromindex", [](HostCall &c) { c.setResult(c.self<List>()->valueFromIndex(index(c, 0))); });

    // TStringList
    b.bind(QStringLiteral("tstringlist.sort"), [](HostCall &c) { c.self<List>()->sort(); });
    // Writes the position into the var Index argument as well as returning whether the text was
    // found.
    b.bind(QStringLiteral("tstringlist.find"), [](HostCall &c) {
        int at = 0;
        c.setResult(c.self<List>()->find(c.string(0), at));
        c.arg(1).i = at;
    });
    b.bind(QStringLiteral("tstringlist.sorted"), [](HostCall &c) { c.setResult(c.self<List>()->sorted()); });
    b.bind(QStringLiteral("tstringlist.sorted:="), [](HostCall &c) { c.self<List>()->setSorted(c.boolean(0)); });
    b.bind(QStringLiteral("tstringlist.duplicates"),
        [](HostCall &c) { c.setResult(std::int64_t(c.self<List>()->duplicates())); });
    // The ordinal is clamped to 0..2 before the cast, so each stored value is one of the three
    // Duplicates members.
    b.bind(QStringLiteral("tstringlist.duplicates:="),
        [](HostCall &c) { c.self<List>()->setDuplicates(Duplicates(std::clamp<std::int64_t>(c.integer(0), 0, 2))); });
    b.bind(
        QStringLiteral("tstringlist.casesensitive"), [](HostCall &c) { c.setResult(c.self<List>()->caseSensitive()); });
    b.bind(QStringLiteral("tstringlist.casesensitive:="),
        [](HostCall &c) { c.self<List>()->setCaseSensitive(c.boolean(0)); });
}

} // namespace Script
