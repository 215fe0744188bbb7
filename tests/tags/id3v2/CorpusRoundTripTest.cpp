#include "MutagenOracle.h"
// Saves every corpus MP3 whose ID3v2 tag Orlenta reads, unchanged, in its own version and in the
// other one (an ID3v2.2 tag in ID3v2.3 and ID3v2.4), and asks mutagen to read every frame of the original and of the
// copy: the frames must be the same (after the date frames' move when the version changes), and everything after the
// old tag must be byte-identical.
#include "common/TestSupport.h"
#include "tags/id3v2/ID3v2Dates.h"
#include "tags/id3v2/TagID3v2.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

struct SavedCopy
{
    QString original;
    QString copy;
    int fromVersion = 0;
    int toVersion = 0;
    std::string name;
};

QString firstText(const QJsonObject &frame)
{
    return frame.value("text").toArray().at(0).toString();
}

// The frames of one identifier (mutagen's dump has one object per frame).
QJsonArray framesOf(const QJsonArray &frames, const QString &id)
{
    QJsonArray found;
    for (const QJsonValue &frame : frames)
        if (frame[QStringLiteral("id")].toString() == id)
            found.append(frame);
    return found;
}

void removeFrames(QJsonArray &frames, const QString &id)
{
    for (qsizetype i = frames.size() - 1; i >= 0; --i)
        if (frames[i][QStringLiteral("id")].toString() == id)
            frames.removeAt(i);
}

// Inserted after the last frame whose identifier sorts before it, as the dump groups them.
void addTextFrame(QJsonArray &frames, const QString &id, const QString &text)
{
    qsizetype at = 0;
    while (at < frames.size() && frames[at][QStringLiteral("id")].toString() <= id)
        ++at;
    frames.insert(at, QJsonObject {{"id", id}, {"text", QJsonArray {text}}});
}

// What a change of version does to the frames: ID3v2.4 keeps the date in "TDRC", ID3v2.3 in
// "TYER", "TDAT" and "TIME". A date that does not convert stays in the frames it was in; a time
// stamp that converts only in part stays beside the year taken from it.
QJsonArray afterVersionChange(QJsonArray frames, int toVersion)
{
    const QJsonArray recorded = framesOf(frames, QStringLiteral("TDRC"));
    if (toVersion == 4) {
        const QJsonArray year = framesOf(frames, QStringLiteral("TYER"));
        if (!recorded.isEmpty() || year.isEmpty())
            return frames;
        const QJsonArray date = framesOf(frames, QStringLiteral("TDAT"));
        const QJsonArray time = framesOf(frames, QStringLiteral("TIME"));
        const auto converted
            = ID3v2DateToV24({firstText(year[0].toObject()), date.isEmpty() ? QString() : firstText(date[0].toObject()),
                time.isEmpty() ? QString() : firstText(time[0].toObject())});
        if (!converted)
            return frames;
        removeFrames(frames, QStringLiteral("TYER"));
        if (converted->usesDate)
            removeFrames(frames, QStringLiteral("TDAT"));
        if (converted->usesTime)
            removeFrames(frames, QStringLiteral("TIME"));
        addTextFrame(frames, QStringLiteral("TDRC"), converted->timestamp);
        return frames;
    }
    if (recorded.isEmpty())
        return frames;
    const auto converted = ID3v2DateToV23(firstText(recorded[0].toObject()));
    if (!converted)
        return frames;
    if (converted->whole)
        removeFrames(frames, QStringLiteral("TDRC"));
    const std::pair<const char *, QString> parts[]
        = {{"TYER", converted->date.year}, {"TDAT", converted->date.date}, {"TIME", converted->date.time}};
    for (const auto &[id, text] : parts)
        if (!text.isEmpty() && framesOf(frames, QLatin1StringView(id)).isEmpty())
            addTextFrame(frames, QLatin1StringView(id), text);
    return frames;
}

// mutagen keeps the image format of an ID3v2.2 picture ("JPG") where a save writes its MIME type.
QJsonArray withMimeTypes(QJsonArray frames)
{
    for (qsizetype i = 0; i < frames.size(); ++i) {
        QJsonObject frame = frames[i].toObject();
        if (frame.value("id").toString() != u"APIC")
            continue;
        const QString format = frame.value("mime").toString();
        frame["mime"] = format == u"JPG" ? QStringLiteral("image/jpeg")
            : format == u"PNG"           ? QStringLiteral("image/png")
                                         : QStringLiteral("image/") + format.toLower();
        frames[i] = frame;
    }
    return frames;
}

std::string show(const QJsonArray &frames)
{
    QString text;
    for (const QJsonValue &frame : frames)
        text += QString::fromUtf8(QJsonDocument(frame.toObject()).toJson(QJsonDocument::Compact)) + u'\n';
    return text.toStdString();
}

TEST(CorpusRoundTrip, MutagenReadsEveryFrameTheSameAfterASave)
{
    if (!TestSupport::corpusDir())
        GTEST_SKIP() << "the shared corpus is not there";
    QTemporaryDir dir;
    std::vector<SavedCopy> saved;
    QStringList toRead;
    for (const QString &path : TestSupport::corpusFiles()) {
        if (!path.endsWith(".mp3", Qt::CaseInsensitive))
            continue;
        TTagID3v2 original;
        if (!original.LoadFromFile(path))
            continue;
        const QByteArray bytes = TestSupport::readFile(path);
        const qint64 oldExtent = 10 + qint64(original.TagSize()) + (original.HeaderFooter() ? 10 : 0);
        toRead.append(path);
        // An ID3v2.2 tag is saved in both of the versions that are written.
        const TTagID3v2Version read = original.ID3v2Version();
        for (TTagID3v2Version version : {read == id3v22 ? id3v24 : read, read == id3v23 ? id3v24 : id3v23}) {
            SavedCopy entry {path, dir.filePath(QStringLiteral("%1.mp3").arg(saved.size())), original.MajorVersion(),
                version == id3v23 ? 3 : 4, {}};
            entry.name = QStringLiteral("%1 (ID3v2.%2) saved as ID3v2.%3")
                             .arg(QFileInfo(path).fileName())
                             .arg(entry.fromVersion)
                             .arg(entry.toVersion)
                             .toStdString();
            TestSupport::writeFile(entry.copy, bytes);
            TTagID3v2 tag;
            ASSERT_TRUE(tag.LoadFromFile(entry.copy));
            tag.AutoChangeTagToPreferredVersion(version);
            tag.SetChanged(true);
            ASSERT_TRUE(tag.SaveToFile(entry.copy)) << entry.name << ": " << tag.LastError().toStdString();
            TTagID3v2 back;
            ASSERT_TRUE(back.LoadFromFile(entry.copy)) << entry.name;
            EXPECT_EQ(back.MajorVersion(), entry.toVersion) << entry.name;
            const QByteArray now = TestSupport::readFile(entry.copy);
            EXPECT_TRUE(now.mid(10 + back.TagSize()) == bytes.mid(oldExtent)) << entry.name << ": bytes after the tag";
            toRead.append(entry.copy);
            saved.push_back(entry);
        }
    }
    EXPECT_GT(saved.size(), 20u);

    const MutagenOracle::Dump dump = MutagenOracle::Run(toRead);
    if (!dump.available)
        GTEST_SKIP() << "python3-mutagen is not installed: the saved copies were not checked with mutagen";
    ASSERT_EQ(dump.status, 0) << dump.errors.toStdString();
    QHash<QString, QJsonObject> tags;
    for (const QJsonObject &entry : dump.entries)
        tags.insert(entry.value("file").toString(), entry.value("id3").toObject());

    int compared = 0;
    QStringList unread;
    for (const SavedCopy &entry : saved) {
        const QJsonObject before = tags.value(entry.original);
        const QJsonObject after = tags.value(entry.copy);
        ASSERT_FALSE(after.isEmpty()) << entry.name << ": mutagen cannot read the saved tag";
        if (before.isEmpty()) {
            unread.append(QString::fromStdString(entry.name)); // nothing to compare with
            continue;
        }
        ++compared;
        EXPECT_EQ(after.value("version").toArray().at(1).toInt(), entry.toVersion) << entry.name;
        QJsonArray expected = before.value("frames").toArray();
        if (entry.fromVersion == 2)
            expected = withMimeTypes(expected);
        if (entry.toVersion != entry.fromVersion)
            expected = afterVersionChange(expected, entry.toVersion);
        const QJsonArray actual = after.value("frames").toArray();
        EXPECT_TRUE(actual == expected) << entry.name << "\nmutagen read before the save:\n"
                                        << show(expected) << "and after it:\n"
                                        << show(actual);
    }
    std::printf("compared %d saved copies with their originals; mutagen reads no tag in: %s\n", compared,
        qPrintable(unread.join(QStringLiteral(", "))));
    EXPECT_GT(compared, 20);
}

} // namespace
