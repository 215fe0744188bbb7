#pragma once

#include "SimpleWave.h"
#include "tags/TagBase.h"

// The INFO entries of a WAV file presented as a tag. Read only: the base setters change the
// common fields in memory, the accessors keep answering with the file's entries, and nothing is
// written back.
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

    // Walks the file; TagExists tells whether it is RIFF/WAVE. Always returns false.
    bool LoadFromStream(QIODevice &stream) override;

    // The entries by display name under a "[ Wave ]" heading, for the command line.
    void WriteToConsole(QTextStream &out, int width) const override;

    // Appends the wave's Channels, Samplerate and Bits/sample lines.
    void AddStreamInformation(QStringList &lines) const { m_wave.AddStreamInformation(lines); }

private:
    TSimpleWave m_wave;
};
