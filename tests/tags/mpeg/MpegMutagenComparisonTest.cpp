// Every corpus MP3 and ID3 file: the stream Orlenta finds against the one mutagen finds, behind
// tags Orlenta reads and behind tags it does not.

#include "../id3v2/MutagenOracle.h"

#include "common/TestSupport.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/mpeg/MpegFrameHeader.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>

namespace {

// mutagen's length with the encoder delay and padding of a LAME header added back: the length of
// all frames, as Orlenta counts it.
double mutagenMilliseconds(const QJsonObject &mpeg)
{
    return mpeg.value("length").toDouble() * 1000.0
        + mpeg.value("trimmed").toDouble() * 1000.0 / mpeg.value("rate").toDouble();
}

// The one difference in what counts as a stream: a single whole frame that ends the file, with no
// length header, is a stream to Orlenta; mutagen wants a second frame after it.
bool isLoneWholeFrame(const QString &path, const TMpegStreamInfo &info)
{
    const QByteArray bytes = TestSupport::readFile(path);
    const auto header = TMpegFrameHeader::parse(bytes.mid(info.framePosition, 4));
    return header && !info.frameCount() && info.framePosition + header->frameLength() == quint64(bytes.size());
}

TEST(MpegMutagenComparison, CorpusStreamsAgree)
{
    if (!TestSupport::corpusDir())
        GTEST_SKIP() << "the shared corpus is not there";
    QStringList files;
    for (const QString &file : TestSupport::corpusFiles())
        if (file.endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive)
            || file.endsWith(QStringLiteral(".id3"), Qt::CaseInsensitive))
            files.append(file);
    const MutagenOracle::Dump dump = MutagenOracle::Run(files);
    if (!dump.available)
        GTEST_SKIP() << "python3-mutagen is not installed: the comparison with mutagen was skipped";
    ASSERT_EQ(dump.status, 0) << dump.errors.toStdString();
    ASSERT_EQ(dump.entries.size(), files.size());

    int compared = 0;
    for (const QJsonObject &entry : dump.entries) {
        const QString path = entry.value("file").toString();
        const std::string name = QFileInfo(path).fileName().toStdString();
        TTagID3v2 tag;
        tag.LoadFromFile(path);
        const TMpegStreamInfo &info = tag.StreamInfo();
        const QJsonObject mpeg = entry.value("mpeg").toObject();
        if (mpeg.isEmpty()) {
            EXPECT_TRUE(!info.valid || isLoneWholeFrame(path, info))
                << name << ": Orlenta finds a stream at " << info.framePosition;
            continue;
        }
        ASSERT_TRUE(info.valid) << name << ": mutagen finds a stream at " << mpeg.value("offset").toInteger();
        ++compared;
        const double versions[] = {1, 2, 2.5};
        EXPECT_EQ(versions[info.mpegVersion], mpeg.value("version").toDouble()) << name;
        EXPECT_EQ(info.kind % 3 + 1, mpeg.value("layer").toInt()) << name;
        EXPECT_EQ(qint64(info.framePosition), mpeg.value("offset").toInteger()) << name;
        EXPECT_EQ(int(info.sampleRate), mpeg.value("rate").toInt()) << name;
        EXPECT_EQ(int(info.bitrate), mpeg.value("bitrate").toInt()) << name;
        EXPECT_EQ(info.channelMode == 3 ? 1 : 2, mpeg.value("channels").toInt()) << name;
        // Orlenta gives whole milliseconds of the same quotient: at most half of one apart.
        EXPECT_LE(std::abs(double(info.durationMs()) - mutagenMilliseconds(mpeg)), 0.5 + 1e-6)
            << name << ": " << info.durationMs() << " ms, mutagen " << mutagenMilliseconds(mpeg);
    }
    std::printf("compared %d MPEG streams of %lld MP3 and ID3 files with mutagen\n", compared, qint64(files.size()));
    EXPECT_GE(compared, files.size() / 2);
}

} // namespace
