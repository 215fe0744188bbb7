// Reads arbitrary bytes as a file, edits the ID3v2 tag (a text frame, a user text, a picture, the
// version), saves and reads the file again. A save either fails and leaves the file as it was, or
// the file reads back with exactly the edits and the bytes after the old tag unchanged.
#include "tags/id3v2/TagID3v2.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void fail(int line)
{
    std::fprintf(stderr, "write fuzzer: check on line %d failed\n", line);
    std::abort();
}
#define check(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            fail(__LINE__);                                                                                            \
    } while (false)

// The bytes an ID3v2 tag the writer may replace occupies, 0 when there is none, -1 when the file
// starts with a tag that must be left alone.
qint64 oldExtent(const QByteArray &file)
{
    if (!file.startsWith("ID3"))
        return 0;
    if (file.size() < 10)
        return -1;
    const quint8 major = quint8(file[3]);
    const quint8 flags = quint8(file[5]);
    if ((major != 3 && major != 4) || file[4] != 0 || (flags & (major == 3 ? 0x1F : 0x0F)))
        return -1;
    qint64 size = 0;
    for (int i = 6; i < 10; ++i) {
        if (quint8(file[i]) & 0x80)
            return -1;
        size = size << 7 | quint8(file[i]);
    }
    const qint64 extent = 10 + size + (major == 4 && (flags & 0x10) ? 10 : 0);
    return extent <= file.size() ? extent : -1;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.mp3"));
    const QByteArray original(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(original) != original.size())
            return 0;
    }
    TTagID3v2 tag;
    tag.LoadFromFile(path);
    const TTagID3v2Version version = size > 0 && (data[0] & 1) ? id3v23 : id3v24;
    const QString title = QStringLiteral("Fuzz title Ж");
    const QByteArray image = QByteArray("picture bytes") + original.left(64);
    tag.SetTitle(title);
    tag.UpdateUserStringTag(QStringLiteral("FUZZ"), QStringLiteral("value"));
    TID3v2Picture &picture = tag.Pictures().Add();
    picture.SetMimeType(QStringLiteral("image/png"));
    picture.SetDescription(QStringLiteral("Обложка"));
    picture.SetPictureData(image);
    tag.AutoChangeTagToPreferredVersion(version);

    const qint64 extent = oldExtent(original);
    const bool saved = tag.SaveToFile(path);
    const QByteArray now = readAll(path);
    if (!saved) {
        check(!tag.LastError().isEmpty());
        check(now == original);
        return 0;
    }
    check(extent >= 0);
    check(!original.startsWith("RIFF") && !original.startsWith("OggS") && !original.startsWith("fLaC"));

    TTagID3v2 back;
    check(back.LoadFromFile(path));
    check(back.ID3v2Version() == version);
    check(back.GetTitle() == title);
    check(back.UserStringTags().value(u"FUZZ") == QStringLiteral("value"));
    // Frames kept as unknown data (a picture cut short, say) may read as pictures once written whole.
    bool found = false;
    for (const auto &entry : back.Pictures())
        found = found || (entry->PictureData() == image && entry->Description() == picture.Description());
    check(found);
    check(now.mid(10 + back.TagSize()) == original.mid(extent));
    return 0;
}
