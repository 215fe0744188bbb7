/*
 * Builds ID3v2 tags of unusual structure, loads each one into TTagID3v2, applies one edit, saves
 * it, and checks the result against mutagen's reading of the untouched original. Each case is
 * written twice: once as a plain original, and once as a copy in its own numbered directory, which
 * is the one edited and saved. The per-case directory lets each copy keep the file name its case
 * asks for. All originals go to mutagen in one run, and all saved copies in a second run. The
 * expected reading is the original's, passed through withText for the edited frame, and both
 * readings go through sorted before they are compared.
 */
#include "MutagenOracle.h"
// Tags of unusual structure (a stray extended-header flag, compressed and unsynchronised frames, a
// file name at the length limit), edited and saved: mutagen reads each saved file as it read the
// original, with exactly the edit.
#include "ID3v2Builder.h"

#include "common/TestSupport.h"
#include "tags/id3v2/TagID3v2.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace ID3v2Builder;

namespace {

QByteArray text(const QByteArray &latin)
{
    // Text frame body: encoding byte 0 (ISO-8859-1 in ID3v2), then the text with no terminator.
    return QByteArray(1, '\0') + latin;
}

QByteArray picture(const QByteArray &image)
{
    // APIC body of 13 fixed bytes: encoding 0, "image/png" with its zero byte, picture type 3, and
    // an empty description ended by its zero byte. The image follows.
    return QByteArray("\x00image/png\x00\x03\x00", 13) + image;
}

// mutagen's reading with the order of frames left out (a save writes them grouped by kind).
QJsonObject sorted(QJsonObject id3)
{
    for (const char *list : {"text", "apic"}) {
        QList<QByteArray> entries;
        // Each value is wrapped in a one-element array because QJsonDocument serialises only
        // arrays and objects. Its compact text gives std::sort a byte order for strings and arrays
        // alike.
        for (const QJsonValue &value : id3.value(QLatin1StringView(list)).toArray())
            entries.append(QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact));
        std::sort(entries.begin(), entries.end());
        QJsonArray out;
        for (const QByteArray &entry : entries)
            out.append(QJsonDocument::fromJson(entry).array().at(0));
        // A missing key reads as an empty array and is inserted as one, so both sides of the
        // comparison carry the same keys. "frames" is not sorted here; withText keeps it in
        // identifier order instead.
        id3.insert(QLatin1StringView(list), out);
    }
    return id3;
}

// The reading with one text frame set to `value`.
QJsonObject withText(QJsonObject id3, const QString &id, const QString &value)
{
    // Drops every text entry with this identifier before appending the new pair, so a tag that had
    // two such frames expects exactly one.
    QJsonArray text;
    for (const QJsonValue &entry : id3.value("text").toArray())
        if (entry.toArray().at(0).toString() != id)
            text.append(entry);
    text.append(QJsonArray {id, value});
    id3.insert(QStringLiteral("text"), text);
    // The full frame listing is ordered by identifier (stable within one identifier).
    QJsonArray frames;
    const QJsonObject edited {{QStringLiteral("id"), id}, {QStringLiteral("text"), QJsonArray {value}}};
    bool placed = false;
    for (const QJsonValue &entry : id3.value("frames").toArray()) {
        const QString entryId = entry.toObject().value("id").toString();
        if (entryId == id)
            continue;
        // Frames are placed by QString order. For example, with TALB, TIT2, TPE1 and id TIT2, the
        // old TIT2 is skipped and the edit goes before TPE1. For TPUB, "TPE1" sorts lower, so the
        // edit is appended at the end.
        if (!placed && entryId > id) {
            frames.append(edited);
            placed = true;
        }
        frames.append(entry);
    }
    if (!placed)
        frames.append(edited);
    id3.insert(QStringLiteral("frames"), frames);
    return id3;
}

TEST(StructureInterop, SavedAsOtherProgramsReadTheOriginal)
{
    const QByteArray audio = mpegFrame() + mpegFrame();
    // Picture bytes that contain 0xFF, one of them last, so unsynchronisation has bytes to act on
    // right up to the end of the frame.
    const QByteArray endsInFF = QByteArray("\x89PNG image") + bytes({0xFF, 0xE3, 0x01, 0xFF});
    const QByteArray title = text("Compressed title");
    const auto basic
        = [](quint8 major) { return frame("TPE1", text("Artist"), major) + frame("TALB", text("Album"), major); };
    using Edit = std::function<void(TTagID3v2 &)>;
    struct Case
    {
        const char *name;
        QByteArray file;
        Edit edit;
        const char *frame; // the text frame the edit sets, or null when the tag is saved unchanged
        QString value;
        QString fileName = QStringLiteral("song.mp3");
    };
    const Edit setPublisher = [](TTagID3v2 &tag) { tag.UpdateStringTag("TPUB", "Label"); };
    const Edit setTitle = [](TTagID3v2 &tag) { tag.SetTitle("New title"); };
    // Marks the tag changed without touching any frame. Cases using this edit expect mutagen to
    // read the saved file exactly as it read the original.
    const Edit unchanged = [](TTagID3v2 &tag) { tag.SetChanged(true); };
    // 238 bytes: the longest names leave no room for anything added to them.
    const QString longName = QString(120, u'n') + QString::fromUtf8("ü").repeated(57) + ".mp3";
    const QList<Case> cases = {
        {"2.4, extended-header flag, frames right after the header",
            tag(4, frame("TIT2", text("Title"), 4) + basic(4), 0, 0x40) + audio, setPublisher, "TPUB", "Label"},
        {"2.3, extended-header flag, frames right after the header",
            tag(3, frame("TIT2", text("Title")) + basic(3), 0, 0x40) + audio, setPublisher, "TPUB", "Label"},
        {"2.3, compressed title",
            tag(3, frame("TIT2", bigEndian(title.size()) + zlib(title), 3, 0x80) + basic(3)) + audio, setTitle, "TIT2",
            "New title"},
        {"2.4, compressed title with its data length",
            tag(4, basic(4) + frame("TIT2", syncSafe(title.size()) + zlib(title), 4, 0x09), 50) + audio, setTitle,
            "TIT2", "New title"},
        {"2.3, unsynchronised tag", tag(3, unsynchronise(frame("APIC", picture(endsInFF)) + basic(3)), 0, 0x80) + audio,
            unchanged, nullptr, {}},
        {"2.4, unsynchronised frame",
            tag(4, frame("APIC", unsynchronise(picture(endsInFF)), 4, 0x02) + basic(4)) + audio, unchanged, nullptr,
            {}},
        {"file name of 238 bytes", tag(3, frame("TIT2", text("Title")) + basic(3)) + audio,
            [](TTagID3v2 &tag) { tag.SetTitle(QString(300, u'L')); }, "TIT2", QString(300, u'L'), longName},
    };

    QTemporaryDir dir;
    QStringList originals;
    QStringList saved;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QString original = dir.filePath(QStringLiteral("original-%1.mp3").arg(i));
        TestSupport::writeFile(original, c.file);
        originals.append(original);
        // Each case gets its own directory, so equal file names never collide.
        QDir().mkpath(dir.filePath(QString::number(i)));
        const QString path = dir.filePath(QString::number(i) + u'/' + c.fileName);
        TestSupport::writeFile(path, c.file);
        TTagID3v2 tag;
        ASSERT_TRUE(tag.LoadFromFile(path)) << c.name;
        // An empty refusal means the loader accepted the tag's structure rather than leaving it as
        // it was.
        ASSERT_EQ(tag.ReadRefusal(), QString()) << c.name;
        c.edit(tag);
        ASSERT_TRUE(tag.SaveToFile(path)) << c.name << ": " << tag.LastError().toStdString();
        // The bytes after the tag must survive the save unchanged.
        EXPECT_TRUE(TestSupport::readFile(path).endsWith(audio)) << c.name;
        // Saved plainly: no unsynchronisation, no compression.
        TTagID3v2 back;
        ASSERT_TRUE(back.LoadFromFile(path)) << c.name;
        EXPECT_FALSE(back.HeaderUnsynchronisation()) << c.name;
        // Only frames kept as unknown data carry their flags here; none of them may still be
        // marked compressed.
        for (const auto &entry : back.UnknownData())
            EXPECT_FALSE(entry->Flags().Compression) << c.name;
        saved.append(path);
    }

    const MutagenOracle::Dump before = MutagenOracle::Run(originals);
    // The skip comes after the loop, so saving and the reload checks run even without mutagen.
    if (!before.available)
        GTEST_SKIP() << "python3-mutagen is not installed: the saved files were not checked with mutagen";
    const MutagenOracle::Dump after = MutagenOracle::Run(saved);
    ASSERT_EQ(before.status, 0) << before.errors.toStdString();
    ASSERT_EQ(after.status, 0) << after.errors.toStdString();
    // Entries come back in input order, one per file, and are matched to cases by index.
    ASSERT_EQ(before.entries.size(), cases.size());
    ASSERT_EQ(after.entries.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        QJsonObject expected = before.entries[i].value("id3").toObject();
        ASSERT_FALSE(expected.isEmpty()) << c.name << ": mutagen cannot read the original";
        // Cases with no frame expect the saved reading to equal the original's exactly.
        if (c.frame)
            expected = withText(expected, QString::fromLatin1(c.frame), c.value);
        const QJsonObject actual = after.entries[i].value("id3").toObject();
        EXPECT_EQ(sorted(actual), sorted(expected)) << c.name;
    }
}

} // namespace
