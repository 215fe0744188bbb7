#pragma once

#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

// A test that starts and ends with no stored settings: the settings file of the test home is
// shared by every test of a run.
class FreshSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { QFile::remove(settingsFile()); }
    void TearDown() override { QFile::remove(settingsFile()); }

    static QString settingsFile()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Orlenta/registry.reg");
    }
};
