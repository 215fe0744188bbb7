#include "tags/patterns/FilenameCleaning.h"

#include <gtest/gtest.h>

using namespace FilenameCleaning;

TEST(FilenameCleaning, ReplacesOrDeletesInvalidCharacters)
{
    EXPECT_EQ(CleanFilename(QStringLiteral("AC/DC: Live?"), false), QStringLiteral("AC-DC- Live"));
    EXPECT_EQ(CleanFilename(QStringLiteral("AC/DC: Live?"), true), QStringLiteral("ACDC Live"));
    EXPECT_EQ(CleanFilename(QStringLiteral("<a>\"b\"*|c\\d"), false), QStringLiteral("(a)'b'#c-d"));
    EXPECT_EQ(CleanFilename(QStringLiteral("<a>\"b\"*|c\\d"), true), QStringLiteral("abcd"));
    // No drive-letter exemption on Linux: the first two characters are cleaned as well.
    EXPECT_EQ(CleanFilename(QStringLiteral("?:x"), false), QStringLiteral("-x"));
    // A name can never climb out of its folder.
    EXPECT_EQ(CleanFilename(QStringLiteral("../etc"), false), QStringLiteral("..-etc"));
    // ID3v2.4 keeps several values apart with a NUL; no file name can hold one.
    EXPECT_EQ(CleanFilename(QStringLiteral("Alpha") + QChar(0) + QStringLiteral("Beta\n"), false),
              QStringLiteral("AlphaBeta"));
}

TEST(FilenameCleaning, PathKeepsFolderBoundaries)
{
    EXPECT_EQ(CleanFilepath(QStringLiteral("AC/DC\\Live: 1991"), false), QStringLiteral("AC-DC\\Live- 1991"));
    EXPECT_EQ(CleanFilepath(QStringLiteral("AC/DC\\Live: 1991"), true), QStringLiteral("ACDC\\Live 1991"));
}
