#pragma once

#include "common/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A temporary folder for files that a writer saves, with a check for files it left behind.
class WriterFixture : public ::testing::Test
{
protected:
    QString put(const QByteArray &bytes, const QString &name = "song.flac")
    {
        const QString path = m_dir.filePath(name);
        TestSupport::writeFile(path, bytes);
        return path;
    }
    QStringList leftovers() const { return TestSupport::temporaryLeftovers(m_dir.path()); }
    QTemporaryDir m_dir;
};
