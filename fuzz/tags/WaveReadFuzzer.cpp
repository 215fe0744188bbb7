// Reads arbitrary bytes as a WAV file: the RIFF chunk walk, the INFO entries and the format chunk.
#include "tags/wav/TagWave.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    TTagWave tag;
    tag.LoadFromStream(buffer);
    for (int i = 0; i < tag.TagCount(); ++i) {
        (void)tag.EntryName(i);
        (void)tag.EntryValue(i);
    }
    (void)tag.GetTrackNo();
    (void)tag.GetYear();
    QStringList lines;
    tag.AddStreamInformation(lines);
    return 0;
}
