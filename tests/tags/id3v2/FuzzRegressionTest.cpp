// Replays every input that ever made a tag fuzzer fail, and inputs built to hold the write checks
// to a case, through the reading and through the write checks.
#include "WriteCheck.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Each regression file is read from memory by both readers; the test passes by finishing without a
// fault, and picture sizes are the only value it checks.
TEST(TagsFuzzRegressions, ReadWithoutFault)
{
    const QDir dir(QStringLiteral(ORLENTA_TAGS_FUZZ_REGRESSIONS));
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QByteArray bytes = file.readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TTagID3v1 id3v1;
        id3v1.LoadFromStream(buffer);
        TTagID3v2 id3v2;
        if (id3v2.LoadFromStream(buffer)) {
            // The loaded data of a picture must be exactly as long as the size it reports.
            for (const auto &picture : id3v2.Pictures())
                EXPECT_EQ(picture->PictureData().size(), qsizetype(picture->PictureDataSize())) << name.toStdString();
        }
        QStringList lines;
        // The stream information is formatted even when the ID3v2 load failed, so the formatter is
        // exercised on whatever a failed read left behind.
        MpegStream::AddStreamInformation(id3v2.StreamInfo(), id3v2.HeaderUnsynchronisation(), lines);
    }
}

TEST(TagsFuzzRegressions, EditedSavesHoldToTheWriteChecks)
{
    const QDir dir(QStringLiteral(ORLENTA_TAGS_FUZZ_REGRESSIONS));
    QTemporaryDir work;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // Each input is edited and saved into the temporary directory under its own name; an empty
        // string means every write check held, otherwise it describes the check that failed.
        const QString failure = WriteCheck::EditAndSave(file.readAll(), work.filePath(name));
        EXPECT_TRUE(failure.isEmpty()) << name.toStdString() << ": " << failure.toStdString();
    }
}

} // namespace
