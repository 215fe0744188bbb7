/*
 * Checks saved FLAC files against two outside programs: mutagen, run through a Python script by
 * MutagenOracle, reads the comments back, and the flac decoder tests the audio. The first test
 * applies the same comment changes to copies of a shared corpus. Each save must either be refused
 * with the file left byte-identical, or change nothing but the comments and the padding. The
 * second runs the tool's autocorrect command on one corpus file, first listing changes and then
 * saving them with --save. Both tests skip when the corpus or mutagen is missing.
 */
#include "InteropExpectations.h"
#include "VorbisBuilders.h"
#include "common/TestSupport.h"
#include "tags/id3v2/MutagenOracle.h"
#include "tags/vorbis/TagVorbis.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace VorbisBuilders;
using InteropExpectations::compact;
using InteropExpectations::expectedComments;
using TestSupport::readFile;

namespace {

// Whether the reference decoder finds every frame intact and the samples matching STREAMINFO's MD5.
bool flacTestPasses(const QString &path)
{
    // Runs flac in test mode, silently. A crash, a two-minute timeout or a non-zero exit code all
    // count as a failed test.
    QProcess flac;
    flac.start(QStringLiteral("flac"), {QStringLiteral("-t"), QStringLiteral("-s"), path});
    return flac.waitForFinished(120000) && flac.exitStatus() == QProcess::NormalExit && flac.exitCode() == 0;
}

// The metadata blocks a save keeps byte for byte: all but the comments and the padding.
QList<std::pair<int, QByteArray>> keptBlocks(const FlacWalk &walk)
{
    // In FLAC, block types 1 and 4 are PADDING and VORBIS_COMMENT. Every other block is kept with
    // its type, in file order.
    QList<std::pair<int, QByteArray>> blocks;
    for (qsizetype i = 0; i < walk.types.size(); ++i)
        if (walk.types[i] != 1 && walk.types[i] != 4)
            blocks.append({walk.types[i], walk.bodies[i]});
    return blocks;
}

TEST(FlacInterop, MutagenReadsBackEverySavedValueOfEveryCorpusFile)
{
    QTemporaryDir dir;
    // All saves work on copies in the temporary folder, so the shared corpus files are never
    // written.
    const QStringList copies = InteropExpectations::corpusCopies(QDir(dir.path()), {QStringLiteral("flac")});
    if (copies.isEmpty())
        GTEST_SKIP() << "the shared corpus is not there";
    const MutagenOracle::Dump before
        = MutagenOracle::Run(QStringLiteral(ORLENTA_VORBIS_TEST_DIR "/mutagen_vorbis.py"), copies);
    if (!before.available)
        GTEST_SKIP() << "python3-mutagen is not installed: no comparison with mutagen";
    ASSERT_EQ(before.entries.size(), copies.size()) << before.errors.toStdString();

    // The same name/value changes go to every file. expectedComments derives, from mutagen's old
    // comments, what mutagen should read after the save.
    const QList<std::pair<QString, QString>> changes = InteropExpectations::changes();
    // Broken files whose metadata a save must not touch.
    const QSet<QString> refusedFiles = {"mutagen_106-invalid-streaminfo.flac", // STREAMINFO of 18 bytes
        "mutagen_52-overwritten-metadata.flac", // no frame after the metadata
        "mutagen_ooming-header.flac", // comment block cut short
        "taglib_multiple-vc.flac", // two comment blocks
        "tinytag_flac_with_image.flac", // padding past the end
        "lofty-rs_flac_with_id3v2_IDX_39_RAND_108668567929800767822112.flac"}; // padding past the end

    QSet<QString> refused;
    QStringList saved;
    QList<QByteArray> originals;
    QList<bool> decodedBefore;
    for (const QString &copy : copies) {
        const QByteArray original = readFile(copy);
        TTagVorbis tag;
        tag.LoadFromFile(copy);
        for (const auto &[name, value] : changes)
            tag.UpdateStringTag(name, value);
        // A refused save must say "left as it is" and leave the bytes unchanged. An accepted file
        // keeps its original bytes in memory and as a .orig copy, so the decoder can also judge
        // the untouched audio.
        if (!tag.SaveToFile(copy)) {
            refused.insert(QFileInfo(copy).fileName());
            EXPECT_TRUE(tag.LastError().contains("left as it is")) << tag.LastError().toStdString();
            EXPECT_EQ(readFile(copy), original) << copy.toStdString();
            continue;
        }
        saved.append(copy);
        originals.append(original);
        TestSupport::writeFile(copy + ".orig", original);
        decodedBefore.append(flacTestPasses(copy + ".orig"));
    }
    // The refused set must match the list exactly: a new refusal fails, and so does a listed
    // broken file whose save succeeds.
    EXPECT_EQ(refused, refusedFiles);

    const MutagenOracle::Dump after
        = MutagenOracle::Run(QStringLiteral(ORLENTA_VORBIS_TEST_DIR "/mutagen_vorbis.py"), saved);
    ASSERT_EQ(after.entries.size(), saved.size()) << after.errors.toStdString();
    // The after entries follow the order of saved, but refused files leave gaps in the before
    // entries, so those are looked up by path.
    QHash<QString, QJsonObject> seenBefore;
    for (const QJsonObject &entry : before.entries)
        seenBefore.insert(entry[u"file"].toString(), entry);
    int decoded = 0;
    for (qsizetype i = 0; i < saved.size(); ++i) {
        const std::string file = saved[i].toStdString();
        const QJsonObject old = seenBefore.value(saved[i]);
        const QJsonObject now = after.entries[i];
        ASSERT_EQ(now[u"kind"].toString(), QStringLiteral("FLAC")) << file << now[u"error"].toString().toStdString();
        EXPECT_EQ(compact(now[u"comments"].toArray()), compact(expectedComments(old[u"comments"].toArray(), changes)))
            << file;
        // A file that had no comments gets the vendor "Orlenta"; otherwise the old vendor string
        // must survive.
        EXPECT_EQ(now[u"vendor"].toString(), old[u"hasTags"].toBool() ? old[u"vendor"].toString() : "Orlenta") << file;
        // Pictures and the sample count are compared only when mutagen recognised the original as
        // FLAC.
        if (old[u"kind"].toString() == u"FLAC") {
            EXPECT_EQ(compact(now[u"pictures"].toArray()), compact(old[u"pictures"].toArray())) << file;
            EXPECT_EQ(now[u"totalSamples"], old[u"totalSamples"]) << file;
        }

        const FlacWalk oldWalk = walkFlac(originals[i]);
        const FlacWalk newWalk = walkFlac(readFile(saved[i]));
        // The bytes before the first block, every block other than comments and padding, and the
        // audio must all be byte-identical.
        EXPECT_EQ(newWalk.prefix, oldWalk.prefix) << file;
        EXPECT_EQ(keptBlocks(newWalk), keptBlocks(oldWalk)) << file;
        EXPECT_EQ(newWalk.audio, oldWalk.audio) << file;
        // Files cut short in the corpus fail the decoder before as after.
        EXPECT_EQ(flacTestPasses(saved[i]), decodedBefore[i]) << file;
        decoded += decodedBefore[i];
    }
    // These lower bounds stop the test from passing when almost no file is saved or almost none
    // decodes.
    EXPECT_GE(saved.size(), 15);
    EXPECT_GE(decoded, 5);
}

// The automatic corrections reach FLAC comments: `autocorrect` lists the Vorbis changes and leaves
// the file alone; with --save mutagen reads the corrected values and everything else as before.
TEST(FlacInterop, AutocorrectSavesCorrectedVorbisComments)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("song.flac"));
    // Tries each corpus FLAC that decodes, giving it a lower-case title and artist through a save,
    // and stops at the first save that succeeds.
    for (const QString &path : TestSupport::corpusFiles()) {
        if (!path.endsWith(QStringLiteral(".flac")) || !flacTestPasses(path))
            continue;
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(path, copy));
        // A corpus copy may be read-only; owner read and write access lets the saves and the
        // autocorrect run write to it.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        TTagVorbis tag;
        tag.LoadFromFile(copy);
        tag.UpdateStringTag(QStringLiteral("TITLE"), QStringLiteral("café at night"));
        tag.UpdateStringTag(QStringLiteral("ARTIST"), QStringLiteral("сергей"));
        // LANGUAGE "eng" is lower-case as well, but autocorrect must not list it.
        tag.UpdateStringTag(QStringLiteral("LANGUAGE"), QStringLiteral("eng"));
        if (tag.SaveToFile(copy))
            break;
    }
    if (!QFile::exists(copy))
        GTEST_SKIP() << "the shared corpus is not there";
    const QString script = QStringLiteral(ORLENTA_VORBIS_TEST_DIR "/mutagen_vorbis.py");
    const MutagenOracle::Dump before = MutagenOracle::Run(script, {copy});
    if (!before.available)
        GTEST_SKIP() << "python3-mutagen is not installed: no comparison with mutagen";
    ASSERT_EQ(before.entries.size(), 1) << before.errors.toStdString();

    const QByteArray original = readFile(copy);
    // Without --save, autocorrect only lists each Vorbis change as NAME=old=>new and must leave
    // the file's bytes as they were.
    const TestSupport::CliRun listed
        = TestSupport::runCli({"autocorrect", dir.path(), "--only", "AutoUppercaseFirstChar"});
    EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
    for (const QString &line : {QStringLiteral("  Vorbis: TITLE=café at night=>Café at night\n"),
             QStringLiteral("  Vorbis: ARTIST=сергей=>Сергей\n"), QStringLiteral("1 of 1 files changed.")})
        EXPECT_TRUE(listed.out.contains(line)) << listed.out.toStdString();
    EXPECT_FALSE(listed.out.contains(QStringLiteral("LANGUAGE"))) << listed.out.toStdString();
    EXPECT_EQ(readFile(copy), original);

    const TestSupport::CliRun saved
        = TestSupport::runCli({"autocorrect", dir.path(), "--only", "AutoUppercaseFirstChar", "--save"});
    EXPECT_EQ(saved.status, 0) << saved.err.toStdString();
    const MutagenOracle::Dump after = MutagenOracle::Run(script, {copy});
    ASSERT_EQ(after.entries.size(), 1) << after.errors.toStdString();
    const QJsonObject old = before.entries.first();
    const QJsonObject now = after.entries.first();
    // After --save, mutagen must read exactly the old comments with these two corrected values.
    // Pictures, vendor and audio must not change, and the file must still decode.
    EXPECT_EQ(compact(now[u"comments"].toArray()),
        compact(expectedComments(old[u"comments"].toArray(),
            {{"TITLE", QStringLiteral("Café at night")}, {"ARTIST", QStringLiteral("Сергей")}})));
    EXPECT_EQ(compact(now[u"pictures"].toArray()), compact(old[u"pictures"].toArray()));
    EXPECT_EQ(now[u"vendor"], old[u"vendor"]);
    EXPECT_EQ(walkFlac(readFile(copy)).audio, walkFlac(original).audio);
    EXPECT_TRUE(flacTestPasses(copy));
}

} // namespace
