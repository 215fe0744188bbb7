/*
 * Checks the Vorbis comment reader against the shared corpus of test files in three ways: every
 * file must load without harm, a few files with long comment packets or ID3v2-prefixed FLAC must
 * yield a named field, and tags and stream properties must match what a Python script using
 * mutagen reports for the same files. The script runs once over all candidate files and prints one
 * JSON object per line. Each object is checked against a fresh TTagVorbis loaded from that file.
 * The tests skip rather than fail when the corpus or mutagen is not there.
 */
#include "common/TestSupport.h"
#include "platform/NameValueList.h"
#include "tags/vorbis/TagVorbis.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

bool isOggOrFlac(const QString &path)
{
    // Only the first four bytes decide. An "ID3" head is let in because FLAC files can sit behind
    // an ID3v2 tag, as the hard cases below show.
    const QByteArray head = TestSupport::readFile(path).left(4);
    return head == "OggS" || head == "fLaC" || head.startsWith("ID3");
}

TEST(VorbisCorpusTest, EveryCorpusFileIsReadSafely)
{
    const QStringList files = TestSupport::corpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "the shared corpus is not there";
    int tags = 0;
    for (const QString &path : files) {
        TTagVorbis tag;
        // A file the reader refuses is no failure here. Only accepted files are counted and must
        // describe their stream.
        if (tag.LoadFromFile(path)) {
            ++tags;
            QStringList lines;
            tag.AddStreamInformation(lines);
            EXPECT_FALSE(lines.isEmpty()) << path.toStdString();
        }
    }
    // Requiring more than 20 accepted files keeps the loop from passing while the reader refuses
    // everything.
    EXPECT_GT(tags, 20);
}

TEST(VorbisCorpusTest, FilesOthersFindHardAreRead)
{
    const auto corpus = TestSupport::corpusDir();
    if (!corpus)
        GTEST_SKIP() << "the shared corpus is not there";
    struct Case
    {
        const char *file;
        const char *field;
    };
    // A comment packet over 32 pages, a 277 KB one over 5 pages, FLAC files behind ID3v2 tags.
    const Case cases[] = {{"mutagen/multipagecomment.ogg", "BIGGER"},
        {"music-metadata/ogg-multipagemetadata-bug.ogg", "TITLE"}, {"tinytag/with_padded_id3_header2.flac", "TITLE"},
        {"music-metadata/a kind of magic.flac", "TITLE"}, {"lofty-rs/flac_with_id3v2.flac", "ARTIST"}};
    for (const Case &c : cases) {
        const QString path = *corpus + u'/' + QLatin1StringView(c.file);
        // The corpus was found, so a missing listed file is a failure and not a skip.
        if (!QFileInfo::exists(path)) {
            ADD_FAILURE() << c.file << " is missing from the corpus";
            continue;
        }
        TTagVorbis tag;
        EXPECT_TRUE(tag.LoadFromFile(path)) << c.file;
        EXPECT_FALSE(NameValueList::value(tag.StringTags(), QString::fromLatin1(c.field)).isEmpty()) << c.file;
    }
}

// The comments as the reader is meant to keep them: names upper-cased, the last value of a repeated
// name, no empty values.
QMap<QString, QString> expectedComments(const QJsonArray &pairs)
{
    // Example: the pairs [["title","A"],["TITLE","B"],["Artist",""]] give {TITLE: "B"}. The
    // case-folded names collide, the later value wins, and an empty value removes any earlier one.
    QMap<QString, QString> comments;
    for (const QJsonValue &pair : pairs) {
        const QString name = pair[0].toString().toUpper();
        const QString value = pair[1].toString();
        if (value.isEmpty())
            comments.remove(name);
        else
            comments.insert(name, value);
    }
    return comments;
}

TEST(VorbisCorpusTest, AgreesWithMutagen)
{
    QStringList files;
    for (const QString &path : TestSupport::corpusFiles())
        if (isOggOrFlac(path))
            files.append(path);
    if (files.isEmpty())
        GTEST_SKIP() << "the shared corpus is not there";

    QProcess python;
    // The script path is fixed at build time from ORLENTA_VORBIS_TEST_DIR, and every candidate
    // file is passed as an argument in a single run.
    python.start(QStringLiteral("/usr/bin/python3"),
        QStringList {QStringLiteral(ORLENTA_VORBIS_TEST_DIR "/mutagen_vorbis.py")} + files);
    ASSERT_TRUE(python.waitForFinished(120000));
    // Exit code 77 is how the script reports that it cannot import mutagen.
    if (python.exitCode() == 77)
        GTEST_SKIP() << "python3-mutagen is not installed: no comparison with mutagen";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    int compared = 0;
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QJsonObject seen = QJsonDocument::fromJson(line).object();
        const QString kind = seen[u"kind"].toString();
        // Lines with no kind, or where mutagen found no tags, are skipped without loading them
        // here.
        if (kind.isEmpty() || !seen[u"hasTags"].toBool())
            continue; // mutagen does not read it as Vorbis comments
        const std::string file = seen[u"file"].toString().toStdString();
        TTagVorbis tag;
        // ASSERT ends the whole test at the first file mutagen reads but this reader refuses.
        ASSERT_TRUE(tag.LoadFromFile(seen[u"file"].toString())) << file;
        ++compared;

        QMap<QString, QString> ours;
        // A later comment line with the same name overwrites an earlier one, matching
        // expectedComments. Since QMap orders its keys, the order of comments in the file does not
        // matter.
        for (const QString &commentLine : tag.StringTags())
            ours.insert(NameValueList::nameOf(commentLine), NameValueList::valueOf(commentLine));
        EXPECT_EQ(ours, expectedComments(seen[u"comments"].toArray())) << file;

        if (kind == u"OggVorbis") {
            EXPECT_EQ(tag.FileFormat(), vffOgg) << file;
            EXPECT_EQ(tag.VorbisIdentification().Channels, seen[u"channels"].toInt()) << file;
            EXPECT_EQ(tag.VorbisIdentification().SampleRate, quint32(seen[u"sampleRate"].toInteger())) << file;
        } else if (kind == u"OggOpus") {
            const TOpusIdentification &opus = tag.OpusIdentification();
            EXPECT_EQ(tag.FileFormat(), vffOpus) << file;
            EXPECT_EQ(opus.Channels, seen[u"channels"].toInt()) << file;
            // Opus sample counts are at 48 kHz whatever the input rate, so dividing gives seconds
            // comparable with mutagen's length.
            EXPECT_NEAR(double(opus.Samples) / 48000, seen[u"length"].toDouble(), 1e-6) << file;
        } else {
            const TNaticeFlacStreamInformation &info = tag.FlacStreamInformation();
            EXPECT_EQ(tag.FileFormat(), vffNativeFlac) << file;
            EXPECT_EQ(info.Channels, seen[u"channels"].toInt()) << file;
            EXPECT_EQ(info.SampleRate, quint32(seen[u"sampleRate"].toInteger())) << file;
            EXPECT_EQ(info.BitsPerSample, seen[u"bitsPerSample"].toInt()) << file;
            EXPECT_EQ(info.TotalSamples, quint64(seen[u"totalSamples"].toInteger())) << file;
        }
    }
    EXPECT_GT(compared, 15);
}

} // namespace
