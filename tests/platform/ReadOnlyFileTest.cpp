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
    ReadOnlyFile folder(dir.path());
    EXPECT_FALSE(folder.open());
    EXPECT_EQ(ReadOnlyFile::fileNameOf(file), path);
}

// A prefetched window serves the reads inside it and can be looked at in place; reads that leave
// it, or straddle the head's end, still give the file's bytes.
TEST(ReadOnlyFileTest, PrefetchedWindowsServeReadsAndPeeks)
{
    QTemporaryDir dir;
    QByteArray content(100000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 17 + (i >> 9));
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    TestSupport::writeFile(path, content);
    ReadOnlyFile file(path);
    ASSERT_TRUE(file.open());

    EXPECT_EQ(file.peek(10, 100), QByteArrayView(content).sliced(10, 100)); // the head
    EXPECT_TRUE(file.peek(50000, 10).isEmpty());
    ASSERT_TRUE(file.prefetch(50000, 10, 16384, 64));
    EXPECT_EQ(file.peek(49936, 64), QByteArrayView(content).sliced(49936, 64)); // looked back
    EXPECT_EQ(file.peek(50000, 16320), QByteArrayView(content).sliced(50000, 16320));
    EXPECT_TRUE(file.peek(50000, 16321).isEmpty());
    // Reads inside, across the end of and beyond the window; then a window clipped at the end.
    const std::pair<qint64, qint64> reads[] = {{50100, 1000}, {66000, 1000}, {4000, 300}, {90000, 20000}};
    for (const auto &[position, count] : reads) {
        ASSERT_TRUE(file.seek(position));
        EXPECT_EQ(file.read(count), content.mid(position, count)) << position;
    }
    ASSERT_TRUE(file.prefetch(99990, 5, 16384));
    ASSERT_TRUE(file.seek(99990));
    EXPECT_EQ(file.read(100), content.mid(99990));
    EXPECT_TRUE(file.prefetch(0, 10, 16384)) << "the head holds it already";
    EXPECT_FALSE(file.prefetch(60000, 10, ReadOnlyFile::WindowSize + 1)) << "larger than the window";
}
