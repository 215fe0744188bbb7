#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class QIODevice;
class TEntryCollector;

enum TWaveAudioCoding { acPCM, acMuLaw, acMP3, acUnknown };

// The audio properties of a WAV file's "fmt " chunk.
struct TGenericAudioProperties
{
    TWaveAudioCoding Coding = acUnknown;
    quint16 Channels = 0;
    quint32 SamplingRate = 0;
    quint16 BlockAlignment = 0;
    quint16 BitsPerSample = 0;
    quint32 BytesPerSecond = 0;
};

// An INFO identifier with the name the user sees for it.
struct TWaveTagInfo
{
    const char *Identifier;
    const char *DisplayName;
};
extern const std::array<TWaveTagInfo, 15> WaveTagInfos;

// One INFO entry: the identifier (trailing blanks removed) and its 8-bit value.
struct TWaveTag
{
    QByteArray Name;
    QByteArray Value;
};

// Walks the RIFF chunks of a WAV file: the "fmt " chunk gives the audio properties, the sub-chunks
// of a LIST of form type INFO give the text entries. Only chunk headers and those bodies are read.
class TSimpleWave
{
public:
    static constexpr qsizetype MaxEntrySize = 1024 * 1024;

    // Throws Exception("This is not a valid RIFF/WAVE file!") for a file that is not RIFF/WAVE
    // and Exception("RIFF/WAVE/fmt has an unknown size!") for a format chunk under 16 bytes.
    void LoadFromStream(QIODevice &stream);

    const QList<TWaveTag> &WaveTags() const { return m_tags; }
    const TGenericAudioProperties &AudioProperties() const { return m_audioProperties; }

    int Count() const { return int(m_tags.size()); }
    // The value of entry `index` in the legacy code page, widened.
    QString EntryValue(int index) const;
    // The display name of entry `index`, or its identifier when the table does not name it.
    QString EntryName(int index) const;
    // The value of identifier `name` (case-sensitive), widened; empty when there is none.
    QString Value(QByteArrayView name) const;

    // Sets the value of identifier `name` in its place, or appends it; an empty value removes it.
    // Returns whether anything changed.
    bool SetValue(const QByteArray &name, const QByteArray &value);

    // Appends Channels, Samplerate and Bits/sample.
    void AddStreamInformation(QStringList &lines) const;

private:
    void walk(QIODevice &stream, TEntryCollector &collector);

    QList<TWaveTag> m_tags;
    TGenericAudioProperties m_audioProperties;
};
