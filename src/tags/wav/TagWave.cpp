#include "TagWave.h"

#include "platform/Exceptions.h"
#include "tags/NumberText.h"

#include <QIODevice>

namespace {

quint32 numberOf(const QString &text)
{
    const auto number = ParseDecimal(text);
    return number && *number >= 0 ? quint32(*number) : 0;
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
    return false;
}

void TTagWave::WriteToConsole(QTextStream &out, int width) const
{
    QList<std::pair<QString, QString>> values;
    for (int i = 0; i < TagCount(); ++i)
        values.append({EntryName(i), EntryValue(i)});
    WriteConsoleBlock(out, width, GetTagDescription(), values);
}
