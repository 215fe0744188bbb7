/*
 * Runs the mutagen dump script once over the whole corpus, then loads each reported file with
 * TTagID3v2 and compares it with mutagen's JSON for that file: text frames and genre, URL frames,
 * user text and URL frames, comments, unsynchronised lyrics and picture hashes, then the MPEG
 * position, rate, bitrate, mode and duration. Where the two readers are known to keep different
 * things, our side is filtered first. The final counters must pass minimums, so an empty dump or
 * corpus cannot pass.
 */
#include "MutagenOracle.h"
// Reads every corpus file and compares the ID3v2 and MPEG results with what mutagen reads.

#include "common/TestSupport.h"
#include "platform/NameValueList.h"
#include "tags/id3v2/TagID3v2.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <ostream>

// Readable values in failure messages.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
// gtest picks up these PrintTo overloads to show lists in EXPECT_EQ failures, item by item,
// instead of as raw bytes.
void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral("; ")).toStdString() << ']';
}
void PrintTo(const ID3v2UserFrameList &frames, std::ostream *out)
{
    *out << '[';
    for (const ID3v2UserFrame &frame : frames)
        *out << '"' << frame.description.toStdString() << "\" = \"" << frame.value.toStdString() << "\"; ";
    *out << ']';
}

namespace {

// Corpus files the reader rejects on purpose, with the reason.
bool expectNoTag(const QJsonObject &id3)
{
    // Index 1 of mutagen's version array is the major version, e.g. 3 for ID3v2.3, as the
    // round-trip test also reads it.
    const QJsonArray version = id3.value("version").toArray();
    return version.at(1).toInt() < 2; // ID3v2.0 and ID3v2.1 never existed
}

TEST(MutagenComparison, CorpusAgrees)
{
    const auto corpus = TestSupport::corpusDir();
    if (!corpus)
        GTEST_SKIP() << "the shared corpus is not there";
    const QStringList files = TestSupport::corpusFiles();
    // One run covers every corpus file; an entry with no "id3" or "mpeg" object is simply not
    // compared below.
    const MutagenOracle::Dump dump = MutagenOracle::Run(files);
    if (!dump.available)
        GTEST_SKIP() << "python3-mutagen is not installed: the comparison with mutagen was skipped";
    ASSERT_EQ(dump.status, 0) << dump.errors.toStdString();

    int comparedTags = 0;
    int comparedStreams = 0;
    // Only files that appear in the dump are checked; the loop is driven by mutagen's output, not
    // by the file list.
    for (const QJsonObject &entry : dump.entries) {
        const QString path = entry.value("file").toString();
        const std::string name = QFileInfo(path).fileName().toStdString();
        TTagID3v2 tag;
        // The load happens even when mutagen saw no tag, because the stream information is
        // compared below either way.
        const bool read = tag.LoadFromFile(path);

        const QJsonObject id3 = entry.value("id3").toObject();
        if (!id3.isEmpty() && read) {
            ++comparedTags;
            // mutagen merges repeated text frames into one value list; the model keeps a line each.
            // Text is compared exactly: white space and separators are part of a value.
            for (const QJsonValue &value : id3.value("text").toArray()) {
                // Each text entry is [id, values], with the values joined by NUL; two TPE1 lines
                // "A" and "B" must give "A\0B" here, in the same order.
                const QString id = value[0].toString();
                QStringList ours;
                // TCON is taken from the genre as stored in the tag rather than from StringTags.
                if (id == u"TCON") {
                    ours.append(tag.StoredGenreAsRead());
                } else {
                    for (const QString &line : tag.StringTags())
                        if (NameValueList::nameOf(line) == id)
                            ours.append(NameValueList::valueOf(line));
                }
                EXPECT_EQ(ours.join(QChar(0)), value[1].toString()) << name << " " << id.toStdString();
            }
            QStringList ourUrls;
            for (const QString &line : tag.URLTags())
                ourUrls.append(line);
            QStringList theirUrls;
            for (const QJsonValue &value : id3.value("url").toArray())
                theirUrls.append(value[0].toString() + u'=' + value[1].toString());
            EXPECT_EQ(ourUrls, theirUrls) << name;
            // The same check for TXXX and WXXX, whose dump arrays hold [description, value] pairs.
            for (const auto &[key, frames] :
                {std::pair {"txxx", &tag.UserStringTags()}, {"wxxx", &tag.UserURLTags()}}) {
                // mutagen skips user frames with neither description nor value, which the model keeps.
                ID3v2UserFrameList ours = *frames;
                // Walking backwards keeps removeAt from skipping the item that slides into the
                // removed slot.
                for (qsizetype i = ours.size() - 1; i >= 0; --i)
                    if (ours.at(i).description.isEmpty() && ours.at(i).value.isEmpty())
                        ours.removeAt(i);
                ID3v2UserFrameList theirs;
                for (const QJsonValue &value : id3.value(QLatin1StringView(key)).toArray())
                    theirs.append(value[0].toString(), value[1].toString());
                EXPECT_EQ(ours, theirs) << name << " " << key;
            }
            // mutagen drops a comment whose empty text lacks its terminator; the model keeps it.
            QStringList ourComments;
            for (const auto &comment : tag.Comments())
                if (!comment->Text().isEmpty())
                    ourComments.append(comment->ContentDescriptor() + u'|' + comment->Text());
            QStringList theirComments;
            // Each comm entry is compared only by its description (index 1) and text (index 2), so
            // index 0 plays no part.
            for (const QJsonValue &value : id3.value("comm").toArray())
                if (!value[2].toString().isEmpty())
                    theirComments.append(value[1].toString() + u'|' + value[2].toString());
            EXPECT_EQ(ourComments, theirComments) << name;
            QStringList ourLyrics;
            for (const auto &lyrics : tag.UnsyncLyrics())
                ourLyrics.append(lyrics->ContentDescriptor() + u'|' + lyrics->Text());
            QStringList theirLyrics;
            for (const QJsonValue &value : id3.value("uslt").toArray())
                theirLyrics.append(value[1].toString() + u'|' + value[2].toString());
            EXPECT_EQ(ourLyrics, theirLyrics) << name;
            const QJsonArray pictures = id3.value("apic").toArray();
            // This is an ASSERT because the loop below indexes both lists by the same position,
            // which needs equal counts.
            ASSERT_EQ(tag.Pictures().Count(), pictures.size()) << name;
            for (qsizetype i = 0; i < pictures.size(); ++i) {
                // Pictures are compared in order by the hex SHA-256 of their data, which is the
                // form the dump gives.
                const QByteArray hash
                    = QCryptographicHash::hash(tag.Pictures().Items(i).PictureData(), QCryptographicHash::Sha256)
                          .toHex();
                EXPECT_EQ(QString::fromLatin1(hash), pictures[i].toString()) << name << " picture " << i;
            }
        } else if (!id3.isEmpty()) {
            EXPECT_TRUE(expectNoTag(id3)) << name << ": mutagen reads a tag, Orlenta does not";
        }

        const QJsonObject mpeg = entry.value("mpeg").toObject();
        const TMpegStreamInfo &info = tag.StreamInfo();
        // Streams are compared only when both readers found a Xing frame count, because the
        // expected duration is derived from that count.
        if (!mpeg.isEmpty() && mpeg.value("xingFrames").toInt() >= 0 && info.valid && info.xing.present) {
            ++comparedStreams;
            EXPECT_EQ(qint64(info.framePosition), mpeg.value("offset").toInteger()) << name;
            EXPECT_EQ(int(info.sampleRate), mpeg.value("rate").toInt()) << name;
            EXPECT_EQ(int(info.bitrate), mpeg.value("bitrate").toInt()) << name;
            EXPECT_EQ(int(info.channelMode), mpeg.value("mode").toInt()) << name;
            // For example, 1000 frames × 1152 samples ÷ 44100 Hz × 1000 gives about 26122.4 ms;
            // durationMs() must be within 1 ms of that.
            const double expectedMs = mpeg.value("xingFrames").toDouble() * mpeg.value("samplesPerFrame").toDouble()
                / mpeg.value("rate").toDouble() * 1000.0;
            EXPECT_LE(std::abs(double(info.durationMs()) - expectedMs), 1.0) << name;
        }
    }
    std::printf("compared %d ID3v2 tags and %d MPEG streams with mutagen\n", comparedTags, comparedStreams);
    // These minimums fail the test if the corpus or the dump turns out nearly empty.
    EXPECT_GT(comparedTags, 10);
    EXPECT_GT(comparedStreams, 3);
}

} // namespace
