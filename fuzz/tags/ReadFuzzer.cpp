// Reads arbitrary bytes as an audio file: the ID3v1 record, the ID3v2 tag and the MPEG scan behind
// it, then everything the model derives from them.
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    TTagID3v1 id3v1;
    id3v1.LoadFromStream(buffer);

    TTagID3v2 id3v2;
    if (id3v2.LoadFromStream(buffer)) {
        (void)id3v2.GetTrackNo();
        (void)id3v2.GetYear();
        for (const auto &picture : id3v2.Pictures())
            (void)picture->PictureData();
        (void)GenreStoredForm(id3v2.GetGenreString(), 3);
    }
    QStringList lines;
    MpegStream::AddStreamInformation(id3v2.StreamInfo(), id3v2.HeaderUnsynchronisation(), lines);
    return 0;
}
