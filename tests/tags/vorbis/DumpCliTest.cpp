/*
 * Runs the command-line tool's dump command as a child process on small Ogg Vorbis, Ogg Opus and
 * WAVE files written into a temporary folder. It checks both the JSON output and the text output.
 * With --json, the dump helper parses each non-empty output line as one object, one per file in
 * argument order. Each object has vorbis, wave and stream sections, and only the section of the
 * file's own format reports exists as true.
 */
#include "VorbisBuilders.h"
#include "common/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace VorbisBuilders;

namespace {

// Builds a small RIFF WAVE file in memory: a 16-byte fmt body, two data bytes, and a LIST INFO
// chunk holding a title and a track number.
QByteArray waveFile()
{
    // A chunk is its four-character id, the body length through le32, the body, and one zero pad
    // byte when the length is odd. "Caf\xe9" is 4 bytes long and so gets no pad.
    auto chunk = [](const QByteArray &id, const QByteArray &body) {
        return id + le32(quint32(body.size())) + body + (body.size() % 2 ? QByteArray(1, '\0') : QByteArray());
    };
    const QByteArray format = QByteArray("\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00", 16);
    // The title is stored as single bytes, and the expectations below require its last byte to
    // come out of the dump as "é".
    const QByteArray info = chunk("LIST", "INFO" + chunk("INAM", "Caf\xe9") + chunk("itrk", "4"));
    return chunk("RIFF", "WAVE" + chunk("fmt ", format) + chunk("data", "ab") + info);
}

// The exit code (-1 until the process reports one), the parsed JSON objects, and the raw standard
// output and standard error as text.
struct Dumped
{
    int status = -1;
    QList<QJsonObject> objects;
    QString text;
    QString errors;
};

Dumped dump(const QStringList &arguments)
{
    QProcess process;
    process.start(TestSupport::cliPath(), QStringList {QStringLiteral("dump")} + arguments);
    // Waits at most 60 seconds. A timeout fails this check, but whatever output was read is still
    // returned and checked.
    EXPECT_TRUE(process.waitForFinished(60000));
    Dumped result {process.exitCode(), {}, QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError())};
    // JSON mode prints one object per line, so each line is parsed on its own. In text mode the
    // object list stays empty.
    if (arguments.contains(QStringLiteral("--json")))
        for (const QString &line : result.text.split(u'\n', Qt::SkipEmptyParts))
            result.objects.append(QJsonDocument::fromJson(line.toUtf8()).object());
    return result;
}

// Name/value entries in the dump are two-element JSON arrays.
QJsonArray pair(const QString &name, const QString &value)
{
    return QJsonArray {name, value};
}

TEST(DumpCliTest, VorbisAndWaveObjectsWithTheirStreamLines)
{
    QTemporaryDir dir;
    const QString ogg = dir.filePath(QStringLiteral("song.ogg"));
    const QString wav = dir.filePath(QStringLiteral("song.wav"));
    // The comments use mixed-case names and repeat ARTIST. The dump is expected to upper-case the
    // names and keep only the last ARTIST value, "B".
    TestSupport::writeFile(ogg,
        oggStream({{identificationPacket(2, 48000, 96000)},
            {commentPacket("vendor", {"title=Grüße", "TRACKNUMBER=2/9", "ARTIST=A", "ARTIST=B"}), setupPacket()}}));
    TestSupport::writeFile(wav, waveFile());

    const Dumped run = dump({QStringLiteral("--json"), ogg, wav});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    ASSERT_EQ(run.objects.size(), 2);

    const QJsonObject vorbis = run.objects[0][u"vorbis"].toObject();
    EXPECT_TRUE(vorbis[u"exists"].toBool());
    EXPECT_EQ(vorbis[u"fileFormat"].toString(), QStringLiteral("vffOgg"));
    EXPECT_EQ(vorbis[u"vendor"].toString(), QStringLiteral("vendor"));
    EXPECT_EQ(vorbis[u"stringTags"].toArray(),
        QJsonArray({pair("TITLE", "Grüße"), pair("TRACKNUMBER", "2/9"), pair("ARTIST", "B")}));
    EXPECT_EQ(vorbis[u"title"].toString(), QStringLiteral("Grüße"));
    // TRACKNUMBER "2/9" gives track 2; only the part before the slash is the track.
    EXPECT_EQ(vorbis[u"track"].toInt(), 2);
    EXPECT_FALSE(run.objects[0][u"wave"].toObject()[u"exists"].toBool());
    const QJsonArray oggStreamLines = run.objects[0][u"stream"].toArray();
    EXPECT_TRUE(oggStreamLines.contains(pair("Container", "Ogg container")));
    EXPECT_TRUE(oggStreamLines.contains(pair("Samplerate", "48000 Hz")));
    EXPECT_TRUE(oggStreamLines.contains(pair("Bitrate (nominal)", "96000")));

    const QJsonObject wave = run.objects[1][u"wave"].toObject();
    EXPECT_TRUE(wave[u"exists"].toBool());
    EXPECT_EQ(wave[u"entries"].toArray(), QJsonArray({pair("INAM", "Café"), pair("itrk", "4")}));
    EXPECT_EQ(wave[u"coding"].toString(), QStringLiteral("acPCM"));
    EXPECT_EQ(wave[u"channels"].toInt(), 1);
    EXPECT_EQ(wave[u"samplingRate"].toInt(), 8000);
    EXPECT_EQ(wave[u"bitsPerSample"].toInt(), 16);
    EXPECT_EQ(wave[u"title"].toString(), QStringLiteral("Café"));
    EXPECT_EQ(wave[u"track"].toInt(), 4);
    EXPECT_FALSE(run.objects[1][u"vorbis"].toObject()[u"exists"].toBool());
    EXPECT_TRUE(run.objects[1][u"stream"].toArray().contains(pair("Samplerate", "8000 Hz")));

    // Without --json, the same files give readable text sections with column-aligned names.
    const Dumped text = dump({ogg, wav});
    ASSERT_EQ(text.status, 0);
    EXPECT_TRUE(text.text.contains(QStringLiteral("[ Vorbis ]"))) << text.text.toStdString();
    EXPECT_TRUE(text.text.contains(QStringLiteral("TITLE        Grüße")));
    EXPECT_TRUE(text.text.contains(QStringLiteral("[ Wave ]")));
    EXPECT_TRUE(text.text.contains(QStringLiteral("Track number  4")));
}

TEST(DumpCliTest, OpusFilesAreShownWithTheirOwnFormat)
{
    QTemporaryDir dir;
    const QString opus = dir.filePath(QStringLiteral("song.opus"));
    TestSupport::writeFile(opus, oggStream({{opusHead(1, 0, 16000, 256)}, {opusTags({"TITLE=Opus"})}}));
    const Dumped run = dump({QStringLiteral("--json"), opus});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    ASSERT_EQ(run.objects.size(), 1);
    const QJsonObject vorbis = run.objects[0][u"vorbis"].toObject();
    // The Ogg pages hold Opus packets this time, so the format must read vffOpus, not vffOgg.
    EXPECT_EQ(vorbis[u"fileFormat"].toString(), QStringLiteral("vffOpus"));
    EXPECT_EQ(vorbis[u"title"].toString(), QStringLiteral("Opus"));
    const QJsonArray lines = run.objects[0][u"stream"].toArray();
    EXPECT_TRUE(lines.contains(pair("Container", "Ogg Opus"))) << QJsonDocument(lines).toJson().toStdString();
    EXPECT_TRUE(lines.contains(pair("Samplerate", "16000 Hz")));
    EXPECT_TRUE(lines.contains(pair("Output gain", "1.00 dB")));
}

} // namespace
