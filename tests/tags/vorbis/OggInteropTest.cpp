/*
 * Saves a fixed set of tag changes into writable copies of every Ogg, Oga and Opus file in the
 * shared corpus, then checks the result with independent tools. Mutagen reads the comments back, a
 * page walker script lists every page, and the reference decoders turn the audio into PCM before
 * and after the save. A refused file must keep its bytes and say it was "left as it is". A saved
 * file must show the expected comments, unchanged audio, granules and trailing bytes, page numbers
 * from 0 and valid checksums. The test is skipped when the corpus or mutagen is missing.
 */
#include "InteropExpectations.h"
#include "common/TestSupport.h"
#include "tags/id3v2/MutagenOracle.h"
#include "tags/vorbis/TagVorbis.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using InteropExpectations::compact;
using InteropExpectations::expectedComments;
using TestSupport::readFile;

namespace {

// The PCM the reference decoder makes of `path`; empty when it fails or is not installed.
QByteArray decoded(const QString &path, bool opus)
{
    // The PCM goes to a sibling file with ".raw" appended, which is read back and removed before
    // returning.
    const QString out = path + QStringLiteral(".raw");
    QProcess decoder;
    // opusdec takes the input and then the output; oggdec takes the output after -o and the input
    // last, and -R asks for headerless raw samples.
    if (opus)
        decoder.start(QStringLiteral("opusdec"), {QStringLiteral("--quiet"), path, out});
    else
        decoder.start(
            QStringLiteral("oggdec"), {QStringLiteral("-Q"), QStringLiteral("-R"), QStringLiteral("-o"), out, path});
    // Success needs the process to finish within 120000 ms, exit normally and return 0. A decoder
    // that is not installed never starts, so waitForFinished returns false and the result is
    // empty.
    const bool ok
        = decoder.waitForFinished(120000) && decoder.exitStatus() == QProcess::NormalExit && decoder.exitCode() == 0;
    const QByteArray pcm = ok ? readFile(out) : QByteArray();
    QFile::remove(out);
    return pcm;
}

// The independent page walker's view of `files`, by file.
QHash<QString, QJsonObject> walk(const QStringList &files)
{
    QHash<QString, QJsonObject> walks;
    // All files go to the script in one run; each entry names its path under "file", which keys
    // the hash.
    for (const QJsonObject &entry :
        MutagenOracle::Run(QStringLiteral(ORLENTA_VORBIS_TEST_DIR "/ogg_walk.py"), files).entries)
        walks.insert(entry[u"file"].toString(), entry);
    return walks;
}

// The granule positions of the pages of the first stream after its header pages.
QJsonArray audioGranules(const QJsonObject &walk)
{
    const QJsonArray pages = walk[u"pages"].toArray();
    QJsonArray granules;
    // Pages before headerPages carry header packets. A later page counts only when its field 0
    // equals that of page 0, which leaves out pages of any other interleaved stream; field 3 is
    // the granule position.
    for (qsizetype i = walk[u"headerPages"].toInt(); i < pages.size(); ++i)
        if (pages[i][0] == pages[0][0])
            granules.append(pages[i][3]);
    return granules;
}

TEST(OggInterop, MutagenReadsBackEverySavedValueAndTheAudioIsKept)
{
    QTemporaryDir dir;
    // The copies live in the temporary folder, so the corpus files themselves are never written.
    const QStringList copies = InteropExpectations::corpusCopies(
        QDir(dir.path()), {QStringLiteral("ogg"), QStringLiteral("oga"), QStringLiteral("opus")});
    if (copies.isEmpty())
        GTEST_SKIP() << "the shared corpus is not there";
    // Mutagen's view of the unchanged copies is the baseline for kind, comments, vendor and
    // channels.
    const MutagenOracle::Dump before
        = MutagenOracle::Run(QStringLiteral(ORLENTA_VORBIS_TEST_DIR "/mutagen_vorbis.py"), copies);
    if (!before.available)
        GTEST_SKIP() << "python3-mutagen is not installed: no comparison with mutagen";
    // One entry per copy is required, because every saved file is looked up in this baseline
    // later.
    ASSERT_EQ(before.entries.size(), copies.size()) << before.errors.toStdString();
    const QHash<QString, QJsonObject> walksBefore = walk(copies);

    const QList<std::pair<QString, QString>> changes = InteropExpectations::changes();
    // Files a save must leave alone: other codecs, more than one stream, damage in the pages.
    const QSet<QString> refusedFiles = {"taglib_multiplex.ogg", // Theora and Vorbis streams
        "tinytag_test_flac.oga", // FLAC in Ogg
        "taglib_segfault.oga", // a page cut short
        "tinytag_test.opus", // last page cut short
        "music-metadata_ogg-multipagemetadata-bug.ogg", // last page cut short
        "taglib_lowercase-fields.ogg", // comment page with a bad checksum
        "lofty-rs_move01d_IDX_13_RAND_35154275996070165946691.ogg", // bad checksum, page cut short
        "lofty-rs_order01d_IDX_62_RAND_1029626158139888904228417_minimized_403.ogg"}; // bytes after the last page

    QSet<QString> refused;
    QStringList saved;
    QList<QByteArray> pcmBefore;
    for (const QString &copy : copies) {
        // The bytes are read before loading, so a refused save can be compared with them byte for
        // byte.
        const QByteArray original = readFile(copy);
        TTagVorbis tag;
        tag.LoadFromFile(copy);
        for (const auto &[name, value] : changes)
            tag.UpdateStringTag(name, value);
        // The untouched bytes are kept under ".orig" because the save overwrites the copy, and the
        // old audio is still needed for the PCM comparison.
        const QString kept = copy + QStringLiteral(".orig");
        TestSupport::writeFile(kept, original);
        // A refusal must name the file as "left as it is" and must leave every byte as it was.
        if (!tag.SaveToFile(copy)) {
            refused.insert(QFileInfo(copy).fileName());
            EXPECT_TRUE(tag.LastError().contains("left as it is")) << tag.LastError().toStdString();
            EXPECT_EQ(readFile(copy), original) << copy.toStdString();
            continue;
        }
        EXPECT_FALSE(tag.Changed());
        saved.append(copy);
        // pcmBefore grows only for saved files, so its index i matches saved[i] in the loop below.
        pcmBefore.append(decoded(kept, copy.endsWith(u".opus")));
    }
    // Comparing the whole set catches both a listed file that was saved and an unlisted file that
    // was refused.
    EXPECT_EQ(refused, refusedFiles);

    const MutagenOracle::Dump after
        = MutagenOracle::Run(QStringLiteral(ORLENTA_VORBIS_TEST_DIR "/mutagen_vorbis.py"), saved);
    ASSERT_EQ(after.entries.size(), saved.size()) << after.errors.toStdString();
    const QHash<QString, QJsonObject> walksAfter = walk(saved);
    QHash<QString, QJsonObject> seenBefore;
    for (const QJsonObject &entry : before.entries)
        seenBefore.insert(entry[u"file"].toString(), entry);
    int decodedFiles = 0;
    for (qsizetype i = 0; i < saved.size(); ++i) {
        const std::string file = saved[i].toStdString();
        // The baseline is looked up by path, because it covers every copy while after covers only
        // the saved ones.
        const QJsonObject old = seenBefore.value(saved[i]);
        const QJsonObject now = after.entries[i];
        // A null kind means mutagen could not read the file before the save, so comments, vendor
        // and channels have no baseline; the page and audio checks still run.
        if (!old[u"kind"].isNull()) {
            EXPECT_EQ(now[u"kind"], old[u"kind"]) << file << now[u"error"].toString().toStdString();
            // Both sides become compact JSON text, so a mismatch prints two readable arrays.
            EXPECT_EQ(
                compact(now[u"comments"].toArray()), compact(expectedComments(old[u"comments"].toArray(), changes)))
                << file;
            EXPECT_EQ(now[u"vendor"], old[u"vendor"]) << file;
            EXPECT_EQ(now[u"channels"], old[u"channels"]) << file;
        }

        const QJsonObject oldWalk = walksBefore.value(saved[i]);
        const QJsonObject newWalk = walksAfter.value(saved[i]);
        EXPECT_EQ(newWalk[u"audio"], oldWalk[u"audio"]) << file;
        EXPECT_EQ(newWalk[u"others"], oldWalk[u"others"]) << file;
        EXPECT_EQ(newWalk[u"trailing"], oldWalk[u"trailing"]) << file;
        EXPECT_EQ(audioGranules(newWalk), audioGranules(oldWalk)) << file;
        const QJsonArray pages = newWalk[u"pages"].toArray();
        // Field 1 must equal the page index, so numbering starts at 0 with no gap after the
        // headers grew. Field 4 must be true.
        for (qsizetype p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(pages[p][1].toInteger(), p) << file << " page " << p;
            EXPECT_TRUE(pages[p][4].toBool()) << file << " page " << p;
        }

        // Sizes are compared before contents, so a length change is reported on its own.
        const QByteArray pcm = decoded(saved[i], saved[i].endsWith(u".opus"));
        EXPECT_EQ(pcm.size(), pcmBefore[i].size()) << file;
        EXPECT_TRUE(pcm == pcmBefore[i]) << file;
        decodedFiles += !pcm.isEmpty();
    }
    // These floors make the test fail when too few files went through the save and the decoders.
    EXPECT_GE(saved.size(), 10);
    EXPECT_GE(decodedFiles, 8);
}

} // namespace
