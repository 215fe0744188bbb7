// Writing an ID3v2 tag: over the old tag when the new one fits, else by rewriting the file into a
// temporary file beside it that replaces the original only when it is complete and on disk.
#include "TagID3v2.h"

#include "ID3v2Header.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/NameValueList.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace {

constexpr qint64 HeaderSize = ID3v2Header::Size;

// What lies at the start of a file, as far as a save is concerned.
struct ExistingTag
{
    qint64 extent = 0; // bytes the old tag occupies (0: none)
    bool tagAtStart = false; // the file starts with "ID3": what the tag holds decides
    QString refusal; // why the file must not be touched, or empty
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The open file behind `stream`, or -1. A save goes to it directly: positioned reads and writes
// need no seeks and fill no read-ahead buffer, which is most of the cost of an in-place save.
int descriptorOf(QIODevice &stream)
{
    auto *file = qobject_cast<QFile *>(&stream);
    return file ? file->handle() : -1;
}

// The first `size` bytes of the stream; empty with `error` set when they cannot be read.
QByteArray readStart(QIODevice &stream, qint64 size, QString &error)
{
    const int fd = descriptorOf(stream);
    if (fd < 0) {
        QByteArray bytes = stream.seek(0) ? stream.read(size) : QByteArray();
        if (bytes.size() != size) {
            error = stream.errorString();
            return {};
        }
        return bytes;
    }
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const ssize_t part = ::pread(fd, bytes.data() + got, size_t(size - got), off_t(got));
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0) {
            error = part < 0 ? systemError(errno) : QStringLiteral("the file ended early");
            return {};
        }
        got += part;
    }
    return bytes;
}

ExistingTag inspect(QIODevice &stream)
{
    ExistingTag result;
    const qint64 fileSize = stream.size();
    if (fileSize < HeaderSize) {
        result.refusal = QStringLiteral("The file is shorter than an ID3v2 header (10 bytes); no tag was written.");
        return result;
    }
    QString error;
    const QByteArray header = readStart(stream, HeaderSize, error);
    if (header.size() != HeaderSize) {
        result.refusal = QStringLiteral("The start of the file could not be read: %1").arg(error);
        return result;
    }
    if (header.startsWith("ID3")) {
        result.tagAtStart = true;
        return result;
    }
    for (const char *magic : {"RIFF", "OggS", "fLaC"}) {
        if (header.startsWith(magic)) {
            result.refusal = QStringLiteral("The file is a %1 file, not an MP3 file; an ID3v2 tag in front of it "
                                            "would make it unplayable, so none was written.")
                                 .arg(QString::fromLatin1(magic).trimmed());
            return result;
        }
    }
    return result;
}

// Writes `bytes` over the start of the stream; false with `error` set on failure.
bool writeStart(QIODevice &stream, const QByteArray &bytes, QString &error)
{
    const int fd = descriptorOf(stream);
    if (fd < 0) {
        if (stream.seek(0) && stream.write(bytes) == bytes.size())
            return true;
        error = stream.errorString();
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t part = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0) {
            error = systemError(part < 0 ? errno : ENOSPC);
            return false;
        }
        done += part;
    }
    return true;
}

QString describeFailure(const QString &action, const QString &fileName, const QString &reason)
{
    return QStringLiteral("%1 \"%2\" failed: %3").arg(action, fileName, reason);
}

} // namespace

QByteArray TTagID3v2::BuildTag(QString *error)
{
    m_pictureDataOffsets.clear();
    const quint8 major = m_version == id3v24 ? 4 : m_version == id3v2Unknown ? 0 : 3;
    if (major == 0) {
        if (error)
            *error = QStringLiteral("The ID3v2 tag has no version to be written in.");
        return {};
    }
    const quint8 encoding = ID3v2WriteEncoding(major);
    const QByteArray terminator(TerminatorLength(encoding), '\0');
    try {
        QByteArray out = ID3v2Header(major, 0).render();
        for (const QString &line : m_stringTags) {
            const QString name = NameValueList::nameOf(line);
            if (name.size() != 4)
                continue;
            QString value = NameValueList::valueOf(line);
            if (name == u"TCON")
                value = GenreStoredForm(value, major);
            // An empty value is written as it was read: no text at all, or one empty text.
            QByteArray body(1, char(encoding));
            if (!value.isEmpty())
                body += ID3v2EncodeText(value, encoding, true);
            else if (m_emptyTextFrames.contains(name))
                body += ID3v2EncodeText(value, encoding, true) + terminator;
            AppendID3v2Frame(out, name.toLatin1(), body, major);
        }
        // Encoding, description, terminator, value; only the encoding for a frame read with no text.
        auto userFrame = [&](const char *id, const ID3v2UserFrame &frame, const QByteArray &value) {
            QByteArray body(1, char(encoding));
            if (!(frame.bare && frame.description.isEmpty() && frame.value.isEmpty()))
                body += ID3v2EncodeText(frame.description, encoding, true) + terminator + value;
            AppendID3v2Frame(out, id, body, major);
        };
        for (const ID3v2UserFrame &frame : m_userStringTags)
            userFrame("TXXX", frame, ID3v2EncodeText(frame.value, encoding, true));
        for (const QString &line : m_urlTags) {
            const QString name = NameValueList::nameOf(line);
            if (name.size() == 4)
                AppendID3v2Frame(out, name.toLatin1(), CodePage::toLegacy(NameValueList::valueOf(line)), major);
        }
        for (const ID3v2UserFrame &frame : m_userUrlTags)
            userFrame("WXXX", frame, CodePage::toLegacy(frame.value));
        for (const auto &lyrics : m_unsyncLyrics)
            lyrics->SaveToID3v2Stream(out, major);
        for (const auto &comment : m_comments)
            comment->SaveToID3v2Stream(out, major);
        for (const auto &picture : m_pictures) {
            picture->SaveToID3v2Stream(out, major);
            m_pictureDataOffsets.push_back(out.size() - qint64(picture->PictureDataSize()));
        }
        for (const auto &unknown : m_unknownData)
            unknown->SaveToID3v2Stream(out, major);
        if (out.size() - HeaderSize >= ID3v2Header::SizeLimit) {
            if (error)
                *error = QStringLiteral("The ID3v2 tag would take %1 bytes; a tag holds less than 256 MiB, so it was "
                                        "not written.")
                             .arg(out.size());
            return {};
        }
        out.replace(0, HeaderSize, ID3v2Header(major, quint32(out.size() - HeaderSize)).render());
        return out;
    } catch (const Exception &failure) {
        if (error)
            *error = failure.message();
        return {};
    }
}

bool TTagID3v2::SaveToStream(QIODevice &stream)
{
    if (m_version == id3v2Unknown) {
        setLastError(QStringLiteral("The ID3v2 tag has no version to be written in."));
        return false;
    }
    auto *file = qobject_cast<QFile *>(&stream);
    const QString fileName = file ? file->fileName() : QString();
    ExistingTag existing = inspect(stream);
    if (!existing.refusal.isEmpty()) {
        setLastError(existing.refusal);
        return false;
    }
    // A tag is only replaced when it reads in full: whatever this model holds, what the file holds
    // decides (the model may come from another file, or from a load that was refused).
    if (existing.tagAtStart) {
        QString refusal;
        existing.extent = replaceableTagExtent(stream, refusal);
        if (existing.extent < 0) {
            setLastError(QStringLiteral("The ID3v2 tag of \"%1\" was not written: %2, and Orlenta writes over no tag "
                                        "it cannot read in full. The file was left as it is.")
                             .arg(fileName.isEmpty() ? QStringLiteral("the stream") : fileName, refusal));
            return false;
        }
    }
    QString error;
    QByteArray tag = BuildTag(&error);
    if (tag.isEmpty()) {
        setLastError(error);
        return false;
    }

    if (existing.extent > 0 && tag.size() <= existing.extent) {
        // Fits: zero padding up to the old extent, written over the old tag only.
        const qint64 padding = existing.extent - tag.size();
        tag.append(QByteArray(padding, '\0'));
        tag.replace(0, HeaderSize, ID3v2Header(quint8(tag[3]), quint32(tag.size() - HeaderSize)).render());
        if (!writeStart(stream, tag, error)) {
            setLastError(describeFailure(QStringLiteral("Writing the tag into"), fileName, error));
            return false;
        }
    } else if (!fileName.isEmpty()) {
        if (!rewriteFile(*file, tag, existing.extent))
            return false;
    } else {
        // A stream in memory: no file to replace.
        if (!stream.seek(existing.extent))
            return false;
        const QByteArray rest = stream.readAll();
        if (!stream.seek(0) || stream.write(tag) != tag.size() || stream.write(rest) != rest.size())
            return false;
    }

    // Resolving the path costs a system call per folder level: only pictures need it.
    const QString dataFile
        = fileName.isEmpty() || m_pictures.Count() == 0 ? QString() : QFileInfo(fileName).canonicalFilePath();
    for (qsizetype i = 0; i < m_pictures.Count() && i < qsizetype(m_pictureDataOffsets.size()); ++i)
        m_pictures.Items(i).RelocateData(dataFile, m_pictureDataOffsets[size_t(i)]);
    // ID3v2.2 frames are not written; such a tag was saved as ID3v2.3.
    if (m_version == id3v22)
        m_version = id3v23;
    m_tagExists = true;
    return true;
}

bool TTagID3v2::rewriteFile(QFile &original, const QByteArray &tag, qint64 oldExtent)
{
    QString reason;
    if (AtomicFile::rewrite(original, {AtomicFile::Piece::of(tag), AtomicFile::Piece::range(oldExtent)}, reason))
        return true;
    setLastError(describeFailure(QStringLiteral("Saving"), original.fileName(), reason));
    return false;
}
