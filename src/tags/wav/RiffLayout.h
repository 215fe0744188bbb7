#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// One chunk of a RIFF file: where its header starts and the size its header gives. The chunk takes
// 8 header bytes, the body and, for an odd size, one pad byte.
struct TRiffChunk
{
    QByteArray Id;
    qint64 Offset = 0;
    qint64 Size = 0;

    qint64 BodyOffset() const { return Offset + 8; }
    qint64 End() const { return BodyOffset() + Size + (Size & 1); }
};

// The top-level chunks of a RIFF/WAVE file as a writer needs them, and the sub-chunks of its INFO
// list. Unlike the tolerant reader's walk, this one accepts only a file it understands in full:
// every size within the file, the RIFF size matching the file's length, at most one INFO list.
// Anything else is a refusal, so that a save never moves bytes whose meaning it guessed.
class TRiffLayout
{
public:
    static TRiffLayout read(QIODevice &stream);

    // Why the file must not be written, or empty.
    const QString &Refusal() const { return m_refusal; }
    qint64 FileSize() const { return m_fileSize; }
    const QList<TRiffChunk> &Chunks() const { return m_chunks; }
    // The index of the LIST chunk of form type INFO in Chunks(), or -1.
    qsizetype InfoIndex() const { return m_infoIndex; }
    // The entries of the INFO list, in file order.
    const QList<TRiffChunk> &InfoEntries() const { return m_infoEntries; }

private:
    bool refuse(const QString &reason);
    bool walkInfo(QIODevice &stream, const TRiffChunk &list);

    QString m_refusal;
    qint64 m_fileSize = 0;
    QList<TRiffChunk> m_chunks;
    qsizetype m_infoIndex = -1;
    QList<TRiffChunk> m_infoEntries;
};
