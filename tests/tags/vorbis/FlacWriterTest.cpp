/*
 * Tests how TTagVorbis saves comments into FLAC files through FlacWriter. Each file is assembled
 * from block builders, saved, and then walked to check block types, last-block flags, bodies and
 * audio bytes. The cases cover unchanged comments kept byte for byte, an in-place write when the
 * comment block and the padding after it have room, and a rewrite with fresh padding when they do
 * not. They also cover refusing metadata that cannot be read in full, and keeping the original
 * when a rewrite fails or is killed. The FlacWrite fixture supplies put, leftovers and the failure
 * helpers.
 */
#include "tags/vorbis/FlacWriter.h"
#include "VorbisBuilders.h"
#include "common/TestSupport.h"
#include "common/WriteFailureSupport.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/vorbis/VorbisCommentBody.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace VorbisBuilders;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Two frames' worth of bytes behind a frame sync code; the writer only copies them.
const QByteArray Audio = QByteArray("\xFF\xF8\x69\x08", 4) + QByteArray(300, 'a') + QByteArray("\xFF\xF8\x69\x08z", 5);

// Builds the expected last-block flags, where only the final metadata block has the flag set.
// count must be at least 1.
QList<bool> onlyLastIsLast(qsizetype count)
{
    QList<bool> flags(count, false);
    flags.back() = true;
    return flags;
}

// An unchanged inode shows an in-place write, and a new inode shows a replacing rewrite. If stat
// fails, the zero-initialised struct gives 0.
ino_t inodeOf(const QString &path)
{
    struct stat status
    {
    };
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_ino;
}

class FlacWrite : public WriteFailureSupport::WriteTest
{
protected:
    FlacWrite()
        : WriteTest("song.flac")
    { }
};

TEST_F(FlacWrite, CommentsTheUserDidNotChangeGoBackByteForByte)
{
    // A picture comment made of non-text bytes must survive untouched among the other comments.
    const QByteArray picture = "METADATA_BLOCK_PICTURE=" + QByteArray("\x00\x00\x00\x03\xFF\x00", 6);
    // The list mixes case, duplicate names, an empty value, bytes that are not UTF-8 and a comment
    // with no "=". Only comments whose names the save changes may be rewritten.
    const QList<QByteArray> comments = {"title=Old", "Artist=A", "ARTIST=B", "COMMENT=", "X=\xFF\xFE not UTF-8",
        "NOEQUALSIGN", picture, "album=Gone", "Date=2001", "date=2002"};
    const QString path = put("fLaC" + flacBlock(0, streamInfo(5))
        + flacBlock(4, commentBlock("vendor \xC3\xA9", comments)) + flacBlock(1, QByteArray(400, '\0'), true) + Audio);
    TTagVorbis tag;
    ASSERT_TRUE(tag.LoadFromFile(path));
    tag.SetTitle(QStringLiteral("Новое 新しい 🎵"));
    // An empty ALBUM removes "album=Gone". The year replaces "Date=2001" in place and drops
    // "date=2002", and Genre is new.
    tag.UpdateStringTag("ALBUM", "");
    tag.SetYear(2003);
    tag.UpdateStringTag("Genre", "Rock");
    ASSERT_TRUE(tag.SaveToFile(path)) << tag.LastError().toStdString();
    EXPECT_FALSE(tag.Changed());

    // A changed name keeps the place and spelling of its first comment; the rest stays as it was.
    const auto body = TVorbisCommentBody::parse(walkFlac(readFile(path)).body(4));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->vendor, "vendor \xC3\xA9");
    // "Genre=Rock" had no earlier comment, so it is added at the end.
    EXPECT_EQ(body->comments,
        QList<QByteArray>({"title=" + QStringLiteral("Новое 新しい 🎵").toUtf8(), "Artist=A", "ARTIST=B",
            "COMMENT=", "X=\xFF\xFE not UTF-8", "NOEQUALSIGN", picture, "Date=2003", "Genre=Rock"}));

    // Saving what was read writes the same block.
    const QByteArray saved = readFile(path);
    TTagVorbis again;
    ASSERT_TRUE(again.LoadFromFile(path));
    // Setting the title and then restoring it marks the tag changed with the same value, so the
    // save must produce identical bytes.
    again.SetTitle(again.GetTitle() + "!");
    again.SetTitle(again.GetTitle().chopped(1));
    ASSERT_TRUE(again.SaveToFile(path));
    EXPECT_EQ(readFile(path), saved);

    // A name no comment may have is refused before anything is written.
    again.UpdateStringTag(QStringLiteral("TÍTLE"), "x");
    EXPECT_FALSE(again.SaveToFile(path));
    EXPECT_TRUE(again.LastError().contains("not a valid Vorbis comment name")) << again.LastError().toStdString();
    EXPECT_EQ(readFile(path), saved);
    // So is a block larger than its 24-bit length can say.
    again.UpdateStringTag(QStringLiteral("TÍTLE"), "");
    // The bad name is cleared first, so the size is the only fault left: 1 << 24 = 16777216 bytes
    // of "x" alone exceed the 24-bit maximum of 16777215.
    again.UpdateStringTag("HUGE", QString(1 << 24, u'x'));
    EXPECT_FALSE(again.SaveToFile(path));
    EXPECT_TRUE(again.LastError().contains("less than 16 MiB")) << again.LastError().toStdString();
    EXPECT_EQ(readFile(path), saved);
}

TEST_F(FlacWrite, InPlaceWhenTheBlockAndItsPaddingHoldTheComments)
{
    const QByteArray seekTable = QByteArray(18, 's');
    const QByteArray oldBody = commentBlock("v", {"TITLE=" + QByteArray(50, 't')});
    struct Case
    {
        int growth; // bytes the title grows by
        bool inPlace;
        QList<int> types;
        qsizetype padding; // of the last PADDING block
    };
    // The old title has 50 bytes and 100 bytes of padding sit behind a 4-byte header, so 104 bytes
    // are free. Growing by 10 leaves 90, and shrinking by 20 leaves 120. Growing by 100 leaves an
    // empty padding block, and growing by 104 uses its header too. Growing by 102 would leave 2
    // bytes, too few for a header, so the file is rewritten with NewPadding.
    const Case cases[] = {
        {10, true, {0, 3, 4, 1}, 90},
        {-20, true, {0, 3, 4, 1}, 120},
        {100, true, {0, 3, 4, 1}, 0}, // a padding block keeps its header
        {104, true, {0, 3, 4}, 0}, // an exact fit drops the padding block
        {102, false, {0, 3, 4, 1}, FlacWriter::NewPadding}, // 2 bytes are no block
        {5000, false, {0, 3, 4, 1}, FlacWriter::NewPadding},
    };
    for (const Case &c : cases) {
        const QByteArray original = "fLaC" + flacBlock(0, streamInfo(5)) + flacBlock(3, seekTable)
            + flacBlock(4, oldBody) + flacBlock(1, QByteArray(100, '\0'), true) + Audio;
        const QString path = put(original);
        const ino_t inode = inodeOf(path);
        TTagVorbis tag;
        ASSERT_TRUE(tag.LoadFromFile(path));
        tag.SetTitle(QString(50 + c.growth, u't'));
        ASSERT_TRUE(tag.SaveToFile(path)) << tag.LastError().toStdString();

        const QByteArray saved = readFile(path);
        const FlacWalk blocks = walkFlac(saved);
        EXPECT_EQ(blocks.types, c.types) << c.growth;
        EXPECT_EQ(blocks.lastFlags, onlyLastIsLast(c.types.size())) << c.growth;
        EXPECT_EQ(blocks.body(0), streamInfo(5)) << c.growth;
        EXPECT_EQ(blocks.body(3), seekTable) << c.growth;
        // The last block is padding of the expected size, or the comment block itself when the
        // padding was used up.
        EXPECT_EQ(blocks.bodies.back().size(), c.types.back() == 1 ? c.padding : blocks.body(4).size()) << c.growth;
        EXPECT_EQ(blocks.audio, Audio) << c.growth;
        // An in-place write keeps both the inode and the file size; a rewrite gives a new inode.
        EXPECT_EQ(inodeOf(path) == inode, c.inPlace) << c.growth;
        if (c.inPlace)
            EXPECT_EQ(saved.size(), original.size()) << c.growth;
        TTagVorbis reread;
        ASSERT_TRUE(reread.LoadFromFile(path));
        EXPECT_EQ(reread.GetTitle(), QString(50 + c.growth, u't')) << c.growth;
        // No temporary file may be left beside the target after a save.
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(FlacWrite, RewriteKeepsEveryOtherBlockAndTheTagInFront)
{
    // A 20-byte tag in front of the fLaC marker, which the rewrite must keep as part of the
    // prefix.
    const QByteArray id3 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x0A", 10) + QByteArray(10, '\0');
    const QList<std::pair<int, QByteArray>> kept = {{0, streamInfo(5)}, {3, QByteArray(18, 's')},
        {5, QByteArray(396, 'c')}, {2, QByteArray("aiffAPPL", 8)}, {6, QByteArray(60, 'p')}};
    QByteArray original = id3 + "fLaC" + flacBlock(kept[0].first, kept[0].second)
        + flacBlock(kept[1].first, kept[1].second) + flacBlock(4, commentBlock("v", {"TITLE=t"}));
    for (int i = 2; i < kept.size(); ++i)
        original += flacBlock(kept[i].first, kept[i].second);
    original += flacBlock(1, QByteArray(10, '\0'), true) + Audio;
    const QString path = put(original);
    ::chmod(QFile::encodeName(path).constData(), 0640);

    TTagVorbis tag;
    ASSERT_TRUE(tag.LoadFromFile(path));
    // 3000 bytes of artist cannot fit in 10 bytes of padding, which forces a rewrite.
    tag.SetArtist(QString(3000, u'a'));
    ASSERT_TRUE(tag.SaveToFile(path)) << tag.LastError().toStdString();

    // The comments with fresh padding after them; old padding elsewhere goes.
    const FlacWalk blocks = walkFlac(readFile(path));
    EXPECT_EQ(blocks.prefix, id3 + "fLaC");
    EXPECT_EQ(blocks.types, QList<int>({0, 3, 4, 1, 5, 2, 6}));
    EXPECT_EQ(blocks.lastFlags, onlyLastIsLast(7));
    for (const auto &[type, body] : kept)
        EXPECT_EQ(blocks.body(type), body) << type;
    EXPECT_EQ(blocks.body(1), QByteArray(FlacWriter::NewPadding, '\0'));
    EXPECT_EQ(blocks.audio, Audio);
    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(FlacWrite, FileWithoutCommentsGetsABlockAfterStreamInfo)
{
    // STREAMINFO alone, marked last: a rewrite. STREAMINFO before padding: in place.
    const QByteArray alone = "fLaC" + flacBlock(0, streamInfo(5), true) + Audio;
    const QByteArray padded = "fLaC" + flacBlock(0, streamInfo(5)) + flacBlock(1, QByteArray(200, '\0'), true) + Audio;
    for (const auto &[original, inPlace] : {std::pair {alone, false}, std::pair {padded, true}}) {
        const QString path = put(original);
        TTagVorbis tag;
        // Loading reports false when there is no comment block, yet the tag can still be saved.
        EXPECT_FALSE(tag.LoadFromFile(path));
        tag.SetTitle("New");
        ASSERT_TRUE(tag.SaveToFile(path)) << tag.LastError().toStdString();
        const QByteArray saved = readFile(path);
        const FlacWalk blocks = walkFlac(saved);
        // Either way the new comments go right after STREAMINFO, with padding after them.
        EXPECT_EQ(blocks.types, QList<int>({0, 4, 1}));
        EXPECT_EQ(blocks.lastFlags, onlyLastIsLast(3));
        EXPECT_EQ(blocks.body(0), streamInfo(5));
        EXPECT_EQ(blocks.audio, Audio);
        EXPECT_EQ(saved.size() == original.size(), inPlace);
        TTagVorbis reread;
        ASSERT_TRUE(reread.LoadFromFile(path));
        EXPECT_EQ(reread.StringTags(), QStringList({"TITLE=New"}));
    }
}

TEST_F(FlacWrite, MetadataNotUnderstoodInFullIsLeftAlone)
{
    const QByteArray info = flacBlock(0, streamInfo(5));
    const QByteArray comments = flacBlock(4, commentBlock("v", {"TITLE=t"}));
    // Each original is paired with text its error message must contain.
    const QList<std::pair<const char *, QByteArray>> cases = {
        {"second STREAMINFO", "fLaC" + info + comments + flacBlock(0, streamInfo(9), true) + Audio},
        {"runs past the end", "fLaC" + info + comments + char(0x81) + be24(5000) + QByteArray(10, '\0')},
        {"could not be read in full", "fLaC" + info + flacBlock(4, le32(0) + le32(1000), true) + Audio},
        {"could not be read in full", "fLaC" + info + flacBlock(4, commentBlock("v", {"A=b"}) + "x", true) + Audio},
        {"two VORBIS_COMMENT blocks", "fLaC" + info + comments + flacBlock(4, commentBlock("", {}), true) + Audio},
        {"no audio frame follows", "fLaC" + info + flacBlock(4, commentBlock("v", {"TITLE=t"}), true) + "junk"},
        {"instead of 34", "fLaC" + flacBlock(0, QByteArray(18, '\0')) + flacBlock(4, commentBlock("", {}), true)},
        {"before a block marked as the last one", "fLaC" + info + comments},
    };
    for (const auto &[reason, original] : cases) {
        const QString path = put(original);
        TTagVorbis tag;
        tag.LoadFromFile(path);
        tag.SetTitle("changed");
        EXPECT_FALSE(tag.SaveToFile(path)) << reason;
        EXPECT_TRUE(tag.LastError().contains(QLatin1StringView(reason))) << tag.LastError().toStdString();
        EXPECT_TRUE(tag.LastError().contains("left as it is")) << tag.LastError().toStdString();
        EXPECT_EQ(readFile(path), original) << reason;
        // A refused save keeps the tag marked changed, so the edit is not lost.
        EXPECT_TRUE(tag.Changed()) << reason;
    }
}

TEST(FlacWriteStream, AStreamInMemoryIsRewrittenInItsBuffer)
{
    QByteArray bytes
        = "fLaC" + flacBlock(0, streamInfo(5)) + flacBlock(4, commentBlock("v", {"TITLE=t"}), true) + Audio;
    // The comments are marked last with no padding, so the longer title needs a rewrite, which
    // happens inside the buffer itself.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    TTagVorbis tag;
    ASSERT_TRUE(tag.LoadFromStream(buffer));
    tag.SetTitle("longer title");
    ASSERT_TRUE(tag.SaveToStream(buffer)) << tag.LastError().toStdString();
    EXPECT_EQ(walkFlac(bytes).types, QList<int>({0, 4, 1}));
    EXPECT_EQ(walkFlac(bytes).audio, Audio);
}

// A file whose growing save means a rewrite of all its audio.
QByteArray bigFile(qsizetype audioSize)
{
    // The comment block is marked last and has no padding, so any growth means rewriting all the
    // audio after it.
    return "fLaC" + flacBlock(0, streamInfo(5)) + flacBlock(4, commentBlock("v", {"TITLE=t"}), true)
        + QByteArray("\xFF\xF8", 2) + QByteArray(audioSize, 'a');
}

// Sets a title of `length` characters and saves; the error, empty when it was saved.
QString saveTitle(const QString &path, qsizetype length)
{
    TTagVorbis tag;
    tag.LoadFromFile(path);
    tag.SetTitle(QString(length, u'x'));
    return tag.SaveToFile(path) ? QString() : tag.LastError();
}

TEST_F(FlacWrite, FileSizeLimitLeavesTheOriginal)
{
    // The helper gets 200000 bytes of audio and a save that grows the title to 5000 characters.
    expectFileSizeLimitLeavesTheOriginal(bigFile(200000), [](const QString &path) { return saveTitle(path, 5000); });
}

TEST_F(FlacWrite, FolderWithoutWritePermission)
{
    expectFolderWithoutWritePermissionLeavesTheOriginal(
        bigFile(1000), [](const QString &path) { return saveTitle(path, 500); });
}

TEST_F(FlacWrite, KilledDuringARewrite)
{
    // 64 MiB of audio makes a rewrite long enough to be killed partway; each file seen afterwards
    // must be either the old version or the new one.
    const QByteArray original = bigFile(64 << 20);
    expectOldOrNewAfterKills(
        original, [](const QString &path) { return saveTitle(path, 3000).isEmpty(); },
        [&original](const QByteArray &now) {
            const FlacWalk blocks = walkFlac(now);
            // The new version is recognised by audio equal to the original's last 64 MiB plus the
            // two sync bytes, and by its STREAMINFO, comment and padding blocks.
            return blocks.audio == original.mid(original.size() - (64 << 20) - 2)
                && blocks.types == QList<int>({0, 4, 1});
        });
}

} // namespace
