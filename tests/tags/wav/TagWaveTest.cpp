/*
 * Tests the RIFF/WAVE tag reader TTagWave and its chunk walker TSimpleWave. Files are built in
 * memory with WaveBuilder and loaded through a read-only QBuffer. The checks cover how INFO
 * entries map onto the common getters and setters, what the format chunk yields, the exact error
 * messages for files that are not WAVE, and how chunk sizes that overrun their file or LIST are
 * clamped. TSparseDevice stands for a 200 MiB file, to show that audio is stepped over by chunk
 * headers rather than read. Last, the shared corpus is loaded and compared with known titles and
 * channel counts.
 */
#include "tags/wav/TagWave.h"
#include "WaveBuilder.h"
#include "common/TestSupport.h"
#include "platform/Exceptions.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using namespace WaveBuilder;

namespace {

// INAM ends in a NUL and IART is padded with spaces and a NUL, so the getters show trimming. Both
// "itrk" and "ITRK" are present to show which one becomes the track. The eleven chunks give eleven
// entries.
const QByteArray Info = list("INFO",
    chunk("INAM", QByteArray("Song\0", 5)) + chunk("IART", " Band \0") + chunk("IPRD", "Album") + chunk("IGNR", "Rock")
        + chunk("itrk", "7") + chunk("ICRD", "2004-05-01") + chunk("ICMT", "Comment") + chunk("IAAR", "Various")
        + chunk("ICOP", "(c)") + chunk("ISFT", "Encoder") + chunk("ITRK", "9"));

// The tests expect false from this even when a tag is found, so TagExists, not the return value,
// tells whether the file was read.
bool load(TTagWave &tag, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return tag.LoadFromStream(buffer);
}

// The walk alone, for its error messages.
QString walkError(QByteArray bytes)
{
    // Drives TSimpleWave directly so the Exception it throws can be seen. An empty string means
    // the walk threw nothing.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        TSimpleWave wave;
        wave.LoadFromStream(buffer);
    } catch (const Exception &error) {
        return error.message();
    }
    return {};
}

QStringList streamLines(const TTagWave &tag)
{
    // The seeded line shows that AddStreamInformation appends to the list rather than replacing
    // it.
    QStringList lines = {"Existing=line"};
    tag.AddStreamInformation(lines);
    return lines;
}

TEST(TagWaveTest, ReadsInfoEntriesAfterTheAudio)
{
    TTagWave tag;
    EXPECT_FALSE(load(tag, riff(format() + chunk("data", QByteArray(1001, '\x7f')) + Info)));
    ASSERT_TRUE(tag.TagExists());
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Song"));
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("Band"));
    EXPECT_EQ(tag.GetAlbum(), QStringLiteral("Album"));
    EXPECT_EQ(tag.GetGenreString(), QStringLiteral("Rock"));
    EXPECT_EQ(tag.GetTrackString(), QStringLiteral("7")); // "itrk": the upper-case ITRK is not it
    EXPECT_EQ(tag.GetTrackNo(), 7u);
    // A full date such as "2004-05-01" gives year 0, although the entry is still listed as Year.
    EXPECT_EQ(tag.GetYear(), 0u); // a full date is no year
    EXPECT_EQ(tag.GetTagDescription(), QStringLiteral("Wave"));
    ASSERT_EQ(tag.TagCount(), 11);
    QStringList names;
    for (int i = 0; i < tag.TagCount(); ++i)
        names.append(tag.EntryName(i) + u'=' + tag.EntryValue(i));
    // Entries keep chunk order with mapped names. The upper-case ITRK has no mapping and keeps its
    // raw identifier.
    EXPECT_EQ(names,
        QStringList({"Title=Song", "Artist=Band", "Album=Album", "Genre=Rock", "Track number=7", "Year=2004-05-01",
            "Comment=Comment", "Album artist=Various", "Copyright=(c)", "Software=Encoder", "ITRK=9"}));
    const TGenericAudioProperties &audio = tag.Wave().AudioProperties();
    EXPECT_EQ(audio.Coding, acPCM);
    EXPECT_EQ(audio.Channels, 2);
    EXPECT_EQ(audio.SamplingRate, 44100u);
    // 44100 Hz × 2 channels × 2 bytes per sample = 176400 bytes per second, with 4-byte blocks.
    EXPECT_EQ(audio.BytesPerSecond, 176400u);
    EXPECT_EQ(audio.BlockAlignment, 4);
    EXPECT_EQ(audio.BitsPerSample, 16);
    EXPECT_EQ(streamLines(tag), QStringList({"Existing=line", "Channels=2", "Samplerate=44100 Hz", "Bits/sample=16"}));

    // The common setters edit the entries they map to.
    EXPECT_FALSE(tag.Changed());
    tag.SetTitle(QStringLiteral("Edited"));
    // A track number of 0 clears the track entry rather than storing "0".
    tag.SetTrackNo(0);
    EXPECT_TRUE(tag.Changed());
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Edited"));
    EXPECT_EQ(tag.GetTrackString(), QString());
}

TEST(TagWaveTest, WhereTheEntriesAreRead)
{
    TTagWave tag;
    // INFO before the audio; the audio chunk is stepped over.
    load(tag, riff(format() + list("INFO", chunk("INAM", "First")) + chunk("data", QByteArray(5000, '\1'))));
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("First"));
    // Sub-chunks of other lists are no entries.
    load(tag, riff(format() + list("adtl", chunk("labl", "marker")) + chunk("INAM", "outside")));
    EXPECT_TRUE(tag.TagExists());
    EXPECT_EQ(tag.TagCount(), 0);
    // A repeated identifier replaces the earlier value; an empty value removes the entry.
    load(tag,
        riff(list("INFO", chunk("INAM", "One") + chunk("IART", "A") + chunk("INAM", "Two") + chunk("IART", " \0"))));
    EXPECT_EQ(tag.TagCount(), 1);
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Two"));
    // A 0-byte file walks nothing and counts as read.
    load(tag, QByteArray());
    EXPECT_TRUE(tag.TagExists());
    EXPECT_EQ(tag.TagCount(), 0);
}

// 24-bit and multichannel files use the 18- and 40-byte forms of the format chunk.
TEST(TagWaveTest, ExtendedFormatChunks)
{
    // The format chunk body is 16 bytes plus extra, giving the 18- and 40-byte forms. Format tag
    // 0xFFFE maps to acUnknown.
    for (const int extra : {2, 24}) {
        TTagWave tag;
        load(tag, riff(format(0xFFFE, 6, 96000, 24, extra) + chunk("data", "") + list("INFO", chunk("INAM", "x"))));
        ASSERT_TRUE(tag.TagExists()) << extra;
        EXPECT_EQ(tag.Wave().AudioProperties().Channels, 6);
        EXPECT_EQ(tag.Wave().AudioProperties().SamplingRate, 96000u);
        EXPECT_EQ(tag.Wave().AudioProperties().BitsPerSample, 24);
        EXPECT_EQ(tag.Wave().AudioProperties().Coding, acUnknown);
        EXPECT_EQ(tag.GetTitle(), QStringLiteral("x"));
    }
    // A 14-byte format body is shorter than the 16-byte minimum.
    const QByteArray shortFormat = chunk("fmt ", QByteArray(14, '\1'));
    EXPECT_EQ(walkError(riff(shortFormat)), QStringLiteral("RIFF/WAVE/fmt has an unknown size!"));
    TTagWave tag;
    load(tag, riff(shortFormat));
    EXPECT_FALSE(tag.TagExists());
    // The walk's exception is caught by the loader, but its message stays available through
    // LastError.
    EXPECT_EQ(tag.LastError(), QStringLiteral("RIFF/WAVE/fmt has an unknown size!")); // why there is no tag
}

TEST(TagWaveTest, Codings)
{
    // Only tags 1, 7 and 0x55 have codings of their own; 3 and 0xFFFE both give acUnknown.
    const QList<std::pair<quint16, TWaveAudioCoding>> codings
        = {{1, acPCM}, {7, acMuLaw}, {0x55, acMP3}, {3, acUnknown}, {0xFFFE, acUnknown}};
    for (const auto &[formatTag, coding] : codings) {
        TTagWave tag;
        load(tag, riff(format(formatTag, 1, 8000, 32)));
        EXPECT_EQ(tag.Wave().AudioProperties().Coding, coding) << formatTag;
        EXPECT_EQ(tag.Wave().AudioProperties().SamplingRate, 8000u);
    }
}

TEST(TagWaveTest, NotRiffWave)
{
    // Rejected heads: an ID3 header, RIFF holding AVI, RF64, a format chunk ahead of RIFF, a
    // 3-byte file and a FLAC header. Each must give the same message.
    const QByteArray notWave[]
        = {QByteArray("ID3\x03\0\0\0\0\0\0", 10) + QByteArray(500, '\xFF'), chunk("RIFF", "AVI " + format()),
            chunk("RF64", "WAVE" + format()), format() + riff({}), "RIF", QByteArray("fLaC\0\0\0\x22", 8)};
    for (const QByteArray &bytes : notWave) {
        EXPECT_EQ(walkError(bytes), QStringLiteral("This is not a valid RIFF/WAVE file!"));
        TTagWave tag;
        EXPECT_FALSE(load(tag, bytes));
        EXPECT_FALSE(tag.TagExists());
    }
}

TEST(TagWaveTest, SizesPastTheirEnds)
{
    TTagWave tag;
    // An entry running past the end of the file holds what the file still has; the walk ends.
    load(tag, riff(format()) + "LIST" + le32(1000) + "INFO" + "INAM" + le32(900) + "Cut short");
    ASSERT_TRUE(tag.TagExists());
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Cut short"));

    // An entry is clamped to the end of its LIST; the walk goes on after the LIST.
    const QByteArray inner = "INAM" + le32(200) + "Inside";
    // INAM claims 200 bytes, but the LIST size stops it after "Inside", so the next LIST is still
    // found.
    load(tag,
        riff(format() + "LIST" + le32(quint32(4 + inner.size())) + "INFO" + inner
            + list("INFO", chunk("IART", "Next"))));
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("Inside"));
    EXPECT_EQ(tag.GetArtist(), QStringLiteral("Next"));

    // A skipped chunk past the end ends the walk; so do a few stray bytes.
    load(tag, riff(format() + chunk("data", "12") + "junk" + le32(0xFFFFFFF0u) + list("INFO", chunk("INAM", "x"))));
    EXPECT_TRUE(tag.TagExists());
    EXPECT_EQ(tag.TagCount(), 0);
    // Three trailing bytes are too few for a chunk header and are ignored.
    load(tag, riff(format() + list("INFO", chunk("INAM", "y"))) + "abc");
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("y"));

    // Entries are capped at 1 MiB.
    load(tag, riff(list("INFO", chunk("ICMT", QByteArray(3 * 1024 * 1024, 'c')) + chunk("INAM", "after"))));
    EXPECT_EQ(tag.Wave().WaveTags().first().Value.size(), TSimpleWave::MaxEntrySize);
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("after"));
}

// Stands for a file of any size: reads give zeros except where `patches` put bytes, and the bytes
// handed out are counted.
class TSparseDevice : public QIODevice
{
public:
    TSparseDevice(qint64 size, QList<std::pair<qint64, QByteArray>> patches)
        : m_size(size)
        , m_patches(std::move(patches))
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_size; }
    bool isSequential() const override { return false; }
    qint64 bytesHandedOut = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Clamps reads at m_size, so a read at the end returns 0.
        const qint64 count = std::min(maxSize, m_size - pos());
        std::fill(data, data + count, '\0');
        // Each patch byte lands relative to the current position. For example, a patch at offset
        // 10 read from position 8 puts its first byte at data[2].
        for (const auto &[offset, bytes] : m_patches) {
            for (qint64 i = 0; i < bytes.size(); ++i) {
                const qint64 at = offset + i - pos();
                if (at >= 0 && at < count)
                    data[at] = bytes[i];
            }
        }
        // Counts every byte returned, including any read-ahead QIODevice does for its buffer.
        bytesHandedOut += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_size;
    QList<std::pair<qint64, QByteArray>> m_patches;
};

TEST(TagWaveTest, LargeFilesAreWalkedByTheirChunkHeaders)
{
    const qint64 audio = 200ll * 1024 * 1024;
    const QByteArray head = "RIFF" + le32(quint32(audio + 100)) + "WAVE" + format() + "data" + le32(quint32(audio));
    const QByteArray tail = list("INFO", chunk("INAM", "At the end"));
    // Only the headers and the INFO tail carry bytes; the 200 MiB of audio between them reads as
    // zeros.
    TSparseDevice device(head.size() + audio + tail.size(), {{0, head}, {head.size() + audio, tail}});
    TTagWave tag;
    tag.LoadFromStream(device);
    EXPECT_EQ(tag.GetTitle(), QStringLiteral("At the end"));
    // Fewer than 64 KiB handed out means the data chunk was skipped by seeking, not read.
    EXPECT_LT(device.bytesHandedOut, 64 * 1024);
}

TEST(TagWaveTest, EveryCorpusFileIsReadSafely)
{
    const QStringList files = TestSupport::corpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "the shared corpus is not there";
    int waves = 0;
    for (const QString &path : files) {
        TTagWave tag;
        // LoadFromFile is expected to return false for every file, WAVE or not.
        EXPECT_FALSE(tag.LoadFromFile(path));
        // Only .wav files with a tag are counted; more than 30 are required.
        if (tag.TagExists() && path.endsWith(QStringLiteral(".wav")))
            ++waves;
    }
    EXPECT_GT(waves, 30);

    // Peers' test files with what they hold.
    const auto corpus = TestSupport::corpusDir();
    struct Case
    {
        const char *file;
        const char *title;
        int channels;
    };
    const Case cases[] = {{"mutagen/silence-2s-PCM-44100-16-ID3v23.wav", "Silence", 2},
        {"tinytag/riff_extra_zero.wav", "Mission Bass", 2}, {"taglib/uint8we.wav", "", 2},
        {"lofty-rs/waveformatex-16bit-44100Hz-mono.wav", "", 1}, {"music-metadata/mulaw.wav", "", 2}};
    for (const Case &c : cases) {
        TTagWave tag;
        tag.LoadFromFile(*corpus + u'/' + QLatin1StringView(c.file));
        EXPECT_TRUE(tag.TagExists()) << c.file;
        // An empty title in the table means the file is expected to have no title.
        EXPECT_EQ(tag.GetTitle(), QString::fromLatin1(c.title)) << c.file;
        EXPECT_EQ(tag.Wave().AudioProperties().Channels, c.channels) << c.file;
    }
}

} // namespace
