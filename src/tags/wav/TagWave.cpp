#include "TagWave.h"

#include "RiffLayout.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "tags/Genres.h"
#include "tags/NumberText.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QScopedValueRollback>
#include <QSet>

namespace {

quint32 numberOf(const QString &text)
{
    const auto number = ParseDecimal(text);
    return number && *number >= 0 ? quint32(*number) : 0;
}

QByteArray le32(qint64 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// An INFO entry as the format wants it: zero-terminated text, padded to an even size.
QByteArray infoEntry(QByteArray name, const QByteArray &value)
{
    name = name.leftJustified(4, ' ', true);
    QByteArray entry = name + le32(value.size() + 1) + value + '\0';
    if (entry.size() & 1)
        entry += '\0';
    return entry;
}

QByteArray valueIn(const QList<TWaveTag> &entries, const QByteArray &name)
{
    for (const TWaveTag &entry : entries)
        if (entry.Name == name)
            return entry.Value;
    return {};
}

QByteArray nameOf(const QByteArray &id)
{
    QByteArray name = id;
    while (name.endsWith(' '))
        name.chop(1);
    return name;
}

QByteArray readRange(QIODevice &stream, qint64 offset, qint64 length)
{
    QByteArray bytes = stream.seek(offset) ? stream.read(length) : QByteArray();
    if (bytes.size() != length)
        throw Exception(QStringLiteral("the file could not be read: ") + stream.errorString());
    return bytes;
}

// Writes `bytes` at `offset`; throws on failure.
void writeAt(QIODevice &stream, qint64 offset, const QByteArray &bytes)
{
    if (!stream.seek(offset) || stream.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("writing failed: ") + stream.errorString());
}

} // namespace

TTagWave::TTagWave() = default;

QString TTagWave::GetAlbum() const
{
    return m_wave.Value("IPRD");
}
QString TTagWave::GetArtist() const
{
    return m_wave.Value("IART");
}
QString TTagWave::GetGenreString() const
{
    return m_wave.Value("IGNR");
}
QString TTagWave::GetTagDescription() const
{
    return QStringLiteral("Wave");
}
QString TTagWave::GetTitle() const
{
    return m_wave.Value("INAM");
}
quint32 TTagWave::GetTrackNo() const
{
    return numberOf(GetTrackString());
}
QString TTagWave::GetTrackString() const
{
    return m_wave.Value("itrk");
}
quint32 TTagWave::GetYear() const
{
    return numberOf(m_wave.Value("ICRD"));
}

bool TTagWave::IsValidIdentifier(const QString &name)
{
    QString trimmed = name;
    while (trimmed.endsWith(u' '))
        trimmed.chop(1);
    if (trimmed.isEmpty() || trimmed.size() > 4)
        return false;
    return std::all_of(
        trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

void TTagWave::SetEntry(const QString &name, const QString &value)
{
    if (!IsValidIdentifier(name))
        throw Exception(
            QStringLiteral("\"%1\" is no INFO identifier (one to four printable ASCII characters).").arg(name));
    setEntry(nameOf(name.toLatin1()), value);
}

void TTagWave::mirrorInBase(const std::function<void()> &setInBase)
{
    // The base keeps the value for the getters the entries do not answer; whether the tag changed
    // is for the entries alone to say.
    const QScopedValueRollback keepChanged(m_changed);
    setInBase();
}

void TTagWave::setEntry(const QByteArray &name, const QString &value)
{
    // The reader drops blanks around a value, so a value is stored as it will read back.
    QByteArray bytes = CodePage::toLegacy(value.trimmed());
    // A zero byte would end the text early for other readers.
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    if (m_wave.SetValue(name, bytes.trimmed())) {
        m_changed = true;
        m_tagExists = true;
    }
}

void TTagWave::SetAlbum(const QString &value)
{
    mirrorInBase([&] { TTagBase::SetAlbum(value); });
    setEntry("IPRD", value);
}
void TTagWave::SetArtist(const QString &value)
{
    mirrorInBase([&] { TTagBase::SetArtist(value); });
    setEntry("IART", value);
}
void TTagWave::SetComment(const QString &value)
{
    mirrorInBase([&] { TTagBase::SetComment(value); });
    setEntry("ICMT", value);
}
void TTagWave::SetGenre(quint8 value)
{
    mirrorInBase([&] { TTagBase::SetGenre(value); });
    setEntry("IGNR", GenreName(value));
}
void TTagWave::SetGenreString(const QString &value)
{
    mirrorInBase([&] { TTagBase::SetGenreString(value); });
    setEntry("IGNR", value);
}
void TTagWave::SetTitle(const QString &value)
{
    mirrorInBase([&] { TTagBase::SetTitle(value); });
    setEntry("INAM", value);
}
void TTagWave::SetTrackNo(quint32 value)
{
    mirrorInBase([&] { TTagBase::SetTrackNo(value); });
    setEntry("itrk", value == 0 ? QString() : QString::number(value));
}
void TTagWave::SetTrackString(const QString &value)
{
    mirrorInBase([&] { TTagBase::SetTrackString(value); });
    setEntry("itrk", value);
}
void TTagWave::SetYear(quint32 value)
{
    mirrorInBase([&] { TTagBase::SetYear(value); });
    setEntry("ICRD", value == 0 ? QString() : QString::number(value));
}

bool TTagWave::LoadFromStream(QIODevice &stream)
{
    // Most files of a folder are not WAV files: telling them by their first 12 bytes spares an
    // exception per file. The walk would reject exactly these files at their first chunk.
    if (stream.size() > 0) {
        const QByteArray start = stream.seek(0) ? stream.read(12) : QByteArray();
        if (start.size() < 12 || !start.startsWith("RIFF") || QByteArrayView(start).sliced(8) != "WAVE") {
            m_wave = TSimpleWave();
            m_tagExists = false;
            return false;
        }
    }
    // A RIFF/WAVE file whose chunks cannot be walked has no tag; LastError says why.
    try {
        m_wave.LoadFromStream(stream);
        m_tagExists = true;
    } catch (const Exception &error) {
        m_tagExists = false;
        setLastError(error.message());
    }
    m_entriesAsRead = m_wave.WaveTags();
    m_changed = false;
    return false;
}

QByteArray TTagWave::buildInfoList(QIODevice &stream, const TRiffLayout &layout) const
{
    const QList<TWaveTag> &entries = m_wave.WaveTags();
    QByteArray body;
    QSet<QByteArray> placed;
    const qint64 listEnd = layout.InfoIndex() < 0 ? 0 : layout.Chunks().at(layout.InfoIndex()).End();
    for (const TRiffChunk &old : layout.InfoEntries()) {
        const QByteArray name = nameOf(old.Id);
        const QByteArray value = valueIn(entries, name);
        const QByteArray readValue = valueIn(m_entriesAsRead, name);
        if (value == readValue) {
            // Unchanged: every chunk of it stays as it was (a repeated one too, which readers
            // resolve as before); one that read as empty is dropped.
            if (!readValue.isEmpty()) {
                const qint64 length = std::min(old.End(), listEnd) - old.Offset;
                body += readRange(stream, old.Offset, length);
                if (body.size() & 1)
                    body += '\0';
            }
        } else if (!placed.contains(name) && !value.isEmpty()) {
            body += infoEntry(name, value);
        }
        placed.insert(name);
    }
    for (const TWaveTag &entry : entries)
        if (!placed.contains(entry.Name))
            body += infoEntry(entry.Name, entry.Value);
    if (body.isEmpty())
        return {};
    return "LIST" + le32(4 + body.size()) + "INFO" + body;
}

bool TTagWave::SaveToStream(QIODevice &stream)
{
    auto *file = qobject_cast<QFile *>(&stream);
    const QString shownName = file ? file->fileName() : QStringLiteral("the stream");
    const TRiffLayout layout = TRiffLayout::read(stream);
    if (!layout.Refusal().isEmpty()) {
        setLastError(QStringLiteral("The WAV tag of \"%1\" was not written: %2, and Orlenta writes into no file it "
                                    "cannot read in full. The file was left as it is.")
                         .arg(shownName, layout.Refusal()));
        return false;
    }
    try {
        QByteArray list = buildInfoList(stream, layout);
        const qint64 fileSize = layout.FileSize();
        const QList<TRiffChunk> &chunks = layout.Chunks();
        // Where the new list goes: in the old one's place, else at the end of the file.
        qint64 oldStart = fileSize;
        qint64 oldEnd = fileSize;
        if (layout.InfoIndex() >= 0) {
            oldStart = chunks.at(layout.InfoIndex()).Offset;
            oldEnd = std::min(chunks.at(layout.InfoIndex()).End(), fileSize);
        }
        // A last chunk of odd size whose pad byte is missing gets it before anything follows.
        if (oldEnd == fileSize && !chunks.isEmpty() && chunks.last().End() > fileSize && !list.isEmpty()
            && (layout.InfoIndex() < 0 || layout.InfoIndex() != chunks.size() - 1))
            list.prepend('\0');
        const qint64 newSize = fileSize - (oldEnd - oldStart) + list.size();

        if (!file) {
            auto *buffer = qobject_cast<QBuffer *>(&stream);
            if (!buffer)
                throw Exception(QStringLiteral("only files and buffers can be written"));
            QByteArray &bytes = buffer->buffer();
            bytes.replace(oldStart, oldEnd - oldStart, list);
            bytes.replace(4, 4, le32(newSize - 8));
        } else if (list.size() == oldEnd - oldStart) {
            writeAt(stream, oldStart, list);
        } else if (oldEnd == fileSize) {
            // The list ends the file: it grows or shrinks there, the rest stays where it is.
            writeAt(stream, oldStart, list);
            if (!file->resize(newSize))
                throw Exception(QStringLiteral("the file's length could not be set: ") + file->errorString());
            writeAt(stream, 4, le32(newSize - 8));
        } else {
            QString reason;
            if (!AtomicFile::rewrite(*file,
                    {AtomicFile::Piece::of("RIFF" + le32(newSize - 8)), AtomicFile::Piece::range(8, oldStart - 8),
                        AtomicFile::Piece::of(list), AtomicFile::Piece::range(oldEnd)},
                    reason))
                throw Exception(QStringLiteral("Saving \"%1\" failed: %2").arg(shownName, reason));
        }
    } catch (const Exception &error) {
        setLastError(error.message().startsWith(u"Saving")
                ? error.message()
                : QStringLiteral("Saving \"%1\" failed: %2").arg(shownName, error.message()));
        return false;
    }
    m_entriesAsRead = m_wave.WaveTags();
    m_changed = false;
    return true;
}

void TTagWave::WriteToConsole(QTextStream &out, int width) const
{
    QList<std::pair<QString, QString>> values;
    for (int i = 0; i < TagCount(); ++i)
        values.append({EntryName(i), EntryValue(i)});
    WriteConsoleBlock(out, width, GetTagDescription(), values);
}
