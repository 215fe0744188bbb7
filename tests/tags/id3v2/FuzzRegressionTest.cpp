// Replays every input that ever made a tag fuzzer fail.
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>

namespace {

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
            for (const auto &picture : id3v2.Pictures())
                EXPECT_EQ(picture->PictureData().size(), qsizetype(picture->PictureDataSize())) << name.toStdString();
        }
        QStringList lines;
        MpegStream::AddStreamInformation(id3v2.StreamInfo(), id3v2.HeaderUnsynchronisation(), lines);
    }
}

} // namespace
