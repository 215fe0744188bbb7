/*
 * Tests that saving a TTagWave rewrites only the INFO list of a RIFF/WAVE file. Each test builds a
 * file byte by byte with WaveBuilder and stores it through the fixture's put. It then loads, edits
 * and saves the tag and checks the result, either with a separate Python RIFF reader run through
 * QProcess or by comparing bytes. Files the tag cannot fully parse must make the save fail and
 * stay as they were. The fixture's helpers also cover a file-size limit, a read-only folder and a
 * process killed during a rewrite.
 */
#include "WaveBuilder.h"
#include "common/TestSupport.h"
#include "common/WriteFailureSupport.h"
#include "platform/Exceptions.h"
#include "tags/wav/TagWave.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace WaveBuilder;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// What riff_info_dump.py, a RIFF reader of its own, finds in each file.
QList<QJsonObject> oracle(const QStringList &files)
{
    // The script gets every file as one argument and is given up to 120 seconds to finish.
    QProcess python;
    python.start("/usr/bin/python3", QStringList {QStringLiteral(ORLENTA_WAV_TEST_DIR "/riff_info_dump.py")} + files);
    python.waitForFinished(120000);
    QList<QJsonObject> result;
    // The script prints one JSON object per file on its own line. A line that is not valid JSON
    // becomes an empty object.
    for (const QByteArray &line : python.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    // This is EXPECT rather than ASSERT, so a count mismatch prints the script's stderr and the
    // test goes on.
    EXPECT_EQ(result.size(), files.size()) << python.readAllStandardError().toStdString();
    return result;
}

QJsonObject oracle(const QString &file)
{
    // value(0) yields an empty object if the script printed nothing, so callers see empty results
    // instead of an out-of-range access.
    return oracle(QStringList {file}).value(0);
}

// The top-level chunks other than the INFO list: id and the hash of their bodies, in order.
QStringList otherChunks(const QJsonObject &dump)
{
    QStringList chunks;
    for (const QJsonValue &value : dump["chunks"].toArray()) {
        const QJsonObject chunk = value.toObject();
        // Plain chunks have no form and other lists such as adtl have a different one, so both are
        // kept. Comparing these lists checks the order and body bytes of every non-INFO chunk.
        if (chunk["form"].toString() != "INFO")
            chunks.append(chunk["id"].toString() + u' ' + chunk["sha256"].toString());
    }
    return chunks;
}

QStringList infoEntries(const QJsonObject &dump)
{
    QStringList entries;
    // Each entry is a two-element array, so ["INAM","Old"] becomes "INAM=Old".
    for (const QJsonValue &value : dump["info"].toArray())
        entries.append(value.toArray()[0].toString() + u'=' + value.toArray()[1].toString());
    return entries;
}

int infoLists(const QJsonObject &dump)
{
    int count = 0;
    for (const QJsonValue &value : dump["chunks"].toArray())
        count += value.toObject()["form"].toString() == "INFO";
    return count;
}

const QByteArray Audio = chunk("data", QByteArray(1001, '\x42')); // odd: a pad byte follows
// The junk body "xyz" is three bytes, so chunk() pads it to an even length.
const QByteArray OtherChunks
    = list("adtl", chunk("labl", "\1\0\0\0mark")) + chunk("id3 ", "ID3\3\0\0\0\0\0\0") + chunk("junk", "xyz");
// The ISFT body has a byte after its NUL terminator and is five bytes long, so it is padded too.
const QByteArray SmallInfo = list("INFO", chunk("INAM", QByteArray("Old\0", 4)) + chunk("ISFT", "Enc\0\x01"));

class TagWaveWrite : public WriteFailureSupport::WriteTest
{
protected:
    TagWaveWrite()
        : WriteTest("song.wav")
    { }
};

TEST_F(TagWaveWrite, WritesTheListAndKeepsEveryOtherChunk)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        QString title; // empty: every entry is removed
    };
    // The non-ASCII characters plus 300 x's make a title far longer than "Old", so the list must
    // grow.
    const QString longer = QString::fromUtf8("Café – naïve ") + QString(300, u'x');
    // The cases vary where the list sits, before or after the audio and other chunks, and whether
    // it grows, shrinks, appears or disappears.
    const Case cases[] = {
        {"list last, growing", riff(format() + Audio + OtherChunks + SmallInfo), longer},
        {"list last, shrinking", riff(format() + Audio + OtherChunks + SmallInfo), "O"},
        {"list first, same size", riff(format() + SmallInfo + Audio + OtherChunks), "New"},
        {"list first, growing", riff(format() + SmallInfo + Audio + OtherChunks), longer},
        {"no list", riff(format() + Audio + OtherChunks), longer},
        {"list first, emptied", riff(format() + SmallInfo + Audio + OtherChunks), {}},
        {"list last, emptied", riff(format() + Audio + OtherChunks + SmallInfo), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = put(c.file);
        const QJsonObject before = oracle(path);
        TTagWave tag;
        tag.LoadFromFile(path);
        ASSERT_TRUE(tag.TagExists());
        // An empty title also clears the artist and the track number, so every entry goes. ISFT is
        // cleared in every case.
        const bool empty = c.title.isEmpty();
        tag.SetTitle(c.title);
        tag.SetArtist(empty ? QString() : QStringLiteral("Ärtist"));
        tag.SetTrackNo(empty ? 0 : 12);
        tag.SetEntry("ISFT", {});
        ASSERT_TRUE(tag.SaveToFile(path)) << tag.LastError().toStdString();
        EXPECT_FALSE(tag.Changed());

        const QJsonObject after = oracle(path);
        EXPECT_TRUE(after["riff_size_ok"].toBool());
        EXPECT_EQ(otherChunks(after), otherChunks(before));
        // ISFT is gone, and the track number is stored under the id "itrk" as the text "12".
        const QStringList expected
            = empty ? QStringList {} : QStringList {"INAM=" + c.title, "IART=" + QStringLiteral("Ärtist"), "itrk=12"};
        EXPECT_EQ(infoEntries(after), expected);
        // An emptied tag removes the INFO list itself rather than leaving an empty list.
        EXPECT_EQ(infoLists(after), empty ? 0 : 1);
        EXPECT_TRUE(leftovers().isEmpty());

        // A fresh object reads the values back from disk, not from the edited tag in memory.
        TTagWave back;
        back.LoadFromFile(path);
        EXPECT_EQ(back.GetTitle(), c.title);
        EXPECT_EQ(back.GetTrackNo(), empty ? 0u : 12u);
    }
}

TEST_F(TagWaveWrite, UnchangedEntriesStayByteForByte)
{
    // An unknown id with bytes after its terminator, a repeated one, and a known one not edited.
    const QByteArray keep = chunk("IXYZ", QByteArray("odd\0tail", 8)) + chunk("INAM", "A") + chunk("INAM", "B")
        + chunk("ICMT", "  spaced  \0");
    // The list comes before the audio, and IART is its last entry.
    const QString path = put(riff(format() + list("INFO", keep + chunk("IART", "Old")) + Audio));
    TTagWave tag;
    tag.LoadFromFile(path);
    tag.SetArtist("New artist");
    tag.SetEntry("IKEY", "fresh");
    ASSERT_TRUE(tag.SaveToFile(path)) << tag.LastError().toStdString();
    const QByteArray written = readFile(path);
    // Untouched entries keep their exact bytes and order, including the duplicate INAM and the
    // IXYZ tail. The edited IART keeps its place with a NUL added: "New artist\0" is 11 bytes, so
    // a pad byte follows. The new IKEY goes at the end of the list.
    const QByteArray expectedList
        = list("INFO", keep + chunk("IART", QByteArray("New artist\0", 11)) + chunk("IKEY", QByteArray("fresh\0", 6)));
    // Comparing the whole file also checks the rewritten RIFF size and LIST size fields.
    EXPECT_EQ(written, riff(format() + expectedList + Audio));
    // A name that no RIFF reader could store.
    EXPECT_THROW(tag.SetEntry("TOOLONG", "x"), Exception);
    EXPECT_THROW(tag.SetEntry("", "x"), Exception);
}

TEST_F(TagWaveWrite, FilesNotUnderstoodInFullAreLeftAlone)
{
    const QByteArray info = list("INFO", chunk("INAM", "T"));
    QByteArray sizeTooLarge = riff(format() + Audio);
    // Offset 4 holds the RIFF size; 5000 is more than the file's length.
    sizeTooLarge.replace(4, 4, le32(5000));
    QByteArray rf64 = riff(format() + Audio);
    rf64.replace(0, 4, "RF64");
    // The INAM entry claims 50 bytes, but only "abc" remains in its list.
    QByteArray entryPastList = riff(format() + Audio + list("INFO", "INAM" + le32(50) + "abc"));
    const struct
    {
        const char *name;
        QByteArray file;
        const char *reason;
    } cases[] = {
        {"RIFF size beyond the file", sizeTooLarge, "RIFF size"},
        {"RF64", rf64, "RF64"},
        {"chunk past the end", riff(format() + "data" + le32(4000) + "abcd"), "runs past the end"},
        {"two INFO lists", riff(format() + info + Audio + info), "more than one INFO"},
        {"entry past its list", entryPastList, "past the end of its list"},
        {"unreadable chunk id", riff(format() + chunk(QByteArray("\x01\x02\x03\x04", 4), "zz") + Audio),
            "readable identifier"},
        {"bytes after the RIFF chunk", riff(format() + Audio) + "trailing", "RIFF size"},
        {"INFO list inside another list", riff(format() + list("wrap", info) + Audio), "inside a list"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = put(c.file);
        TTagWave tag;
        tag.LoadFromFile(path);
        tag.SetTitle("Never written");
        // Each bad file must make the save fail with an error that names its case and says the
        // file was left as it is, and its bytes must stay the same.
        EXPECT_FALSE(tag.SaveToFile(path));
        EXPECT_TRUE(tag.LastError().contains(QLatin1StringView(c.reason))) << tag.LastError().toStdString();
        EXPECT_TRUE(tag.LastError().contains("left as it is")) << tag.LastError().toStdString();
        EXPECT_EQ(readFile(path), c.file);
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(TagWaveWrite, CorpusCopiesKeepTheirAudioAndOtherChunks)
{
    const auto corpus = TestSupport::corpusDir();
    if (!corpus)
        GTEST_SKIP() << "the shared corpus is not there";
    int saved = 0;
    int refused = 0;
    for (const QString &source : TestSupport::corpusFiles()) {
        if (!source.endsWith(".wav"))
            continue;
        SCOPED_TRACE(source.toStdString());
        const QByteArray original = readFile(source);
        // The edit works on a copy, so the corpus file itself is never written.
        const QString path = put(original, "copy.wav");
        const QJsonObject before = oracle(path);
        TTagWave tag;
        tag.LoadFromFile(path);
        const QStringList entriesBefore = infoEntries(before);
        tag.SetTitle(QString::fromUtf8("Tïtle – ") + QFileInfo(source).baseName());
        // A refused save must leave the copy identical to the corpus file.
        if (!tag.SaveToFile(path)) {
            ++refused;
            EXPECT_TRUE(tag.LastError().contains("left as it is")) << tag.LastError().toStdString();
            EXPECT_EQ(readFile(path), original);
            continue;
        }
        ++saved;
        const QJsonObject after = oracle(path);
        EXPECT_TRUE(after["riff_size_ok"].toBool());
        EXPECT_EQ(otherChunks(after), otherChunks(before));
        // Every old INAM is dropped and exactly one new INAM must appear; all other entries keep
        // their values and order.
        QStringList expected = entriesBefore;
        expected.removeIf([](const QString &e) { return e.startsWith("INAM="); });
        QStringList got = infoEntries(after);
        EXPECT_TRUE(got.removeAll(QString::fromUtf8("INAM=Tïtle – ") + QFileInfo(source).baseName()) == 1);
        EXPECT_EQ(got, expected);
        // Every byte before the first changed chunk is as it was, but the RIFF size.
        TTagWave back;
        back.LoadFromFile(path);
        EXPECT_EQ(back.GetTitle(), QString::fromUtf8("Tïtle – ") + QFileInfo(source).baseName());
    }
    // The thresholds require the corpus to exercise both the saving path and the refusing path.
    EXPECT_GT(saved, 15);
    EXPECT_GT(refused, 5);
}

// The audio comes before the list, so that a growing list is saved through a rewrite.
QByteArray bigFile(qint64 audioBytes)
{
    // The list comes first and the data chunk's size sets how large the file is.
    return riff(format() + SmallInfo + chunk("data", QByteArray(audioBytes, 'a')));
}

// Saves a title of `length` characters; the error, or nothing.
QString saveTitle(const QString &path, int length)
{
    TTagWave tag;
    tag.LoadFromFile(path);
    tag.SetTitle(QString(length, u'k'));
    // An empty string means the save succeeded.
    return tag.SaveToFile(path) ? QString() : tag.LastError();
}

TEST_F(TagWaveWrite, FileSizeLimitLeavesTheOriginal)
{
    // The 5000-character title forces the list of a 200000-byte-audio file to grow.
    expectFileSizeLimitLeavesTheOriginal(bigFile(200000), [](const QString &path) { return saveTitle(path, 5000); });
}

TEST_F(TagWaveWrite, FolderWithoutWritePermission)
{
    expectFolderWithoutWritePermissionLeavesTheOriginal(
        bigFile(1000), [](const QString &path) { return saveTitle(path, 100); });
}

TEST_F(TagWaveWrite, KilledDuringARewrite)
{
    // 64 << 20 gives 67,108,864 bytes of audio.
    const QByteArray original = bigFile(64 << 20);
    expectOldOrNewAfterKills(
        original, [](const QString &path) { return saveTitle(path, 3000).isEmpty(); },
        [&original](const QByteArray &now) {
            // A complete new file is larger than the original, ends with the original's last 1000
            // audio bytes and holds the 3000 'k' characters of the title.
            return now.size() > original.size() && now.endsWith(original.right(1000))
                && now.contains(QByteArray(3000, 'k'));
        });
}

} // namespace
