/*
 * Checks that a tag read from a file path equals the same bytes read through a QBuffer. The cases
 * place large pictures in different positions and framings: last, cut short, unsynchronised,
 * behind hundreds of frames, and more. describe flattens everything a reader exposes, including
 * header fields, all frame lists, picture hashes and the MPEG position, into lines, so one
 * equality compares two tags. Two further tests work on real files. One uses /proc/self/io to show
 * that loading a file with a 2 MiB picture reads under 64 KiB while the picture stays retrievable.
 * The other shows that picture data is handed out empty once the file on disk has changed.
 */
#include "ID3v2Builder.h"
#include "common/TestSupport.h"

#include "platform/ReadOnlyFile.h"
#include "tags/id3v2/TagID3v2.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

using namespace ID3v2Builder;

// Tags in files are read frame by frame from the file, stepping over the image bytes of large
// pictures; tags in memory are read whole. Both must give the same tag.
namespace {

// Deterministic bytes that vary by block. Byte 0 is seed, while byte 256 is (256·13 + 1) mod 256 =
// 1 above seed, so blocks of 256 differ. A different seed gives a picture of the same size with
// other bytes.
QByteArray image(int size, int seed = 0)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char(i * 13 + seed + (i >> 8));
    return out;
}

QByteArray apic(const QByteArray &description, const QByteArray &data)
{
    // The 12 fixed bytes are encoding 0, "image/png" with its zero byte, and picture type 3. Then
    // come the description, its zero byte, and the data.
    return QByteArray("\x00image/png\x00\x03", 12) + description + QByteArray(1, '\0') + data;
}

// Everything a reader gives, picture bytes included.
QStringList describe(const TTagID3v2 &tag)
{
    QStringList lines {QStringLiteral("exists=%1 version=%2 size=%3 unsync=%4 extended=%5")
                           .arg(tag.TagExists())
                           .arg(tag.MajorVersion())
                           .arg(tag.TagSize())
                           .arg(tag.HeaderUnsynchronisation())
                           .arg(tag.HeaderExtended())};
    lines += tag.StringTags();
    lines += tag.URLTags();
    for (const ID3v2UserFrameList *frames : {&tag.UserStringTags(), &tag.UserURLTags()})
        for (const ID3v2UserFrame &frame : *frames)
            lines << QStringLiteral("user ") + frame.description + u'|' + frame.value;
    for (const auto &comment : tag.Comments())
        lines << QStringLiteral("COMM ") + comment->ContentDescriptor() + u'=' + comment->Text();
    for (const auto &picture : tag.Pictures()) {
        lines << QStringLiteral("APIC %1 %2 %3 %4 %5")
                     .arg(picture->MimeType())
                     .arg(picture->PictureType())
                     .arg(picture->Description())
                     .arg(picture->PictureDataSize())
                     .arg(qHash(picture->PictureData()));
    }
    for (const auto &unknown : tag.UnknownData())
        lines << QStringLiteral("unknown ") + QString::fromLatin1(unknown->TagName()) + u' '
                + QString::number(qHash(unknown->Data()));
    // Includes where the audio was found, so both readers must also agree on where the tag ends.
    lines << QStringLiteral("mpeg=%1 %2").arg(tag.StreamInfo().framePosition).arg(tag.StreamInfo().valid);
    return lines;
}

} // namespace

TEST(TagID3v2FileRead, FilesAndMemoryGiveTheSameTag)
{
    const QByteArray big = image(20000);
    const QByteArray longDescription(1500, 'd');
    QByteArray manyFrames;
    for (int i = 0; i < 400; ++i)
        manyFrames += frame("TXXX", QByteArray(1, '\0') + "k" + QByteArray::number(i) + QByteArray(1, '\0') + "value");
    const QByteArray title = frame("TIT2", QByteArray(1, '\0') + "Title");
    const QByteArray title4 = frame("TIT2", QByteArray(1, '\3') + "Title", 4);
    // Frame flags: 0x0001 data length indicator, 0x0002 unsynchronisation (ID3v2.4).
    const QByteArray withLength = syncSafe(quint32(apic("dl", big).size())) + apic("dl", big);
    struct Case
    {
        const char *name;
        QByteArray tag;
    } cases[] = {
        {"picture between frames", tag(3, title + frame("APIC", apic("front", big)) + title, 100)},
        {"picture last, no padding", tag(3, title + frame("APIC", apic("front", big)))},
        {"small picture", tag(3, frame("APIC", apic("small", image(3000))) + title)},
        {"two pictures",
            tag(4, frame("APIC", apic("a", big), 4) + frame("APIC", apic("b", image(9000, 5)), 4) + title4)},
        {"description beyond the first read", tag(3, frame("APIC", apic(longDescription, big)) + title, 10)},
        {"picture without description end", tag(3, frame("APIC", QByteArray("\x00image/png\x00\x03", 12) + big))},
        {"picture cut short", tag(3, title + frame("APIC", apic("cut", big)).left(15000))},
        {"data length indicator", tag(4, frame("APIC", withLength, 4, 0x0001) + title4)},
        {"unsynchronised frame", tag(4, frame("APIC", apic("u", image(6000)), 4, 0x0002) + title4)},
        {"plain sizes in 2.4", tag(4, frame("APIC", apic("p", big), 3) + frame("TIT2", QByteArray(1, '\3') + "T", 3))},
        {"many frames behind a picture", tag(3, frame("APIC", apic("m", big)) + manyFrames, 50)},
        {"extended header",
            tag(3, bigEndian(6) + bytes({0, 0, 0, 0, 0, 0}) + frame("APIC", apic("e", big)) + title, 0, 0x40)},
        {"tag-wide unsynchronisation", tag(3, frame("APIC", apic("w", image(8000))) + title, 0, 0x80)},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        // An MPEG frame follows every tag so StreamInfo has audio to locate.
        const QByteArray file = c.tag + mpegFrame();
        QByteArray copy = file;
        // QBuffer takes a pointer to a non-const QByteArray, hence the copy.
        QBuffer buffer(&copy);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        TTagID3v2 fromMemory;
        const bool readFromMemory = fromMemory.LoadFromStream(buffer);

        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".mp3"));
        TestSupport::writeFile(path, file);
        TTagID3v2 fromFile;
        // The file read must succeed or fail exactly as the memory read does, and the next line
        // requires success for every case, the cut-short picture included.
        EXPECT_EQ(fromFile.LoadFromFile(path), readFromMemory) << c.name;
        EXPECT_TRUE(readFromMemory) << c.name;
        EXPECT_EQ(describe(fromFile), describe(fromMemory)) << c.name;
    }
}

namespace {

// Bytes this process has read from files so far.
qint64 bytesRead()
{
    // rchar counts every byte this process passes through read calls, so reading this file itself
    // is counted too. Without /proc, -1 is returned and the caller skips.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    return -1;
}

} // namespace

TEST(TagID3v2FileRead, LargePicturesAreNotReadWithTheTag)
{
    if (bytesRead() < 0)
        GTEST_SKIP() << "/proc/self/io is not readable here";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cover.mp3"));
    const QByteArray cover = image(2 * 1024 * 1024);
    const QByteArray title = frame("TIT2", QByteArray(1, '\0') + "Title");
    // A title on each side of the picture: both titles appearing below proves the frames after the
    // skipped picture were still parsed.
    TestSupport::writeFile(path, tag(3, title + frame("APIC", apic("front", cover)) + title, 2000) + mpegFrame());

    TTagID3v2 tag;
    const qint64 before = bytesRead();
    ASSERT_TRUE(tag.LoadFromFile(path));
    const qint64 read = bytesRead() - before;
    // 64 KiB against a 2 MiB picture: loading must not have read the image bytes.
    EXPECT_LT(read, 64 * 1024);
    EXPECT_EQ(tag.StringTags(), (QStringList {"TIT2=Title", "TIT2=Title"}));
    EXPECT_TRUE(tag.StreamInfo().valid);
    // Audio starts right after the 10-byte header plus the tag body.
    EXPECT_EQ(tag.StreamInfo().framePosition, quint32(tag.TagSize() + 10));
    ASSERT_EQ(tag.Pictures().Count(), 1);
    // The picture bytes are requested after the measurement, and must still come back in full.
    EXPECT_EQ(tag.Pictures().Items(0).PictureData(), cover);
}

TEST(TagID3v2FileRead, PicturesOfARewrittenFileAreNotHandedOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cover.mp3"));
    const QByteArray cover = image(50000);
    const QByteArray frames = frame("APIC", apic("front", cover));
    TestSupport::writeFile(path, tag(3, frames, 100) + mpegFrame());
    TTagID3v2 loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    // Before the file changes, the picture is handed out normally.
    ASSERT_EQ(loaded.Pictures().Items(0).PictureData(), cover);

    struct Case
    {
        const char *name;
        QByteArray file;
    } cases[] = {
        {"tag grown by another program", tag(3, frame("TIT2", QByteArray(1, '\0') + "New") + frames, 100)},
        {"another picture of the same size", tag(3, frame("APIC", apic("front", image(50000, 1))), 100)},
        {"file cut short", tag(3, frames, 100).left(30000)},
    };
    for (const Case &c : cases) {
        TestSupport::writeFile(path, c.file + mpegFrame());
        // After each rewrite, the picture the tag still lists gives no bytes rather than bytes
        // from the changed file.
        EXPECT_TRUE(loaded.Pictures().Items(0).PictureData().isEmpty()) << c.name;
    }
}
