// Reads arbitrary bytes as an audio file: the ID3v1 record, the ID3v2 tag and the MPEG scan behind
// it, then everything the model derives from them. The tag is read twice, from memory and from a
// file (where large pictures are stepped over), and both readings must agree.
#include "platform/ReadOnlyFile.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"

#include <QBuffer>

#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

QStringList model(const TTagID3v2 &tag)
{
    QStringList lines = tag.StringTags() + tag.URLTags();
    for (const ID3v2UserFrameList *frames : {&tag.UserStringTags(), &tag.UserURLTags()})
        for (const ID3v2UserFrame &frame : *frames)
            lines << frame.description << frame.value;
    lines << QString::number(tag.TagExists()) << QString::number(tag.UnknownData().Count())
          << QString::number(tag.Comments().Count()) << QString::number(tag.StreamInfo().framePosition);
    for (const auto &picture : tag.Pictures())
        lines << picture->Description() << QString::number(picture->PictureDataSize())
              << QString::number(qHash(picture->PictureData()));
    return lines;
}

// The same bytes as a file, in memory.
QString asFile(const QByteArray &bytes)
{
    static const int fd = memfd_create("fuzz-input", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) != bytes.size())
        abort();
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

} // namespace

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
    TTagID3v2 fromFile;
    ReadOnlyFile file(asFile(bytes));
    if (!file.open() || fromFile.LoadFromFile(file) != id3v2.TagExists() || model(fromFile) != model(id3v2))
        abort();

    QStringList lines;
    MpegStream::AddStreamInformation(id3v2.StreamInfo(), id3v2.HeaderUnsynchronisation(), lines);
    return 0;
}
