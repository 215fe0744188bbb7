/*
 * Tests that writing ID3v2 tags with TTagID3v2 changes only the tag and leaves the audio behind it
 * byte for byte. Each test builds the expected bytes with the ID3v2Builder helpers (tag, frame,
 * bytes, syncSafe) and compares them with what lands on disk or what BuildTag returns. Files come
 * from the WriteTest base through put, and most tests finish by requiring leftovers() to be empty.
 * The cases cover growing and in-place saves, version changes, refused files, links, permissions
 * and interrupted or failing writes.
 */
#include "ID3v2Builder.h"

#include "common/TestSupport.h"
#include "common/WriteFailureSupport.h"
#include "tags/id3v2/TagID3v2.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace ID3v2Builder;
using TestSupport::inChild;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Two MPEG frames, the second carrying the text "audio", placed behind every tag so that each test
// can check that the audio part is untouched.
const QByteArray Audio = mpegFrame() + mpegFrame(0xFB, 0x90, 0x44, "audio");

class TagID3v2Write : public WriteFailureSupport::WriteTest
{
protected:
    TagID3v2Write()
        : WriteTest("song.mp3")
    { }
};

TEST_F(TagID3v2Write, NewTagInFrontOfTheAudio)
{
    const QString path = put(Audio);
    TTagID3v2 tag;
    // The file holds no tag yet, so loading it reports false.
    EXPECT_FALSE(tag.LoadFromFile(path));
    tag.SetTitle("Title");
    // No version chosen yet (only SetAlbum picks one): nothing is written.
    EXPECT_FALSE(tag.SaveToFile(path));
    EXPECT_FALSE(tag.LastError().isEmpty());
    EXPECT_EQ(readFile(path), Audio);

    tag.AutoChangeTagToPreferredVersion(id3v24);
    ASSERT_TRUE(tag.SaveToFile(path)) << tag.LastError().toStdString();
    const QByteArray written = readFile(path);
    // The frame holds encoding byte 3, then the text with no terminator. The last argument to
    // frame matches the tag's major version 4.
    const QByteArray expected = ID3v2Builder::tag(4, frame("TIT2", "\x03Title", 4));
    EXPECT_EQ(written, expected + Audio);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(TagID3v2Write, InPlaceWithPaddingAndGrowing)
{
    // The third argument leaves padding behind the TIT2 frame, so a short new title fits in the
    // tag's existing space.
    const QByteArray old = ID3v2Builder::tag(3, frame("TIT2", QByteArray("\x00Old", 4)), 1000);
    const QString path = put(old + Audio);
    TTagID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(path));
    tag.SetTitle("New");
    ASSERT_TRUE(tag.SaveToFile(path));
    QByteArray written = readFile(path);
    // An unchanged total size shows the tag was rewritten in its own space without moving the
    // audio.
    EXPECT_EQ(written.size(), old.size() + Audio.size());
    // Bytes 6 to 9 of an ID3v2 header hold the sync-safe tag size, so equal bytes there mean the
    // tag keeps its extent.
    EXPECT_EQ(written.mid(6, 4), old.mid(6, 4));
    EXPECT_EQ(written.mid(old.size()), Audio);

    // Too large for the space: the file grows by exactly the difference.
    tag.SetTitle(QString(2000, u'x'));
    // A 2000-character title cannot fit in 1000 bytes of padding. BuildTag gives the exact bytes
    // that the growing save writes in front of the audio.
    const QByteArray newTag = tag.BuildTag();
    ASSERT_TRUE(tag.SaveToFile(path));
    written = readFile(path);
    EXPECT_EQ(written, newTag + Audio);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(TagID3v2Write, FrameLayout)
{
    TTagID3v2 tag;
    tag.AutoChangeTagToPreferredVersion(id3v24);
    // An empty TIT2 value still produces a frame that holds only the encoding byte. The
    // three-letter ID "TIT" produces no frame in an ID3v2.4 tag.
    tag.StringTags() << "TIT2="
                     << "TIT=skipped";
    TID3v2Text &comment = tag.Comments().Add();
    comment.SetLanguage("en");
    comment.SetText("c");
    TID3v2Picture &picture = tag.Pictures().Add();
    picture.SetMimeType("image/png");
    picture.SetPictureType(3);
    picture.SetDescription("Front");
    picture.SetPictureData("PNG");
    const QByteArray built = tag.BuildTag();
    // COMM is 7 bytes: encoding, language "en " padded to three characters, an empty description
    // and its 0 terminator, then "c" with its 0. APIC is 21 bytes: 1 + "image/png" (9) + 0 + type
    // 3 + "Front" (5) + 0 + "PNG" (3).
    const QByteArray frames = frame("TIT2", "\x03", 4)
        + frame("COMM",
            QByteArray("\x03"
                       "en \x00"
                       "c\x00",
                7),
            4)
        + frame("APIC",
            QByteArray("\x03image/png\x00\x03"
                       "Front\x00"
                       "PNG",
                21),
            4);
    EXPECT_EQ(built, ID3v2Builder::tag(4, frames));
    EXPECT_EQ(comment.Language(), "en ");

    // ID3v2.3: UTF-16 with a byte-order mark in front of every text.
    tag.AutoChangeTagToPreferredVersion(id3v23);
    // Assigning a new list drops the TIT2 entry, so only TPE1 and the TXXX pair appear in the
    // ID3v2.3 tag.
    tag.StringTags() = QStringList {"TPE1=A"};
    tag.Comments().Clear();
    tag.Pictures().Clear();
    tag.UserStringTags().append("K", "V");
    EXPECT_EQ(tag.BuildTag(),
        ID3v2Builder::tag(3,
            frame("TPE1", bytes({1, 0xFF, 0xFE, 'A', 0}))
                + frame("TXXX", bytes({1, 0xFF, 0xFE, 'K', 0, 0, 0, 0xFF, 0xFE, 'V', 0}))));
}

TEST_F(TagID3v2Write, RoundTripKeepsEverything)
{
    const QByteArray unknown = frame("PRIV",
        QByteArray("owner\x00"
                   "data",
            10));
    // GEOB body of 14 bytes: encoding 0, "text/plain" and its terminator, then an empty file name
    // and an empty description, each ended by 0. After these comes the 500-byte object.
    const QByteArray object = QByteArray("\x00text/plain\x00\x00\x00", 14) + QByteArray(500, 'g');
    // Frame flag 0x0080 marks compression. The 4-byte big-endian uncompressed size comes before
    // the zlib data.
    const QByteArray compressed = frame("GEOB", bigEndian(quint32(object.size())) + zlib(object), 3, 0x0080);
    const QByteArray old = ID3v2Builder::tag(3,
        frame("TCON", QByteArray("\x00(17)(13)Foo", 12))
            + frame("APIC", QByteArray("\x00image/jpeg\x00\x03\x00", 14) + QByteArray(5000, 'j')) + unknown
            + compressed,
        0, 0x80);
    const QString path = put(old + Audio);
    TTagID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(path));
    // The genre text is taken once, before any save, as the reference that every later version
    // must reproduce.
    const QString display = tag.GetGenreString();
    tag.Pictures().Items(0).SetDescription(QString::fromUtf8("Обложка"));
    // The same file is saved as ID3v2.4, then as ID3v2.3, then as ID3v2.4 again, and each result
    // is reloaded into a fresh tag.
    for (TTagID3v2Version version : {id3v24, id3v23, id3v24}) {
        tag.AutoChangeTagToPreferredVersion(version);
        ASSERT_TRUE(tag.SaveToFile(path)) << tag.LastError().toStdString();
        EXPECT_EQ(tag.GetGenreString(), display);
        TTagID3v2 back;
        ASSERT_TRUE(back.LoadFromFile(path));
        // The source tag had header unsynchronisation (flag 0x80), yet none of the written tags
        // sets it.
        EXPECT_FALSE(back.HeaderUnsynchronisation());
        // ID3v2.3 stores references first, so a file read again may list the names in another order.
        QStringList backParts = back.GetGenreString().split(u';');
        QStringList parts = display.split(u';');
        backParts.sort();
        parts.sort();
        EXPECT_EQ(backParts, parts);
        ASSERT_EQ(back.Pictures().Count(), 1);
        EXPECT_EQ(back.Pictures().Items(0).Description(), QString::fromUtf8("Обложка"));
        EXPECT_EQ(back.Pictures().Items(0).PictureData(), QByteArray(5000, 'j'));
        // The tag that saved keeps reading its picture from the new file.
        EXPECT_EQ(tag.Pictures().Items(0).PictureData(), QByteArray(5000, 'j'));
        // The PRIV and GEOB frames are not interpreted and survive as unknown data, in their
        // original order.
        ASSERT_EQ(back.UnknownData().Count(), 2);
        EXPECT_EQ(back.UnknownData().Items(0).Data(),
            QByteArray("owner\x00"
                       "data",
                10));
        // Written uncompressed.
        const TID3v2UnknownData &geob = back.UnknownData().Items(1);
        EXPECT_FALSE(geob.Flags().Compression);
        EXPECT_EQ(geob.Data(), object);
        EXPECT_TRUE(readFile(path).endsWith(Audio));
    }
}

TEST_F(TagID3v2Write, FilesThatAreLeftAlone)
{
    const QByteArray title = frame("TIT2", QByteArray("\x00Old", 4));
    struct Case
    {
        const char *name;
        QByteArray file;
        const char *reason; // what the message says besides the file's name
    } cases[] = {
        {"ID3v2.2 tag with a frame ID3v2.3 has no place for",
            ID3v2Builder::tag(2, frame("TT2", QByteArray("\x00Old", 4), 2) + frame("LNK", "TT2http://x", 2)) + Audio,
            "\"LNK\""},
        {"size beyond the file", QByteArray("ID3") + bytes({3, 0, 0}) + syncSafe(100000) + Audio, "more bytes"},
        {"undefined flags", QByteArray("ID3") + bytes({3, 0, 0x01}) + syncSafe(10) + QByteArray(10, 0) + Audio,
            "flags"},
        {"damaged extended header", ID3v2Builder::tag(4, syncSafe(3) + bytes({1, 0}) + title, 0, 0x40) + Audio,
            "extended header"},
        {"frame cut short", ID3v2Builder::tag(3, title + frame("TPE1", QByteArray(50, 'a')).chopped(20)) + Audio,
            "runs past"},
        {"junk where a frame belongs", ID3v2Builder::tag(3, title + QByteArray("\x01junk junk junk")) + Audio,
            "neither a frame"},
        {"compressed frame that does not inflate",
            ID3v2Builder::tag(3, frame("TPE1", bigEndian(10) + QByteArray("not zlib"), 3, 0x0080) + title, 100) + Audio,
            "does not decompress"},
        // A size too large by 30 bytes: past the padding lies the start of the audio, which a save
        // would overwrite with zeros.
        {"size reaching into the audio",
            ID3v2Builder::tag(3, title + QByteArray(20, 0) + Audio.left(30)) + Audio.mid(30), "reaches into the audio"},
    };
    for (const Case &c : cases) {
        const QString path = put(c.file);
        // The model may come from anywhere: what the file holds decides.
        for (bool loaded : {false, true}) {
            TTagID3v2 tag;
            if (loaded)
                tag.LoadFromFile(path);
            // SetAlbum gives the tag a version, so any refusal here comes from the file's contents
            // and not from a missing version.
            tag.SetAlbum("x");
            tag.SetTitle("New");
            tag.SetTagExists(true);
            EXPECT_FALSE(tag.SaveToFile(path)) << c.name;
            EXPECT_TRUE(tag.LastError().contains(path)) << c.name << ": " << tag.LastError().toStdString();
            EXPECT_TRUE(tag.LastError().contains(QLatin1StringView(c.reason)))
                << c.name << ": " << tag.LastError().toStdString();
            // The file must be unchanged byte for byte, whether the tag was loaded from it or
            // built fresh.
            EXPECT_EQ(readFile(path), c.file) << c.name;
        }
    }
    // Files that neither start with an ID3v2 tag nor contain MPEG audio. Only a non-empty error
    // message is required here, with no particular wording.
    struct Other
    {
        const char *name;
        QByteArray file;
    } others[] = {
        {"WAV", QByteArray("RIFF") + QByteArray(100, 'w')},
        {"Ogg", QByteArray("OggS") + QByteArray(100, 'o')},
        {"FLAC", QByteArray("fLaC") + QByteArray(100, 'f')},
        {"shorter than a header", QByteArray("abc")},
    };
    for (const Other &c : others) {
        const QString path = put(c.file);
        TTagID3v2 tag;
        tag.SetAlbum("x");
        EXPECT_FALSE(tag.SaveToFile(path)) << c.name;
        EXPECT_FALSE(tag.LastError().isEmpty()) << c.name;
        EXPECT_EQ(readFile(path), c.file) << c.name;
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(TagID3v2Write, GrowingSaveOfAFileWithALongName)
{
    // 238 bytes: the longest names leave no room for anything added to them.
    const QString name = QString(120, u'n') + QString::fromUtf8("ü").repeated(57) + ".mp3";
    // 120 bytes of 'n', plus 57 'ü' at 2 UTF-8 bytes each (114), plus ".mp3" (4), gives 238.
    ASSERT_EQ(QFile::encodeName(name).size(), 238);
    const QByteArray old = ID3v2Builder::tag(3, frame("TIT2", QByteArray("\x00Old", 4)));
    const QString path = put(old + Audio, name);
    TTagID3v2 tag;
    ASSERT_TRUE(tag.LoadFromFile(path));
    tag.SetTitle(QString(500, u't'));
    // The old tag has no padding, so a 500-character title forces a growing save under this long
    // name.
    ASSERT_TRUE(tag.SaveToFile(path)) << tag.LastError().toStdString();
    TTagID3v2 back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.GetTitle(), QString(500, u't'));
    EXPECT_TRUE(readFile(path).endsWith(Audio));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(TagID3v2Write, Id3v22IsSavedAsId3v23)
{
    const QString path = put(Audio);
    TTagID3v2 tag;
    tag.SetTitle("t");
    tag.AutoChangeTagToPreferredVersion(id3v22);
    ASSERT_TRUE(tag.SaveToFile(path));
    // Byte 3 of the file is the major version, 3, and the tag object itself switches to ID3v2.3.
    EXPECT_EQ(readFile(path).at(3), 3);
    EXPECT_EQ(tag.ID3v2Version(), id3v23);
}

// A tag read as ID3v2.2 is replaced in its place by an ID3v2.3 one (ID3v2.4 when asked for),
// never kept behind a new tag in front of it.
TEST_F(TagID3v2Write, Id3v22TagIsReplacedInItsPlace)
{
    // The PIC payload of 10 bytes is encoding 0, image format "PNG", type 3, an empty description
    // and its terminator, then the data "png!". It is read back as the MIME type image/png.
    const QByteArray v22 = ID3v2Builder::tag(2,
        frame("TT2", QByteArray("\x00Old title", 10), 2)
            + frame("TYE",
                QByteArray("\x00"
                           "2001",
                    5),
                2)
            + frame("PIC", QByteArray("\x00PNG\x03\x00png!", 10), 2),
        40);
    for (TTagID3v2Version preferred : {id3v23, id3v24}) {
        for (const QString &title : {QStringLiteral("T"), QString(300, u'n')}) { // fits; grows
            const QString path = put(v22 + Audio);
            TTagID3v2 tag;
            ASSERT_TRUE(tag.LoadFromFile(path));
            tag.SetTitle(title);
            if (preferred == id3v24)
                tag.AutoChangeTagToPreferredVersion(id3v24);
            ASSERT_TRUE(tag.SaveToFile(path)) << tag.LastError().toStdString();
            // ReadVersion keeps the version the file was read as, while ID3v2Version reports the
            // version that was written.
            EXPECT_EQ(tag.ReadVersion(), id3v22);
            EXPECT_EQ(tag.ID3v2Version(), preferred);
            const QByteArray written = readFile(path);
            EXPECT_EQ(written.at(3), preferred == id3v24 ? 4 : 3);
            EXPECT_TRUE(written.endsWith(Audio));
            // A single "ID3" in the whole file means the ID3v2.2 tag was replaced and not left
            // behind the new one.
            EXPECT_EQ(written.count("ID3"), 1);
            TTagID3v2 back;
            ASSERT_TRUE(back.LoadFromFile(path));
            EXPECT_EQ(back.GetTitle(), title);
            EXPECT_EQ(back.GetYear(), 2001u);
            ASSERT_EQ(back.Pictures().Count(), 1);
            EXPECT_EQ(back.Pictures().Items(0).MimeType(), u"image/png");
            EXPECT_EQ(back.Pictures().Items(0).PictureData(), "png!");
            // The audio starts right where the new tag says it ends.
            EXPECT_EQ(written.size() - Audio.size(), 10 + qint64(back.TagSize()));
        }
    }
}

TEST_F(TagID3v2Write, KeepsPermissionsAndFollowsLinks)
{
    const QString path = put(Audio, "real.mp3");
    ::chmod(QFile::encodeName(path).constData(), 0640);
    const QString link = m_dir.filePath("link.mp3");
    ASSERT_TRUE(QFile::link(path, link));
    TTagID3v2 tag;
    tag.SetAlbum("a");
    ASSERT_TRUE(tag.SaveToFile(link)) << tag.LastError().toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(readFile(path).startsWith("ID3"));
    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask 07777 compares all permission bits, including the setuid, setgid and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(TagID3v2Write, FileSizeLimitLeavesTheOriginal)
{
    expectFileSizeLimitLeavesTheOriginal(
        ID3v2Builder::tag(3, frame("TIT2", QByteArray("\x00T", 2))) + QByteArray(200000, 'a'), [](const QString &path) {
            TTagID3v2 tag;
            tag.LoadFromFile(path);
            tag.SetTitle(QString(5000, u'x'));
            return tag.SaveToFile(path) ? QString() : tag.LastError();
        });
}

TEST_F(TagID3v2Write, FolderWithoutWritePermission)
{
    expectFolderWithoutWritePermissionLeavesTheOriginal(Audio, [](const QString &path) {
        TTagID3v2 tag;
        tag.SetAlbum("a");
        return tag.SaveToFile(path) ? QString() : tag.LastError();
    });
}

TEST_F(TagID3v2Write, KilledDuringARewrite)
{
    // The body is 64 << 20 = 67108864 bytes of 'a', so a rewrite takes long enough to be
    // interrupted.
    const QByteArray original = ID3v2Builder::tag(3, frame("TIT2", QByteArray("\x00T", 2))) + QByteArray(64 << 20, 'a');
    expectOldOrNewAfterKills(
        original,
        [](const QString &path) {
            TTagID3v2 tag;
            tag.LoadFromFile(path);
            tag.SetTitle(QString(3000, u'k'));
            return tag.SaveToFile(path);
        },
        [&original](const QByteArray &now) {
            // A complete new file is longer than the original and ends with the original's last
            // 1000 bytes. Its audio, the final 64 MiB, begins right after the new tag, where the
            // first 64 bytes must all be 'a'.
            return now.size() > original.size() && now.endsWith(original.mid(original.size() - 1000))
                && now.mid(now.size() - (64 << 20), 64) == QByteArray(64, 'a');
        });
}

} // namespace
