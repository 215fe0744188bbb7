/*
 * Reads a RIFF/WAVE file's audio format and INFO text entries into TSimpleWave, then serves and
 * edits those entries. LoadFromStream runs walk with a TEntryCollector and keeps whatever entries
 * the collector holds, even when walk throws. walk moves a position through the file one chunk
 * header at a time and steps into RIFF and LIST containers, keeping a stack of their ends. It
 * reads only headers, the "fmt " body and the bodies of an INFO list's sub-chunks. The accessors
 * look entries up in m_tags and widen names and values from the legacy code page, while SetValue
 * edits m_tags in place.
 */
#include "SimpleWave.h"

#include "platform/CodePage.h"
#include "platform/Exceptions.h"

#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <vector>

// EntryName matches identifiers here exactly and case-sensitively, so "itrk" is named but "ITRK"
// shows as its raw identifier.
const std::array<TWaveTagInfo, 15> WaveTagInfos = {{
    {"INAM", "Title"},
    {"IART", "Artist"},
    {"IPRD", "Album"},
    {"IGNR", "Genre"},
    {"ICMT", "Comment"},
    {"IAAR", "Album artist"},
    {"itrk", "Track number"},
    {"ICRD", "Year"},
    {"ICOP", "Copyright"},
    {"IENG", "Engineer"},
    {"ITCH", "Technician"},
    {"ISFT", "Software"},
    {"ISRC", "Source"},
    {"ISBJ", "Subject"},
    {"IKEY", "Keywords"},
}};

namespace {

constexpr qsizetype ChunkHeaderSize = 8;
constexpr qsizetype FormatSize = 16;

// Little-endian: the bytes 0x10 0x27 give 0x2710, which is 10000.
quint16 le16(QByteArrayView bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

quint32 le32(QByteArrayView bytes, qsizetype at)
{
    // The lower half comes first in the file, so it fills the low 16 bits.
    return quint32(le16(bytes, at)) | quint32(le16(bytes, at + 2)) << 16;
}

QByteArray readAt(QIODevice &stream, qint64 position, qint64 count)
{
    // A position past the end or a failed seek gives an empty array, which callers treat like any
    // other short read.
    if (position > stream.size() || !stream.seek(position))
        return {};
    return stream.read(count);
}

// Removes leading and trailing bytes of code 32 or less.
QByteArray trimmed(QByteArray bytes)
{
    // NUL counts as 32 or less, so " abc\0\0" becomes "abc", dropping a value's terminating zero
    // and pad byte.
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && quint8(bytes[begin]) <= 32)
        ++begin;
    while (end > begin && quint8(bytes[end - 1]) <= 32)
        --end;
    return bytes.sliced(begin, end - begin);
}

// Any format tag not listed here maps to acUnknown.
TWaveAudioCoding codingOf(quint16 formatTag)
{
    switch (formatTag) {
    case 1:
        return acPCM;
    case 7:
        return acMuLaw;
    case 0x55:
        return acMP3;
    default:
        return acUnknown;
    }
}

[[noreturn]] void notRiffWave()
{
    throw Exception(QStringLiteral("This is not a valid RIFF/WAVE file!"));
}

} // namespace

// The INFO entries while a walk collects them: an empty value removes an entry and a repeated
// identifier replaces the earlier value in its place. Removed entries stay as holes until the end,
// so that a file of many entries costs linear time.
class TEntryCollector
{
public:
    // Example: set("IART","A"), then set("IART",""), then set("IART","B") leaves the first slot
    // empty and forgotten by the index, so "B" is appended at the end, and entries() returns only
    // that one.
    void set(const QByteArray &name, const QByteArray &value)
    {
        const auto found = m_index.constFind(name);
        if (found != m_index.cend()) {
            // An existing entry keeps its position; an empty value stays in the slot as a hole
            // that entries() skips.
            m_entries[*found].Value = value;
            if (value.isEmpty())
                m_index.erase(found);
        } else if (!value.isEmpty()) {
            m_index.insert(name, m_entries.size());
            m_entries.push_back({name, value});
        }
    }

    QList<TWaveTag> entries() const
    {
        QList<TWaveTag> result;
        for (const TWaveTag &entry : m_entries)
            if (!entry.Value.isEmpty())
                result.append(entry);
        return result;
    }

private:
    std::vector<TWaveTag> m_entries;
    // Maps each identifier that currently has a value to its slot in m_entries.
    QHash<QByteArray, size_t> m_index;
};

void TSimpleWave::LoadFromStream(QIODevice &stream)
{
    // Reset first, so a file without a "fmt " chunk reports the defaults rather than the previous
    // file's properties.
    m_audioProperties = {};
    TEntryCollector collector;
    try {
        walk(stream, collector);
    } catch (...) {
        m_tags = collector.entries(); // what was read before the error stays
        throw;
    }
    m_tags = collector.entries();
}

void TSimpleWave::walk(QIODevice &stream, TEntryCollector &collector)
{
    // The end is clipped to the file size, so a container claiming more bytes than the file has
    // ends with the file.
    struct Container
    {
        QByteArray form;
        qint64 end;
    };
    std::vector<Container> containers;
    const qint64 fileSize = stream.size();
    qint64 position = 0;
    bool first = true;
    while (position < fileSize) {
        // Popping every container that ends at or before the position leaves containers.back() as
        // the innermost one that holds it.
        while (!containers.empty() && containers.back().end <= position)
            containers.pop_back();
        const QByteArray header = readAt(stream, position, ChunkHeaderSize);
        if (header.size() < ChunkHeaderSize) {
            if (first)
                notRiffWave();
            break; // a few stray bytes at the end
        }
        const QByteArrayView id = QByteArrayView(header).first(4);
        const qint64 size = le32(header, 4);
        const qint64 body = position + ChunkHeaderSize;
        // Example: a chunk at 12 with size 5 has its body at 20, and next is 26, because an odd
        // size adds one pad byte.
        const qint64 next = body + size + (size & 1);

        // A container's body begins with its 4-byte form type, and the walk continues just past
        // it, so its sub-chunks are walked as chunks of their own. Only the first chunk must be
        // RIFF with form WAVE.
        if (id == "RIFF" || id == "LIST") {
            const QByteArray form = readAt(stream, body, 4);
            if (first && (id != "RIFF" || form != "WAVE"))
                notRiffWave();
            first = false;
            // A form type cut short means the file ends inside it, so the walk stops without
            // error.
            if (form.size() < 4)
                break;
            containers.push_back({form, std::min(body + size, fileSize)});
            position = body + 4;
            continue;
        }
        if (first)
            notRiffWave();

        if (id == "fmt ") {
            // The extended forms (18 and 40 bytes) begin with the same 16 bytes.
            if (size < FormatSize)
                throw Exception(QStringLiteral("RIFF/WAVE/fmt has an unknown size!"));
            const QByteArray format = readAt(stream, body, FormatSize);
            if (format.size() < FormatSize)
                break;
            m_audioProperties.Coding = codingOf(le16(format, 0));
            m_audioProperties.Channels = le16(format, 2);
            m_audioProperties.SamplingRate = le32(format, 4);
            m_audioProperties.BytesPerSecond = le32(format, 8);
            m_audioProperties.BlockAlignment = le16(format, 12);
            m_audioProperties.BitsPerSample = le16(format, 14);
        } else if (!containers.empty() && containers.back().form == "INFO") {
            // An entry ends with its LIST at the latest and is never taken beyond 1 MiB.
            const qint64 listEnd = containers.back().end;
            // Example: with listEnd 100, body 90 and size 20, length is min(20, 10, 1 MiB), which
            // is 10.
            const qint64 length = std::min({size, std::max<qint64>(0, listEnd - body), qint64(MaxEntrySize)});
            const QByteArray value = readAt(stream, body, length);
            QByteArray name = id.toByteArray();
            while (name.endsWith(' '))
                name.chop(1);
            collector.set(name, trimmed(value));
            // Clamped to the list's end, so an oversized sub-chunk cannot skip the chunks that
            // follow its list.
            position = std::min(next, listEnd);
            continue;
        }
        // Every other chunk is skipped by its header's size without its body being read.
        position = next;
    }
}

QString TSimpleWave::EntryValue(int index) const
{
    if (index < 0 || index >= m_tags.size())
        return {};
    // An index out of range gives an empty string.
    return CodePage::fromLegacy(m_tags.at(index).Value);
}

QString TSimpleWave::EntryName(int index) const
{
    if (index < 0 || index >= m_tags.size())
        return {};
    const QByteArray &name = m_tags.at(index).Name;
    for (const TWaveTagInfo &info : WaveTagInfos)
        if (name == info.Identifier)
            return QString::fromLatin1(info.DisplayName);
    // Identifiers the table does not name are shown as they are.
    return CodePage::fromLegacy(name);
}

QString TSimpleWave::Value(QByteArrayView name) const
{
    // The collector and SetValue never produce two entries with one name, so the first match is
    // the only one.
    for (const TWaveTag &entry : m_tags)
        if (entry.Name == name)
            return CodePage::fromLegacy(entry.Value);
    return {};
}

bool TSimpleWave::SetValue(const QByteArray &name, const QByteArray &value)
{
    // Returns false when nothing changes, either because an absent name gets an empty value or
    // because the value is already the same.
    const auto found
        = std::find_if(m_tags.begin(), m_tags.end(), [&name](const TWaveTag &tag) { return tag.Name == name; });
    if (found == m_tags.end()) {
        if (value.isEmpty())
            return false;
        m_tags.append({name, value});
        return true;
    }
    if (found->Value == value)
        return false;
    if (value.isEmpty())
        m_tags.erase(found);
    else
        found->Value = value;
    return true;
}

void TSimpleWave::AddStreamInformation(QStringList &lines) const
{
    // Gives lines such as "Channels=2" and "Samplerate=44100 Hz".
    lines.append(QStringLiteral("Channels=") + QString::number(m_audioProperties.Channels));
    lines.append(
        QStringLiteral("Samplerate=") + QString::number(m_audioProperties.SamplingRate) + QStringLiteral(" Hz"));
    lines.append(QStringLiteral("Bits/sample=") + QString::number(m_audioProperties.BitsPerSample));
}
