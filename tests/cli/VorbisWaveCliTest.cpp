// `set --tag vorbis` and `set --tag wave` on copies of corpus files, read back by readers of their
// own (mutagen for FLAC, riff_info_dump.py for WAV), and the pictures `dump --json` shows of Vorbis
// files against mutagen's.
#include "common/TestSupport.h"
#include "tags/id3v2/MutagenOracle.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::CliRun;
using TestSupport::readFile;
using TestSupport::runCli;

namespace {

class SetNamedTagsTest : public ::testing::Test
{
protected:
    // A writable copy of the corpus file `relative`; empty (the test skips) without a corpus.
    QString copyOf(const QString &relative)
    {
        const auto corpus = TestSupport::corpusDir();
        if (!corpus)
            return {};
        // The copy keeps only the last path component, so "taglib/silence-44-s.flac" becomes
        // "silence-44-s.flac" in m_dir. Two corpus files with the same base name would land on the
        // same copy.
        const QString copy = m_dir.filePath(relative.section(u'/', -1));
        EXPECT_TRUE(QFile::copy(*corpus + u'/' + relative, copy));
        // Owner read and write permission is set so that the CLI can rewrite the copy in place,
        // whatever permissions the corpus file had.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }

    // Each test gets its own folder, and the folder is removed with every copy in it when the
    // fixture is destroyed.
    QTemporaryDir m_dir;
};

// Both readers give each comment or INFO entry as a two-element [name, value] array. Building
// expectations the same way lets them be checked with QJsonArray::contains and array equality.
QJsonArray pair(const QString &name, const QString &value)
{
    return QJsonArray {name, value};
}

QJsonObject mutagenReads(const QString &path)
{
    const MutagenOracle::Dump dump
        = MutagenOracle::Run(QStringLiteral(ORLENTA_SOURCE_DIR "/tests/tags/vorbis/mutagen_vorbis.py"), {path});
    // An empty object means mutagen could not run or did not report exactly one entry for the one
    // file. Callers take that as a reason to skip.
    if (!dump.available || dump.entries.size() != 1)
        return {};
    return dump.entries[0];
}

QJsonObject riffReads(const QString &path)
{
    // Runs the second RIFF reader and parses its whole trimmed standard output as one JSON object.
    // Output that is not a JSON object gives an empty object, so the field checks that follow fail
    // rather than skip.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(ORLENTA_SOURCE_DIR "/tests/tags/wav/riff_info_dump.py"), path});
    EXPECT_TRUE(python.waitForFinished(60000));
    return QJsonDocument::fromJson(python.readAllStandardOutput().trimmed()).object();
}

TEST_F(SetNamedTagsTest, VorbisCommentsSetAndRemovedAsMutagenReadsThem)
{
    const QString flac = copyOf(QStringLiteral("taglib/silence-44-s.flac"));
    if (flac.isEmpty())
        GTEST_SKIP() << "the shared corpus is not there";
    // The comments are read before the change, because the expected result is derived from them.
    const QJsonObject before = mutagenReads(flac);
    if (before.isEmpty())
        GTEST_SKIP() << "python3-mutagen is not installed: no comparison with mutagen";
    const QJsonArray comments = before[u"comments"].toArray();
    const QString removed = QStringLiteral("genre");
    // The expectations below rely on the corpus file carrying genre "Silence", which the empty
    // "GENRE=" assignment must remove.
    ASSERT_TRUE(comments.contains(pair(removed, "Silence"))) << "the corpus file changed";

    // Cyrillic, CJK, an emoji and two trailing spaces check that the value is stored as UTF-8 and
    // is not trimmed.
    const QString title = QStringLiteral("Сергей 交響曲 🎻 and spaces  ");
    // One run sets a title, a lowercase field name, a name with a space and braces, and "GENRE=".
    // The empty value in "GENRE=" removes every genre comment.
    const CliRun run = runCli({"set", "--tag", "vorbis", flac, "TITLE=" + title, "replaygain_track_gain=-6.5 dB",
        "Orlenta Mood{}=calm", "GENRE="});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    const QJsonObject after = mutagenReads(flac);
    QJsonArray expected;
    bool titleSeen = false;
    // Expected order: comments named genre in any case are dropped. The first TITLE comment keeps
    // its place and its own spelling of the name but takes the new value. Any later TITLE
    // duplicates vanish, and every other comment stays where it was.
    for (const QJsonValue &comment : comments) {
        const QString name = comment[0].toString();
        if (name.compare(removed, Qt::CaseInsensitive) == 0)
            continue;
        if (name.compare(u"TITLE", Qt::CaseInsensitive) == 0) {
            if (!titleSeen)
                expected.append(pair(name, title));
            titleSeen = true;
            continue;
        }
        expected.append(comment);
    }
    // With no earlier title, TITLE is appended. The new fields follow under upper-cased names,
    // e.g. "replaygain_track_gain" is read back as "REPLAYGAIN_TRACK_GAIN".
    if (!titleSeen)
        expected.append(pair("TITLE", title));
    expected.append(pair("REPLAYGAIN_TRACK_GAIN", "-6.5 dB"));
    expected.append(pair("ORLENTA MOOD{}", "calm"));
    EXPECT_EQ(after[u"comments"].toArray(), expected)
        << QJsonDocument(after[u"comments"].toArray()).toJson().toStdString();
    // Writing comments must leave the picture list exactly as mutagen saw it before.
    EXPECT_EQ(after[u"pictures"], before[u"pictures"]);
}

TEST_F(SetNamedTagsTest, InvalidNamesChangeNoFile)
{
    const QString flac = copyOf(QStringLiteral("taglib/silence-44-s.flac"));
    const QString wav = copyOf(QStringLiteral("taglib/uint8we.wav"));
    // Only the FLAC copy is checked, since both copies come from the same corpus.
    if (flac.isEmpty())
        GTEST_SKIP() << "the shared corpus is not there";
    const QByteArray flacBytes = readFile(flac);
    const QByteArray wavBytes = readFile(wav);
    // The rejected names contain '~', a non-ASCII letter or a tab for Vorbis. For WAV INFO they
    // are a five-character identifier or one with a non-ASCII letter. Each case carries the
    // message expected on standard error.
    const struct
    {
        const char *kind;
        QString file;
        QString assignment;
        const char *message;
    } cases[] = {
        {"vorbis", flac, QStringLiteral("TILDE~NAME=x"), "not a valid Vorbis field name"},
        {"vorbis", flac, QStringLiteral("NAMÉ=x"), "not a valid Vorbis field name"},
        {"vorbis", flac, QStringLiteral("TAB\tNAME=x"), "not a valid Vorbis field name"},
        {"wave", wav, QStringLiteral("INAME=x"), "not a WAV INFO identifier"},
        {"wave", wav, QStringLiteral("IN\u00c9=x"), "not a WAV INFO identifier"},
    };
    for (const auto &c : cases) {
        // A valid assignment first: it must not be written either.
        const QString good
            = QString::fromLatin1(c.kind) == u"vorbis" ? QStringLiteral("TITLE=t") : QStringLiteral("INAM=t");
        const CliRun run = runCli({"set", "--tag", c.kind, c.file, good, c.assignment});
        // Status 2 marks a rejected argument. The valid assignment comes first, so this shows
        // every assignment is checked before anything is written.
        EXPECT_EQ(run.status, 2) << c.assignment.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // Byte-for-byte checks, made once after all five rejected runs.
    EXPECT_EQ(readFile(flac), flacBytes);
    EXPECT_EQ(readFile(wav), wavBytes);
}

TEST_F(SetNamedTagsTest, WaveEntriesSetAndRemovedAsAnotherRiffReaderSeesThem)
{
    const QString wav = copyOf(QStringLiteral("taglib/uint8we.wav"));
    if (wav.isEmpty())
        GTEST_SKIP() << "the shared corpus is not there";
    // Three INFO entries are set in one run, one of them with a non-ASCII value.
    CliRun run = runCli({"set", "--tag", "wave", wav, "INAM=Café", "IART=Band", "ICMT=to go"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject set = riffReads(wav);
    // riff_size_ok is the other reader's verdict on the RIFF size field after the file grew.
    EXPECT_TRUE(set[u"riff_size_ok"].toBool());
    const QJsonArray info = set[u"info"].toArray();
    EXPECT_TRUE(info.contains(pair("INAM", "Café"))) << QJsonDocument(info).toJson().toStdString();
    EXPECT_TRUE(info.contains(pair("IART", "Band")));
    EXPECT_TRUE(info.contains(pair("ICMT", "to go")));

    // An empty value removes the entry. The rest must stay in the order read after the first run.
    run = runCli({"set", "--tag", "wave", wav, "ICMT="});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QJsonArray expected;
    for (const QJsonValue &entry : info)
        if (entry[0].toString() != u"ICMT")
            expected.append(entry);
    const QJsonObject removed = riffReads(wav);
    EXPECT_EQ(removed[u"info"].toArray(), expected);
    EXPECT_TRUE(removed[u"riff_size_ok"].toBool());
}

TEST_F(SetNamedTagsTest, AFileWithoutSuchATagFailsNamedWithStatusOne)
{
    // 2000 bytes of 0x55 carry neither kind of tag. Both kinds must fail with status 1, name the
    // file in the error and leave its bytes unchanged.
    const QString mp3 = m_dir.filePath(QStringLiteral("plain.mp3"));
    TestSupport::writeFile(mp3, QByteArray(2000, '\x55'));
    for (const char *kind : {"vorbis", "wave"}) {
        const CliRun run
            = runCli({"set", "--tag", kind, mp3, QString::fromLatin1(kind) == u"vorbis" ? "TITLE=x" : "INAM=x"});
        EXPECT_EQ(run.status, 1) << kind;
        EXPECT_TRUE(run.err.contains(mp3)) << run.err.toStdString();
    }
    EXPECT_EQ(readFile(mp3), QByteArray(2000, '\x55'));
}

// PICTURE blocks of FLAC files and METADATA_BLOCK_PICTURE comments of Ogg files, as mutagen decodes them.
TEST(VorbisPicturesDumpTest, PicturesMatchMutagen)
{
    const auto corpus = TestSupport::corpusDir();
    if (!corpus)
        GTEST_SKIP() << "the shared corpus is not there";
    QStringList files;
    // Six files mix FLAC PICTURE blocks with Ogg picture comments. mutagen reads them all in one
    // run and must return one entry per file, in order.
    for (const char *file : {"taglib/silence-44-s.flac", "music-metadata/flac.flac", "tinytag/ogg_with_image.ogg",
             "music-metadata/ogg-multipagemetadata-bug.ogg", "taglib/lowercase-fields.ogg", "tinytag/flac1sMono.flac"})
        files << *corpus + u'/' + QString::fromLatin1(file);
    const MutagenOracle::Dump oracle
        = MutagenOracle::Run(QStringLiteral(ORLENTA_SOURCE_DIR "/tests/tags/vorbis/mutagen_vorbis.py"), files);
    if (!oracle.available)
        GTEST_SKIP() << "python3-mutagen is not installed: no comparison with mutagen";
    ASSERT_EQ(oracle.entries.size(), files.size()) << oracle.errors.toStdString();
    const CliRun run = runCli(QStringList {"dump", "--json"} + files);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // `dump --json` prints one JSON line per file in argument order, so line i is compared with
    // oracle entry i.
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), files.size());

    int shown = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        QJsonArray expected;
        // Block pictures come first, then pictures decoded from comments. mutagen's "desc" is
        // renamed "description" to match the CLI, and size plus SHA-256 compare the image data
        // itself.
        for (const char *key : {"pictures", "commentPictures"})
            for (const QJsonValue &picture : oracle.entries[i][QLatin1StringView(key)].toArray())
                expected.append(QJsonObject {{"mime", picture[u"mime"]}, {"type", picture[u"type"]},
                    {"description", picture[u"desc"]}, {"size", picture[u"size"]}, {"sha256", picture[u"sha256"]}});
        const QJsonArray pictures
            = QJsonDocument::fromJson(lines[i].toUtf8()).object()[u"vorbis"].toObject()[u"pictures"].toArray();
        EXPECT_EQ(pictures, expected) << QJsonDocument(pictures).toJson().toStdString();
        shown += int(pictures.size());
    }
    // The total over all six files keeps the test from passing when both sides show no pictures at
    // all.
    EXPECT_EQ(shown, 5);
}

} // namespace
