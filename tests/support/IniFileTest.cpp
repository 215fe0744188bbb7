/*
 * Tests IniFile, which parses INI bytes, answers reads by section and key ignoring case, edits
 * values and writes them back. A Windows-style sample drives the read tests: a byte-order mark, CR
 * LF line ends, comments, a line without an equals sign, a repeated key and a section repeated in
 * another case. Further tests cover typed reads with defaults, saving to a new nested path,
 * refusing names and values that would add lines on reading, keeping comments across a rewrite,
 * and reporting save failures.
 */
#include "support/IniFile.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Written the way Windows programs write: byte-order mark, CR LF, comments, blank lines, spaces.
const QByteArray WindowsFile = "\xEF\xBB\xBF"
                               "; search link\r\n"
                               "\r\n"
                               "[Main]\r\n"
                               "Description = Caf\xE9 search \r\n"
                               "URL=http://example.com/?q=%s&x=1\r\n"
                               "FontSize=12\r\n"
                               "Hex=$1F\r\n"
                               "Big=99999999999\r\n"
                               "Flag=1\r\n"
                               "Word=yes\r\n"
                               "Empty=\r\n"
                               "no equals sign here\r\n"
                               "description=second, never read\r\n"
                               "\r\n"
                               "[Cutting]\r\n"
                               "; what follows is cut\r\n"
                               "Enabled=0\r\n"
                               "[main]\r\n"
                               "Late=from a repeated section\r\n";

TEST(IniFileTest, ReadsFilesWrittenOnWindows)
{
    IniFile ini;
    ini.loadFromData(WindowsFile);
    // The repeated [main] is merged into Main, so only two sections are listed.
    EXPECT_EQ(ini.sections(), QList<QByteArray>({"Main", "Cutting"}));
    // Names ignore case; values are the bytes of the file (here Windows-1252), trimmed.
    EXPECT_EQ(ini.readString("MAIN", "description"), QByteArray("Caf\xE9 search"));
    EXPECT_EQ(ini.readString("Main", "URL"), QByteArray("http://example.com/?q=%s&x=1"));
    EXPECT_EQ(ini.readString("Main", "Late"), QByteArray("from a repeated section"));
    // A key that is present but empty gives an empty value, not the default.
    EXPECT_EQ(ini.readString("Main", "Empty", "default"), QByteArray());
    EXPECT_EQ(ini.readString("Main", "Missing", "default"), QByteArray("default"));
    EXPECT_EQ(ini.readString("Nope", "URL", "default"), QByteArray("default"));
    EXPECT_TRUE(ini.valueExists("Main", "empty"));
    // Comment lines are never read as keys.
    EXPECT_FALSE(ini.valueExists("Cutting", "; what follows is cut"));
    // Every key is listed in file order, including the second description and Late from the
    // repeated section; the line without an equals sign is dropped.
    EXPECT_EQ(ini.keys("Main"),
        QList<QByteArray>(
            {"Description", "URL", "FontSize", "Hex", "Big", "Flag", "Word", "Empty", "description", "Late"}));
    EXPECT_EQ(ini.values("cutting"), (QList<std::pair<QByteArray, QByteArray>> {{"Enabled", "0"}}));
}

TEST(IniFileTest, TypedReadsFallBackToTheirDefaults)
{
    IniFile ini;
    ini.loadFromData(WindowsFile);
    EXPECT_EQ(ini.readInteger("Main", "FontSize", 8), 12);
    // A leading $ reads as hexadecimal: $1F gives 31.
    EXPECT_EQ(ini.readInteger("Main", "Hex", 8), 31);
    // A number too large falls back to the default, as text does.
    EXPECT_EQ(ini.readInteger("Main", "Big", 8), 8);
    EXPECT_EQ(ini.readInteger("Main", "Description", 8), 8);
    EXPECT_EQ(ini.readInteger("Main", "Missing", -3), -3);
    EXPECT_TRUE(ini.readBool("Main", "Flag", false));
    // yes counts as true, as 1 does.
    EXPECT_TRUE(ini.readBool("Main", "Word", false));
    EXPECT_FALSE(ini.readBool("Cutting", "Enabled", true));
    EXPECT_TRUE(ini.readBool("Cutting", "Missing", true));
    EXPECT_FALSE(ini.readBool("Main", "Description", false));
}

TEST(IniFileTest, WritesEraseAndSaveAtomically)
{
    QTemporaryDir dir;
    // The MusicBrainz folder does not exist yet; save must create it.
    const QString path = dir.filePath(QStringLiteral("MusicBrainz/Artists.ini"));
    IniFile ini(path);
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.writeString("b-id", "Name", "Zebra");
    ini.writeString("a-id", "Name", "Ant");
    ini.writeInteger("a-id", "TrackCount", -7);
    ini.writeBool("a-id", "Various", true);
    // Differently cased names update the existing Name of a-id instead of adding a section or key;
    // sections keep the order they were first written in.
    ini.writeString("A-ID", "name", "Ant 2");
    ASSERT_TRUE(ini.save());
    // Each line ends in CR LF, with a blank line between sections.
    EXPECT_EQ(TestSupport::readFile(path),
        QByteArray("[b-id]\r\nName=Zebra\r\n\r\n[a-id]\r\nName=Ant 2\r\nTrackCount=-7\r\nVarious=1\r\n"));

    ini.eraseSection("B-ID");
    ini.deleteKey("a-id", "various");
    ASSERT_TRUE(ini.save());
    IniFile again(path);
    EXPECT_EQ(again.sections(), QList<QByteArray>({"a-id"}));
    EXPECT_EQ(again.keys("a-id"), QList<QByteArray>({"Name", "TrackCount"}));
    EXPECT_EQ(again.readInteger("a-id", "TrackCount", 0), -7);
    // Only Artists.ini is left in the folder, so the save leaves no temporary file behind.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("MusicBrainz"))).entryList(QDir::Files), QStringList({"Artists.ini"}));
}

TEST(IniFileTest, RefusesWhatWouldInjectLinesOnReading)
{
    IniFile ini;
    // A refused write below must not disturb this value.
    ASSERT_TRUE(ini.writeString("S", "Name", "plain"));
    const struct
    {
        QByteArray section, key, value;
    } refused[] = {
        {"S", "Name", "Evil\r\n[Other]\r\nName=x"},
        {"S", "Name", "line\nbreak"},
        {"S", "Name", "carriage\rreturn"},
        {"S]x", "Name", "v"},
        {"S\n", "Name", "v"},
        {"S", "Na=me", "v"},
        {"S", "[T]", "v"},
        {"S", ";note", "v"},
        {"S", "", "v"},
    };
    // Each refused write returns false; the reread below shows S still holds only Name=plain.
    for (const auto &item : refused)
        EXPECT_FALSE(ini.writeString(item.section, item.key, item.value)) << item.value.constData();
    IniFile reread;
    reread.loadFromData(ini.toData());
    EXPECT_EQ(reread.sections(), QList<QByteArray>({"S"}));
    EXPECT_EQ(reread.values("S"), (QList<std::pair<QByteArray, QByteArray>> {{"Name", "plain"}}));
}

TEST(IniFileTest, CommentsSurviveARewrite)
{
    IniFile ini;
    ini.loadFromData(WindowsFile);
    ini.writeString("Cutting", "Enabled", "1");
    IniFile again;
    again.loadFromData(ini.toData());
    EXPECT_EQ(again.readString("Cutting", "Enabled"), QByteArray("1"));
    // The comment before the first section stays at the top, and the file no longer starts with
    // the byte-order mark.
    EXPECT_TRUE(ini.toData().startsWith("; search link\r\n"));
    EXPECT_TRUE(ini.toData().contains("; what follows is cut\r\n"));
    // Loading and writing again gives the same bytes.
    EXPECT_EQ(again.toData(), ini.toData());
}

TEST(IniFileTest, SaveFailureIsReported)
{
    QTemporaryDir dir;
    TestSupport::writeFile(dir.filePath(QStringLiteral("file")), "x");
    IniFile ini;
    // The path lies below a regular file, so its folder cannot be created and save fails.
    ini.setFileName(dir.filePath(QStringLiteral("file/below/a.ini")));
    ini.writeString("S", "K", "V");
    EXPECT_FALSE(ini.save());
    // Without a file name there is nowhere to save, and save returns false.
    IniFile unnamed;
    EXPECT_FALSE(unnamed.save());
}

} // namespace
