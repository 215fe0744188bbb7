#include "RiffLayout.h"

#include <QIODevice>

#include <algorithm>

namespace {

constexpr qint64 HeaderSize = 8;
constexpr qint64 RiffHeaderSize = 12;

qint64 le32(const QByteArray &bytes, qsizetype at)
{
    return qint64(quint8(bytes[at])) | qint64(quint8(bytes[at + 1])) << 8 | qint64(quint8(bytes[at + 2])) << 16
        | qint64(quint8(bytes[at + 3])) << 24;
}

QByteArray readAt(QIODevice &stream, qint64 position, qint64 count)
{
    return stream.seek(position) ? stream.read(count) : QByteArray();
}

bool isPrintableId(QByteArrayView id)
{
    for (char c : id)
        if (quint8(c) < 0x20 || quint8(c) > 0x7E)
            return false;
    return true;
}

QString shown(const QByteArray &id)
{
    return QString::fromLatin1(id);
}

// What the sub-chunks of a LIST of another type hold, by their headers alone.
enum class ListContent { Plain, InfoList, Misaligned };

// Readers walk into every list: sub-chunks that do not fill it exactly would lead them past its end
// or into the middle of the chunk after it, where they would miss what this walk finds.
ListContent listContent(QIODevice &stream, const TRiffChunk &list)
{
    const qint64 end = list.BodyOffset() + list.Size;
    qint64 position = list.BodyOffset() + 4;
    for (; position + HeaderSize <= end;) {
        const QByteArray header = readAt(stream, position, HeaderSize + 4);
        if (header.size() < HeaderSize)
            return ListContent::Misaligned;
        if (header.startsWith("LIST") && header.mid(HeaderSize, 4) == "INFO")
            return ListContent::InfoList;
        position += HeaderSize + le32(header, 4) + (le32(header, 4) & 1);
    }
    return position < end || position > list.End() ? ListContent::Misaligned : ListContent::Plain;
}

} // namespace

bool TRiffLayout::refuse(const QString &reason)
{
    if (m_refusal.isEmpty())
        m_refusal = reason;
    return false;
}

TRiffLayout TRiffLayout::read(QIODevice &stream)
{
    TRiffLayout layout;
    layout.m_fileSize = stream.size();
    const QByteArray start = readAt(stream, 0, RiffHeaderSize);
    if (start.size() < RiffHeaderSize || !start.startsWith("RIFF") || start.mid(8, 4) != "WAVE") {
        layout.refuse(start.startsWith("RF64")
                ? QStringLiteral("the file is an RF64 file, which Orlenta does not write")
                : QStringLiteral("the file is not a RIFF/WAVE file"));
        return layout;
    }
    // A pad byte after an odd last chunk may or may not be counted.
    const qint64 riffEnd = HeaderSize + le32(start, 4);
    if (riffEnd != layout.m_fileSize && riffEnd + (riffEnd & 1) != layout.m_fileSize) {
        layout.refuse(QStringLiteral("the RIFF size (%1 bytes) does not match the file's length (%2 bytes)")
                          .arg(riffEnd - HeaderSize)
                          .arg(layout.m_fileSize - HeaderSize));
        return layout;
    }
    qint64 position = RiffHeaderSize;
    while (position < layout.m_fileSize) {
        const QByteArray header = readAt(stream, position, HeaderSize);
        if (header.size() < HeaderSize) {
            layout.refuse(QStringLiteral("the file ends inside a chunk header"));
            return layout;
        }
        TRiffChunk chunk {header.left(4), position, le32(header, 4)};
        if (!isPrintableId(chunk.Id)) {
            layout.refuse(QStringLiteral("a chunk at byte %1 has no readable identifier").arg(position));
            return layout;
        }
        // An odd last chunk may lack its pad byte: a rewrite puts it in.
        if (chunk.BodyOffset() + chunk.Size > layout.m_fileSize) {
            layout.refuse(QStringLiteral("the chunk \"%1\" runs past the end of the file").arg(shown(chunk.Id)));
            return layout;
        }
        // Readers take it for a nested container and walk into its body, so they would not see
        // the chunks after it as this walk does.
        if (chunk.Id == "RIFF") {
            layout.refuse(QStringLiteral("a RIFF chunk lies inside the WAVE form"));
            return layout;
        }
        if (chunk.Id == "LIST") {
            const QByteArray form = readAt(stream, chunk.BodyOffset(), 4);
            if (chunk.Size < 4 || form.size() < 4) {
                layout.refuse(QStringLiteral("a LIST chunk has no form type"));
                return layout;
            }
            if (form == "INFO") {
                if (layout.m_infoIndex >= 0) {
                    layout.refuse(QStringLiteral("the file holds more than one INFO list"));
                    return layout;
                }
                layout.m_infoIndex = layout.m_chunks.size();
                if (!layout.walkInfo(stream, chunk))
                    return layout;
            } else if (const ListContent content = listContent(stream, chunk); content != ListContent::Plain) {
                // An INFO list inside is read with the others, but a save would write it a second time.
                layout.refuse(content == ListContent::InfoList
                        ? QStringLiteral("an INFO list lies inside a list of type \"%1\"").arg(shown(form))
                        : QStringLiteral("the chunks inside a list of type \"%1\" do not fill it").arg(shown(form)));
                return layout;
            }
        }
        layout.m_chunks.append(chunk);
        position = std::min(chunk.End(), layout.m_fileSize);
    }
    return layout;
}

bool TRiffLayout::walkInfo(QIODevice &stream, const TRiffChunk &list)
{
    const qint64 end = list.BodyOffset() + list.Size;
    qint64 position = list.BodyOffset() + 4;
    while (position < end) {
        const QByteArray header = readAt(stream, position, HeaderSize);
        if (position + HeaderSize > end || header.size() < HeaderSize)
            return refuse(QStringLiteral("the INFO list ends inside an entry's header"));
        TRiffChunk entry {header.left(4), position, le32(header, 4)};
        if (!isPrintableId(entry.Id))
            return refuse(QStringLiteral("the INFO list holds an entry without a readable identifier"));
        // The last entry's pad byte may lie outside the list's size, as some writers leave it.
        if (entry.BodyOffset() + entry.Size > end)
            return refuse(QStringLiteral("the INFO entry \"%1\" runs past the end of its list").arg(shown(entry.Id)));
        m_infoEntries.append(entry);
        position = entry.End();
    }
    return true;
}
