/*
 * Declares the script stream classes and binds their members to QIODevice operations.
 * TMemoryStream creates a QBuffer, TFileStream a QFile, and TStream members work on whatever
 * device the script object holds. Constructors open the device and hand it to a HostObject
 * together with the shared pointer that owns it. Positions and sizes are clamped into range rather
 * than failing, and loads, reads and resizes are capped at 512 MiB.
 */
#include "ScriptStreams.h"

#include "platform/Exceptions.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace Script {

namespace {

QIODevice &stream(const HostCall &c)
{
    return *c.self<QIODevice>();
}

// A null object argument raises NullPointerException; an object that is not a stream raises
// TypeMismatch.
QIODevice &streamArgument(const HostCall &c, int index)
{
    if (!c.object(index))
        raise(ErrorKind::NullPointerException);
    QIODevice *device = c.objectAs<QIODevice>(index);
    if (!device)
        raise(ErrorKind::TypeMismatch);
    return *device;
}

// Only regular files: a FIFO or a device would block the script or never end.
void requireRegularFile(const QString &name)
{
    // A missing name passes so that creating a file still works; only an existing non-file is
    // refused.
    const QFileInfo info(name);
    if (info.exists() && !info.isFile())
        throw Exception(QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(name));
}

constexpr qint64 MaxStreamFileSize = qint64(512) << 20;

} // namespace

void installStreamClasses(Declarations &d, Bindings &b)
{
    d.addClass(QStringLiteral("TStream"), QStringLiteral("TObject"), true)
        .method(QStringLiteral("function Seek(Offset: Int64; Origin: Word): Int64"))
        .method(QStringLiteral("function CopyFrom(Source: TStream; Count: Int64): Int64"))
        .method(QStringLiteral("function ReadString(Count: Integer): AnsiString"))
        .method(QStringLiteral("procedure WriteString(const Bytes: AnsiString)"))
        .property(QStringLiteral("Position: Int64"), PropertyAccess::ReadWrite)
        .property(QStringLiteral("Size: Int64"), PropertyAccess::ReadWrite);
    d.addClass(QStringLiteral("TMemoryStream"), QStringLiteral("TStream"))
        .method(QStringLiteral("constructor Create"))
        .method(QStringLiteral("procedure Clear"))
        .method(QStringLiteral("procedure LoadFromFile(const FileName: string)"))
        .method(QStringLiteral("procedure SaveToFile(const FileName: string)"));
    d.addClass(QStringLiteral("TFileStream"), QStringLiteral("TStream"))
        .method(QStringLiteral("constructor Create(const FileName: string; Mode: Word)"));

    b.bind(QStringLiteral("tstream.seek"), [](HostCall &c) {
        QIODevice &s = stream(c);
        // Origin 1 counts from the current position, 2 from the end, any other value from the
        // start; the target is clamped to 0..size, so with size 100 and position 40, Seek(-50, 1)
        // lands at 0.
        const qint64 base = c.integer(1) == 1 ? s.pos() : c.integer(1) == 2 ? s.size() : 0;
        s.seek(std::clamp<qint64>(base + c.integer(0), 0, s.size()));
        c.setResult(std::int64_t(s.pos()));
    });
    b.bind(QStringLiteral("tstream.copyfrom"), [](HostCall &c) {
        QIODevice &target = stream(c);
        QIODevice &source = streamArgument(c, 0);
        qint64 count = c.integer(1);
        // A count of 0 rewinds the source and copies all of it.
        if (count == 0) {
            source.seek(0);
            count = source.size();
        }
        qint64 copied = 0;
        // Reads at most 1 MiB at a time, checking for an interrupt before each read, and stops
        // early on an empty read or a short write; the result is the bytes actually copied.
        while (copied < count) {
            c.runtime().checkInterrupt();
            const QByteArray chunk = source.read(std::min<qint64>(count - copied, 1 << 20));
            if (chunk.isEmpty() || target.write(chunk) != chunk.size())
                break;
            copied += chunk.size();
        }
        c.setResult(std::int64_t(copied));
    });
    b.bind(QStringLiteral("tstream.readstring"), [](HostCall &c) {
        // The count is clamped to 0..512 MiB, and each byte becomes one character through Latin-1.
        const QByteArray bytes = stream(c).read(std::clamp<std::int64_t>(c.integer(0), 0, MaxStreamFileSize));
        c.setResult(QString::fromLatin1(bytes));
    });
    b.bind(QStringLiteral("tstream.writestring"), [](HostCall &c) {
        const QString &text = c.string(0);
        // Every character must fit in a byte, so toLatin1 loses nothing.
        for (QChar ch : text)
            if (ch.unicode() > 0xFF)
                throw Exception(QStringLiteral("WriteString takes bytes (characters #0 to #255)"));
        stream(c).write(text.toLatin1());
    });
    b.bind(QStringLiteral("tstream.position"), [](HostCall &c) { c.setResult(std::int64_t(stream(c).pos())); });
    b.bind(QStringLiteral("tstream.position:="), [](HostCall &c) {
        QIODevice &s = stream(c);
        s.seek(std::clamp<qint64>(c.integer(0), 0, s.size()));
    });
    b.bind(QStringLiteral("tstream.size"), [](HostCall &c) { c.setResult(std::int64_t(stream(c).size())); });
    b.bind(QStringLiteral("tstream.size:="), [](HostCall &c) {
        // Only QBuffer and QFile devices are resized; the position is pulled back to the new end
        // if it lay beyond it.
        const qint64 size = std::clamp<qint64>(c.integer(0), 0, MaxStreamFileSize);
        QIODevice &s = stream(c);
        if (auto *buffer = qobject_cast<QBuffer *>(&s))
            buffer->buffer().resize(size);
        else if (auto *file = qobject_cast<QFile *>(&s))
            file->resize(size);
        if (s.pos() > size)
            s.seek(size);
    });

    b.bind(QStringLiteral("tmemorystream.create"), [](HostCall &c) {
        auto buffer = std::make_shared<QBuffer>();
        buffer->open(QIODevice::ReadWrite);
        QIODevice *device = buffer.get();
        c.setResult(std::make_shared<HostObject<QIODevice>>(c.targetClass(), device, std::move(buffer)));
    });
    b.bind(QStringLiteral("tmemorystream.clear"), [](HostCall &c) {
        // A stream that is not a QBuffer raises TypeMismatch, here and in LoadFromFile and
        // SaveToFile.
        auto *buffer = qobject_cast<QBuffer *>(&stream(c));
        if (!buffer)
            raise(ErrorKind::TypeMismatch);
        buffer->buffer().clear();
        buffer->seek(0);
    });
    b.bind(QStringLiteral("tmemorystream.loadfromfile"), [](HostCall &c) {
        auto *buffer = qobject_cast<QBuffer *>(&stream(c));
        if (!buffer)
            raise(ErrorKind::TypeMismatch);
        requireRegularFile(c.string(0));
        QFile file(c.string(0));
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(c.string(0), file.errorString()));
        // Files over the cap are refused before reading; the buffer is then replaced and rewound,
        // discarding earlier contents and position.
        if (file.size() > MaxStreamFileSize)
            throw Exception(QStringLiteral("Cannot open file \"%1\". Larger than %2 bytes")
                                .arg(c.string(0))
                                .arg(MaxStreamFileSize));
        buffer->buffer() = file.read(MaxStreamFileSize);
        buffer->seek(0);
    });
    b.bind(QStringLiteral("tmemorystream.savetofile"), [](HostCall &c) {
        auto *buffer = qobject_cast<QBuffer *>(&stream(c));
        if (!buffer)
            raise(ErrorKind::TypeMismatch);
        requireRegularFile(c.string(0));
        QFile file(c.string(0));
        // A failed open or a write shorter than the buffer both raise "Cannot create file".
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(buffer->buffer()) != buffer->size())
            throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(c.string(0), file.errorString()));
    });
    b.bind(QStringLiteral("tfilestream.create"), [](HostCall &c) {
        const QString &name = c.string(0);
        const std::int64_t mode = c.integer(1);
        requireRegularFile(name);
        QIODevice::OpenMode openMode = QIODevice::ReadOnly;
        // Mode 0xFFFF opens read-write with truncation; otherwise the low two bits choose: 1
        // write-only, 2 read-write, 0 or 3 read-only, so 0x22 opens read-write.
        if (mode == 0xFFFF)
            openMode = QIODevice::ReadWrite | QIODevice::Truncate;
        else if ((mode & 3) == 1)
            openMode = QIODevice::WriteOnly;
        else if ((mode & 3) == 2)
            openMode = QIODevice::ReadWrite;
        // Only mode 0xFFFF may name a file that does not exist yet.
        if (mode != 0xFFFF && !QFileInfo::exists(name))
            throw Exception(QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(name));
        auto file = std::make_shared<QFile>(name);
        if (!file->open(openMode))
            throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(name, file->errorString()));
        QIODevice *device = file.get();
        c.setResult(std::make_shared<HostObject<QIODevice>>(c.targetClass(), device, std::move(file)));
    });
}

} // namespace Script
