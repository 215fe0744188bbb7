// The ID3v2 header, and the agreement of everything that steps over a tag by it: the ID3v2 reader
// looking for the audio, the FLAC reader looking for its stream and the MPEG scan stepping over
// further tags.
#include "ID3v2Builder.h"

#include "tags/id3v2/ID3v2Header.h"
#include "tags/id3v2/ID3v2Support.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/vorbis/VorbisBuilders.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace ID3v2Builder;

namespace {

const QByteArray Title = frame("TIT2", QByteArray("\x00Hi", 3));
const QByteArray Audio = mpegFrame() + mpegFrame();

QByteArray flacStream()
{
    using namespace VorbisBuilders;
    return "fLaC" + flacBlock(0, streamInfo(44100)) + flacBlock(4, commentBlock("vendor", {"TITLE=x"}), true);
}

// Loads `file` into `tag` from memory.
void load(TTagBase &tag, const QByteArray &file)
{
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    tag.LoadFromStream(buffer);
}

TMpegStreamInfo audioFoundByTheReader(const QByteArray &file)
{
    TTagID3v2 tag;
    load(tag, file);
    return tag.StreamInfo();
}

bool flacFound(const QByteArray &file)
{
    TTagVorbis tag;
    load(tag, file);
    return tag.TagExists();
}

TEST(ID3v2Header, RenderGivesBackTheBytesParsed)
{
    const QByteArray headers[] = {
        tag(3, Title).first(ID3v2Header::Size),
        tag(4, Title, 0, 0xF0).first(ID3v2Header::Size),
        QByteArray("ID3") + bytes({4, 0, 0x10}) + syncSafe(ID3v2Header::SizeLimit - 1),
        QByteArray("ID3") + bytes({2, 0, 0x40}) + syncSafe(0),
        // Not sync-safe: kept as stored, so a header read is a header written.
        QByteArray("ID3") + bytes({3, 0, 0, 0x00, 0x81, 0x00, 0xFF}),
    };
    for (const QByteArray &bytes : headers) {
        const auto header = ID3v2Header::parse(bytes);
        ASSERT_TRUE(header) << bytes.toHex().toStdString();
        EXPECT_EQ(header->render(), bytes);
    }
    for (const quint32 size : {0u, 1u, 127u, 128u, 0x3FFFu, 0x4000u, quint32(ID3v2Header::SizeLimit - 1)}) {
        const auto back = ID3v2Header::parse(ID3v2Header(4, size).render());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->size(), size);
        EXPECT_TRUE(back->sizeIsSyncSafe());
        EXPECT_EQ(*back, ID3v2Header(4, size));
    }
}

TEST(ID3v2Header, FieldsAndWhatIsNoHeader)
{
    const auto v24 = ID3v2Header::parse(QByteArray("ID3") + bytes({4, 0, 0xF1}) + syncSafe(300));
    ASSERT_TRUE(v24);
    EXPECT_EQ(v24->major(), 4);
    EXPECT_TRUE(v24->unsynchronisation() && v24->extendedHeader() && v24->experimental() && v24->footer());
    EXPECT_TRUE(v24->hasUndefinedFlags());
    EXPECT_EQ(v24->tagExtent(), 10 + 300 + 10);
    // ID3v2.3 has no footer: the bit is an undefined flag there.
    const auto v23 = ID3v2Header::parse(QByteArray("ID3") + bytes({3, 0, 0x10}) + syncSafe(300));
    ASSERT_TRUE(v23);
    EXPECT_FALSE(v23->footer());
    EXPECT_TRUE(v23->hasUndefinedFlags());
    EXPECT_EQ(v23->tagExtent(), 10 + 300);
    // A high bit adds to the group above: 0x81 in the third byte is 128 + 1 groups of 128.
    const auto unsafe = ID3v2Header::parse(QByteArray("ID3") + bytes({3, 0, 0, 0, 0, 0x81, 0x05}));
    ASSERT_TRUE(unsafe);
    EXPECT_FALSE(unsafe->sizeIsSyncSafe());
    EXPECT_EQ(unsafe->size(), 0x81u * 128 + 5);

    const QByteArray noHeaders[] = {
        tag(3, Title).first(9),
        QByteArray("ID4") + bytes({3, 0, 0}) + syncSafe(0),
        QByteArray("ID3") + bytes({0xFF, 0, 0}) + syncSafe(0),
        QByteArray("ID3") + bytes({3, 0xFF, 0}) + syncSafe(0),
    };
    for (const QByteArray &bytes : noHeaders)
        EXPECT_FALSE(ID3v2Header::parse(bytes)) << bytes.toHex().toStdString();
}

// One table of tags, each read by every user of the header. `skip` is where they all take the tag
// to end (from its first byte), or nothing when none may believe its header; the audio (or FLAC
// stream) always follows the tag's real bytes.
TEST(ID3v2Header, EveryUserStepsOverATagAlike)
{
    const QByteArray padded = Title + QByteArray(120, '\0'); // 133 bytes
    const QByteArray v24Frame = frame("TIT2", QByteArray("\x03Hi", 3), 4);
    const QByteArray withFooter
        = tag(4, v24Frame, 0, 0x10) + "3DI" + bytes({4, 0, 0x10}) + syncSafe(quint32(v24Frame.size()));
    // Size bytes 00 00 00 85 read as 133: right, audio follows.
    const QByteArray unsafeRight = QByteArray("ID3") + bytes({3, 0, 0, 0, 0, 0, 0x85}) + padded;
    // 00 00 01 80 read as 256: within the first audio frame, where no frame starts.
    const QByteArray unsafeIntoAudio = QByteArray("ID3") + bytes({3, 0, 0, 0, 0, 1, 0x80}) + padded;
    // 00 00 80 00 read as 16384: past the end of the file.
    const QByteArray unsafePastEnd = QByteArray("ID3") + bytes({3, 0, 0, 0, 0, 0x80, 0}) + padded;
    const QByteArray pastEnd = QByteArray("ID3") + bytes({3, 0, 0}) + syncSafe(100000) + padded;
    // Sizes that would land on the second audio frame, were they taken.
    const quint32 misleading = quint32(padded.size() + 417);
    const QByteArray version255 = QByteArray("ID3") + bytes({0xFF, 0, 0}) + syncSafe(misleading) + padded;
    const QByteArray revision255 = QByteArray("ID3") + bytes({3, 0xFF, 0}) + syncSafe(misleading) + padded;
    struct Case
    {
        const char *name;
        QByteArray tag;
        std::optional<qint64> skip;
        // The reader of its own tag searches onwards from a guessed end inside the file (see
        // ReaderSearchesOnFromAGuessedEnd), so it is not held to `skip` there.
        bool readerSearchesOn = false;
    };
    const Case cases[] = {
        {"ID3v2.3", tag(3, Title, 20), tag(3, Title, 20).size()},
        {"ID3v2.4", tag(4, v24Frame, 20), tag(4, v24Frame, 20).size()},
        {"ID3v2.4 with a footer", withFooter, withFooter.size()},
        {"ID3v2.2", tag(2, QByteArray("TT2\x00\x00\x03\x00Hi", 9)), 19},
        {"size not sync-safe, audio behind it", unsafeRight, unsafeRight.size()},
        {"size not sync-safe, no audio behind it", unsafeIntoAudio, std::nullopt, true},
        {"size not sync-safe, past the end", unsafePastEnd, std::nullopt},
        {"size past the end", pastEnd, 100010},
        {"version 0xFF", version255, std::nullopt},
        {"revision 0xFF", revision255, std::nullopt},
    };
    const QByteArray first = tag(3, Title);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray mp3 = c.tag + Audio;
        const bool audioBehind = c.skip && *c.skip <= mp3.size();
        if (audioBehind) {
            EXPECT_EQ(*c.skip, c.tag.size()) << "the table's own audio lies right behind the tag";
        }

        // The ID3v2 reader, the tag being the file's first.
        const TMpegStreamInfo read = audioFoundByTheReader(mp3);
        if (!c.readerSearchesOn)
            EXPECT_EQ(read.valid, audioBehind);
        if (audioBehind) {
            EXPECT_EQ(read.tagEnd, quint32(*c.skip));
            EXPECT_EQ(read.framePosition, quint32(*c.skip));
        }

        // FLAC behind the tag.
        EXPECT_EQ(flacFound(c.tag + flacStream()), audioBehind);

        // The MPEG scan, the tag following another one: an unbelieved header is not stepped over,
        // and the sync search finds the audio behind its bytes.
        const TMpegStreamInfo scanned = audioFoundByTheReader(first + mp3);
        const bool noEndBelieved = !c.skip;
        EXPECT_EQ(scanned.valid, audioBehind || noEndBelieved);
        if (scanned.valid) {
            EXPECT_EQ(scanned.framePosition, quint32(first.size() + c.tag.size()));
        }
    }
}

// A tag of a known version whose size is not sync-safe: the reader starts its search for the audio
// at the end the size gives and finds it behind padding there.
TEST(ID3v2Header, ReaderSearchesOnFromAGuessedEnd)
{
    // 00 00 01 80 read as 256.
    const QByteArray unsafe
        = QByteArray("ID3") + bytes({3, 0, 0, 0, 0, 1, 0x80}) + Title + QByteArray(256 - Title.size(), '\0');
    const TMpegStreamInfo read = audioFoundByTheReader(unsafe + QByteArray(16, '\0') + Audio);
    ASSERT_TRUE(read.valid);
    EXPECT_EQ(read.tagEnd, quint32(unsafe.size()));
    EXPECT_EQ(read.framePosition, quint32(unsafe.size() + 16));
}

TEST(ID3v2Header, HeaderCutShortByTheEndOfTheFile)
{
    const QByteArray cut = tag(3, Title).first(9);
    EXPECT_FALSE(audioFoundByTheReader(cut).valid);
    EXPECT_FALSE(flacFound(cut));
    const QByteArray first = tag(3, Title);
    const TMpegStreamInfo scanned = audioFoundByTheReader(first + cut);
    EXPECT_FALSE(scanned.valid);
    EXPECT_EQ(scanned.tagEnd, quint32(first.size()));
}

} // namespace

// The conversions scripts call read the size bytes as the header does, spill of bytes above 0x7F
// included, and their inverses give the bytes back.
TEST(ID3v2Header, ScriptConversionsAgreeWithTheHeader)
{
    const QByteArray sizes[] = {QByteArray("\x00\x00\x00\x00", 4), QByteArray("\x00\x00\x02\x01", 4),
        QByteArray("\x7f\x7f\x7f\x7f", 4), QByteArray("\x00\x00\x01\x80", 4), QByteArray("\x01\x90\x00\xff", 4)};
    for (const QByteArray &size : sizes) {
        const auto header = ID3v2Header::parse(QByteArray("ID3\x04\x00\x00", 6) + size);
        ASSERT_TRUE(header);
        // The four bytes in file order, loaded least significant first, as a raw read leaves them.
        const quint32 raw = quint32(quint8(size[0])) | quint32(quint8(size[1])) << 8 | quint32(quint8(size[2])) << 16
            | quint32(quint8(size[3])) << 24;
        const quint32 bigEndian = SyncSafeIntToInt3(raw);
        EXPECT_EQ(bigEndian, ReadBigEndian32(size.constData()));
        EXPECT_EQ(SyncSafeIntToInt2(raw, true), header->size()) << size.toHex().constData();
        EXPECT_EQ(SyncSafeIntToInt2(bigEndian, false), header->size());
        if (header->sizeIsSyncSafe()) {
            EXPECT_EQ(IntToSyncSafeInt2(header->size(), true), raw);
            EXPECT_EQ(IntToSyncSafeInt2(header->size(), false), bigEndian);
        }
        EXPECT_EQ(IntToSyncSafeInt3(bigEndian), raw);
    }
    EXPECT_EQ(IntToSyncSafeInt2(0xFFFFFFFFu, false), 0x7F7F7F7Fu) << "only 28 bits are kept";
}
