#include "platform/WindowedReader.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// A device that counts the reads that reach it.
class CountingBuffer : public QBuffer
{
public:
    int reads = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        ++reads;
        return QBuffer::readData(data, maxSize);
    }
};

} // namespace

TEST(WindowedReaderTest, ServesNearbyReadsFromOneWindowAndRefusesWhatIsNotThere)
{
    QByteArray content(100, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i);
    CountingBuffer device;
    device.setData(content);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    WindowedReader reader(device, 16);
    EXPECT_EQ(reader.size(), 100);

    const struct
    {
        qint64 offset;
        qint64 count;
        bool present;
        int readsAfter; // reads that reached the device so far
    } cases[] = {
        {0, 4, true, 1}, // opens a window of 16 bytes at 0
        {10, 6, true, 1}, // inside it
        {12, 8, true, 2}, // runs past it: a new window at 12
        {40, 30, true, 3}, // larger than a window: read as it is
        {96, 4, true, 4}, // the last bytes
        {100, 0, true, 4}, // nothing at the very end
        {97, 4, false, 4}, // past the end
        {-1, 2, false, 4},
        {0, -1, false, 4},
    };
    for (const auto &c : cases) {
        const auto bytes = reader.read(c.offset, c.count);
        ASSERT_EQ(bytes.has_value(), c.present) << c.offset << "+" << c.count;
        if (c.present)
            EXPECT_EQ(*bytes, content.mid(c.offset, c.count)) << c.offset << "+" << c.count;
        EXPECT_EQ(device.reads, c.readsAfter) << c.offset << "+" << c.count;
    }
}
