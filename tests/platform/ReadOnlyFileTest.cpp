#include "platform/ReadOnlyFile.h"
#include "common/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Reads served from the head kept at open and reads with pread behind it give the file's bytes,
// wherever the readers seek.
TEST(ReadOnlyFileTest, ReadsTheSameBytesEverywhere)
{
    QTemporaryDir dir;
    QByteArray content(10000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 31 + 7);
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    TestSupport::writeFile(path, content);

    ReadOnlyFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.size(), content.size());
    const std::pair<qint64, qint64> reads[] = {{0, 10}, {4090, 20}, {9872, 128}, {100, 4000}, {5000, 5000}, {9990, 50}};
    for (const auto &[position, count] : reads) {
        ASSERT_TRUE(file.seek(position));
        EXPECT_EQ(file.read(count), content.mid(position, count)) << position;
        EXPECT_EQ(file.pos(), std::min<qint64>(position + count, content.size()));
    }
    EXPECT_TRUE(file.atEnd());
    EXPECT_FALSE(file.seek(-1));

    ReadOnlyFile tiny(dir.filePath(QStringLiteral("missing")));
    EXPECT_FALSE(tiny.open());
}
