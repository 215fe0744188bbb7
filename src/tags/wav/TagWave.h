#pragma once

#include "SimpleWave.h"
#include "tags/TagBase.h"

#include <functional>

// The INFO entries of a WAV file presented as a tag. The common setters change the entries they
// map to (Title INAM, Artist IART, ...); a save writes the file's INFO list anew from the entries,
// keeping every other chunk, and every entry that was not changed, byte for byte.
class TTagWave : public TTagBase
{
public:
    TTagWave();

    const TSimpleWave &Wave() const { return m_wave; }
    int TagCount() const { return m_wave.Count(); }
    QString EntryName(int index) const { return m_wave.EntryName(index); }
    QString EntryValue(int index) const { return m_wave.EntryValue(index); }

    QString GetAlbum() const override;
    QString GetArtist() const override;
    QString GetGenreString() const override;
    QString GetTagDescription() const override;
    QString GetTitle() const override;
    quint32 GetTrackNo() const override;
    QString GetTrackString() const override;
    quint32 GetYear() const override;

    void SetAlbum(const QString &value) override;
    void SetArtist(const QString &value) override;
    void SetComment(const QString &value) override;
    void SetGenre(quint8 value) override;
    void SetGenreString(const QString &value) override;
    void SetTitle(const QString &value) override;
    void SetTrackNo(quint32 value) override;
    void SetTrackString(const QString &value) override;
    void SetYear(quint32 value) override;

    // An identifier of one to four printable ASCII characters (blanks at the end dropped).
    static bool IsValidIdentifier(const QString &name);
    // Sets the entry `name` (in the legacy code page, blanks around it dropped); an empty value
    // removes it. Throws Exception for a name IsValidIdentifier rejects.
    void SetEntry(const QString &name, const QString &value);

    // Walks the file; TagExists tells whether it is RIFF/WAVE. Always returns false.
    bool LoadFromStream(QIODevice &stream) override;
    // Writes the INFO list into the file behind `stream`: in place when it keeps its size or ends
    // the file, else through a new file that replaces the old one. A file whose chunks are not
    // understood in full is refused and left as it is. A save clears Changed.
    bool SaveToStream(QIODevice &stream) override;

    // The entries by display name under a "[ Wave ]" heading, for the command line.
    void WriteToConsole(QTextStream &out, int width) const override;

    // Appends the wave's Channels, Samplerate and Bits/sample lines.
    void AddStreamInformation(QStringList &lines) const { m_wave.AddStreamInformation(lines); }

private:
    void mirrorInBase(const std::function<void()> &setInBase);
    void setEntry(const QByteArray &name, const QString &value);
    QByteArray buildInfoList(QIODevice &stream, const class TRiffLayout &layout) const;

    TSimpleWave m_wave;
    // The entries as the file holds them: an entry that still has this value is kept as it is.
    QList<TWaveTag> m_entriesAsRead;
};
