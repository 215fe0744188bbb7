// Reads arbitrary bytes as an Ogg Vorbis or FLAC file, then everything the model derives from the
// comments and the stream properties.
#include "tags/vorbis/TagVorbis.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    TTagVorbis tag;
    if (tag.LoadFromStream(buffer)) {
        (void)tag.GetTitle();
        (void)tag.GetTrackNo();
        (void)tag.GetYear();
        (void)tag.GetGenreString();
    }
    // The comment block alone, as a FLAC block body.
    tag.ReadCommentBlock(bytes);
    QStringList lines;
    tag.AddStreamInformation(lines);
    return 0;
}
