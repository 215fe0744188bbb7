/*
 * Exercises the ReadReg* and WriteReg* settings functions and the TMyRegistry class against hive
 * files kept in a fresh temporary folder for each test. The fixture points XDG_CONFIG_HOME at
 * config, which holds the current user's hive, and XDG_CONFIG_DIRS at etc, which holds the
 * machine's. Afterwards it restores both variables and the legacy code page. Tests write hives as
 * text with writeHive or through the functions themselves. They check values, file text, the kinds
 * each read refuses, and how failures leave the file. They also check that two writer processes
 * racing on one hive lose no values.
 */
#include "support/Settings.h"
#include "common/TestSupport.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "support/MyRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Key paths start with a backslash; TMyRegistry reports its current path without it, as
// RegistryClassChecksViewAndMultiStringKinds shows.
const QString Key = QStringLiteral("\\Software\\Brindlecote Limited\\Orlenta");
const QString MruKey = QStringLiteral("\\Software\\Brindlecote Limited\\Orlenta\\MRU");

// Points the current user's and the machine's configuration at a fresh folder for each test.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops the test if the temporary folder could not be made, since every path below depends
        // on it.
        ASSERT_TRUE(m_dir.isValid());
        m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        m_oldConfigDirs = qgetenv("XDG_CONFIG_DIRS");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("etc"))));
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
        qputenv("XDG_CONFIG_DIRS", m_oldConfigDirs);
        // Restores the process-wide code page, which LegacyCodePageIsStoredAndAppliedAtStart
        // changes.
        CodePage::setLegacyCodePage(CodePage::DefaultLegacyCodePage);
    }

    // The current user's hive lives in the program's subfolder of XDG_CONFIG_HOME.
    QString hivePath() const { return m_dir.filePath(QStringLiteral("config/Orlenta/registry.reg")); }

    // Writes the current user's hive as text.
    void writeHive(const QString &keyPath, const QByteArray &values)
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("config/Orlenta")));
        // keyPath starts with a backslash, so appending it to the root name gives a full key line
        // such as [HKEY_CURRENT_USER\Software\...].
        TestSupport::writeFile(hivePath(),
            "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER" + keyPath.toUtf8() + "]\n" + values);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldConfigHome;
    QByteArray m_oldConfigDirs;
};

TEST_F(SettingsTest, ValuesRoundTripThroughTheHiveFile)
{
    EXPECT_TRUE(WriteRegBool(HKEY_CURRENT_USER, Key, QStringLiteral("ParseRecursive"), true));
    // Stored as a dword: -185 is written as its 32-bit two's complement ffffff47, as the file
    // check below expects.
    EXPECT_TRUE(WriteRegInteger(HKEY_CURRENT_USER, Key, QStringLiteral("PanelFolders"), -185));
    EXPECT_TRUE(WriteRegString(HKEY_CURRENT_USER, Key, QStringLiteral("Language"), QStringLiteral("Deutsch")));
    EXPECT_TRUE(WriteRegWideString(
        HKEY_CURRENT_USER, Key, QStringLiteral("SelectedFolder"), QStringLiteral("/home/jürgen/Musik")));

    bool flag = false;
    qint32 number = 0;
    QString text;
    // Value names are matched ignoring case, so parserecursive finds ParseRecursive.
    EXPECT_TRUE(ReadRegBool(HKEY_CURRENT_USER, Key, QStringLiteral("parserecursive"), flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(ReadRegInteger(HKEY_CURRENT_USER, Key, QStringLiteral("PanelFolders"), number));
    EXPECT_EQ(number, -185);
    // 32 and 64 are registry views, not lengths. Further down, 0, 16 and 48 are refused with an
    // exception.
    EXPECT_TRUE(ReadRegString(HKEY_CURRENT_USER, Key, QStringLiteral("Language"), 32, text));
    EXPECT_EQ(text, QStringLiteral("Deutsch"));
    EXPECT_TRUE(ReadRegWideString(HKEY_CURRENT_USER, Key, QStringLiteral("SelectedFolder"), 64, text));
    EXPECT_EQ(text, QStringLiteral("/home/jürgen/Musik"));

    const QByteArray file = TestSupport::readFile(hivePath());
    EXPECT_TRUE(file.contains("[HKEY_CURRENT_USER\\Software\\Brindlecote Limited\\Orlenta]\n")) << file.constData();
    EXPECT_TRUE(file.contains("\"ParseRecursive\"=dword:00000001\n"));
    EXPECT_TRUE(file.contains("\"PanelFolders\"=dword:ffffff47\n"));
}

TEST_F(SettingsTest, ReadsAcceptOnlyTheirValueKinds)
{
    writeHive(Key,
        "\"AsText\"=\"1\"\n"
        "\"Seven\"=dword:00000007\n"
        "\"Expand\"=hex(2):25,00,48,00,25,00,00,00\n"
        "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
        "\"Blob\"=hex:01,00,00,00\n");

    bool flag = true;
    // ReadRegBool takes only dwords, so the string "1" and the binary blob are refused. Any
    // non-zero dword, such as 7, reads as true.
    EXPECT_FALSE(ReadRegBool(HKEY_CURRENT_USER, Key, QStringLiteral("AsText"), flag));
    EXPECT_TRUE(flag); // the caller's default stays
    EXPECT_FALSE(ReadRegBool(HKEY_CURRENT_USER, Key, QStringLiteral("Blob"), flag));
    flag = false;
    EXPECT_TRUE(ReadRegBool(HKEY_CURRENT_USER, Key, QStringLiteral("Seven"), flag));
    EXPECT_TRUE(flag);

    qint32 number = 42;
    EXPECT_FALSE(ReadRegInteger(HKEY_CURRENT_USER, Key, QStringLiteral("AsText"), number));
    EXPECT_FALSE(ReadRegInteger(HKEY_CURRENT_USER, Key, QStringLiteral("Missing"), number));
    EXPECT_EQ(number, 42);

    QString text = QStringLiteral("default");
    // ReadRegString refuses a dword but accepts expandable strings and multi-strings. A
    // multi-string comes back joined with CRLF, so a and b give "a\r\nb".
    EXPECT_FALSE(ReadRegString(HKEY_CURRENT_USER, Key, QStringLiteral("Seven"), 32, text));
    EXPECT_EQ(text, QStringLiteral("default"));
    EXPECT_TRUE(ReadRegString(HKEY_CURRENT_USER, Key, QStringLiteral("Expand"), 32, text));
    EXPECT_EQ(text, QStringLiteral("%H%"));
    EXPECT_TRUE(ReadRegString(HKEY_CURRENT_USER, Key, QStringLiteral("Multi"), 32, text));
    EXPECT_EQ(text, QStringLiteral("a\r\nb"));

    text = QStringLiteral("default");
    // ReadRegWideString refuses both the expandable string and the multi-string that ReadRegString
    // accepted, leaving the default in place.
    EXPECT_FALSE(ReadRegWideString(HKEY_CURRENT_USER, Key, QStringLiteral("Expand"), 32, text));
    EXPECT_FALSE(ReadRegWideString(HKEY_CURRENT_USER, Key, QStringLiteral("Multi"), 32, text));
    EXPECT_EQ(text, QStringLiteral("default"));

    // A key that does not exist is a quiet failure too.
    EXPECT_FALSE(ReadRegString(HKEY_CURRENT_USER, Key + QStringLiteral("\\Nope"), QStringLiteral("A"), 32, text));
    // A view the registry does not have is a mistake of the caller, not a missing value.
    for (const quint8 view : {0, 48}) {
        // An unsupported view throws Exception instead of returning false as a missing value does.
        // ADD_FAILURE marks the case where no exception came.
        try {
            ReadRegString(HKEY_CURRENT_USER, Key, QStringLiteral("Seven"), view, text);
            ADD_FAILURE() << "view " << int(view) << " was read";
        } catch (const Exception &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Windows Registry only supported with 32 or 64 bits!"));
        }
    }
    // The wide-string read refuses 16 the same way.
    EXPECT_THROW(ReadRegWideString(HKEY_CURRENT_USER, Key, QStringLiteral("Seven"), 16, text), Exception);
}

TEST_F(SettingsTest, StringListsSkipMissingEntriesAndKeepStaleOnes)
{
    writeHive(MruKey,
        "\"TagToFileCount\"=dword:00000003\n"
        "\"TagToFile0\"=\"%A - %T\"\n"
        "\"TagToFile2\"=\"%N %T\"\n");
    // The count says 3 but entry 1 is missing. The present entries are read in index order, the
    // gap is skipped, and the result replaces the built-in default.
    QStringList list {QStringLiteral("built-in")};
    ASSERT_TRUE(ReadRegStrings(HKEY_CURRENT_USER, MruKey, QStringLiteral("TagToFile"), list));
    EXPECT_EQ(list, QStringList({"%A - %T", "%N %T"}));

    QStringList untouched {QStringLiteral("built-in")};
    // With no count value the read fails and the list keeps its default.
    EXPECT_FALSE(ReadRegStrings(HKEY_CURRENT_USER, MruKey, QStringLiteral("FileToTag"), untouched));
    EXPECT_EQ(untouched, QStringList({"built-in"}));

    ASSERT_TRUE(WriteRegStrings(HKEY_CURRENT_USER, MruKey, QStringLiteral("FileToTag"), {"1", "2", "3", "4", "5"}));
    // Writing a shorter list rewrites the count and entries 0 and 1, while entries 2 to 4 of the
    // earlier list stay in the key.
    ASSERT_TRUE(WriteRegStrings(HKEY_CURRENT_USER, MruKey, QStringLiteral("FileToTag"), {"a", "b"}));
    ASSERT_TRUE(ReadRegStrings(HKEY_CURRENT_USER, MruKey, QStringLiteral("FileToTag"), list));
    EXPECT_EQ(list, QStringList({"a", "b"}));
    TMyRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(MruKey));
    for (const char *stale : {"FileToTag2", "FileToTag3", "FileToTag4"})
        EXPECT_TRUE(registry.ValueExists(QString::fromLatin1(stale))) << stale;
}

TEST_F(SettingsTest, AHugeStoredCountReadsOnlyThePresentEntries)
{
    // Each count is stored as a dword. Read as a signed 32-bit number, 80000000 and ffffffff are
    // negative and 7fffffff is the largest positive value.
    for (const char *count : {"80000000", "7fffffff", "ffffffff"}) {
        // TagToFile01 is not an index name, so only TagToFile0 and TagToFile1 can be read even
        // with the largest count.
        writeHive(MruKey,
            "\"TagToFileCount\"=dword:" + QByteArray(count)
                + "\n\"TagToFile0\"=\"first\"\n\"TagToFile1\"=\"second\"\n\"TagToFile01\"=\"not an index\"\n");
        QElapsedTimer timer;
        timer.start();
        QStringList list;
        ASSERT_TRUE(ReadRegStrings(HKEY_CURRENT_USER, MruKey, QStringLiteral("TagToFile"), list)) << count;
        // As a signed number the count is negative for two of them: no entries, but the list is read.
        const QStringList expected = QByteArray(count) == "7fffffff" ? QStringList({"first", "second"}) : QStringList();
        EXPECT_EQ(list, expected) << count;
        // Even a count of 7fffffff must finish within five seconds.
        EXPECT_LT(timer.elapsed(), 5000) << count;
    }
}

TEST_F(SettingsTest, FailedWritesReturnFalseAndKeepTheFile)
{
    // A file where the configuration folder should be: nothing can be created below it.
    QDir().mkpath(m_dir.filePath(QStringLiteral("config")));
    TestSupport::writeFile(m_dir.filePath(QStringLiteral("config/Orlenta")), "not a folder");
    // Each write must create the hive below config/<subfolder>, which is a file here, so it
    // returns false. The read fails as well because no hive exists.
    EXPECT_FALSE(WriteRegBool(HKEY_CURRENT_USER, Key, QStringLiteral("ParseRecursive"), true));
    EXPECT_FALSE(WriteRegStrings(HKEY_CURRENT_USER, MruKey, QStringLiteral("TagToFile"), {"x"}));
    bool flag = false;
    EXPECT_FALSE(ReadRegBool(HKEY_CURRENT_USER, Key, QStringLiteral("ParseRecursive"), flag));

    // The machine's settings are read-only, and other roots have no keys at all.
    EXPECT_FALSE(WriteRegString(HKEY_LOCAL_MACHINE, QStringLiteral("\\Software\\X"), QStringLiteral("A"), "b"));
    // HKEY_USERS has no hive at all, so writing there fails too.
    EXPECT_FALSE(WriteRegString(HKEY_USERS, QStringLiteral("\\Software\\X"), QStringLiteral("A"), "b"));
    // A value name that the file cannot hold.
    QFile::remove(m_dir.filePath(QStringLiteral("config/Orlenta")));
    // With the blocking file gone, writes could succeed again, so this failure comes only from the
    // line break in the value name.
    EXPECT_FALSE(WriteRegString(HKEY_CURRENT_USER, Key, QStringLiteral("two\nlines"), QStringLiteral("x")));
}

TEST_F(SettingsTest, MachineSettingsComeFromTheSystemConfigurationFolder)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("etc/Orlenta")));
    // The machine's hive is read from the folder named by XDG_CONFIG_DIRS.
    TestSupport::writeFile(m_dir.filePath(QStringLiteral("etc/Orlenta/registry.reg")),
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\n"
        "\"ProgramFilesDir\"=\"/opt\"\n");
    QString text;
    // The trailing backslash on the key path is accepted. The same key under HKEY_CURRENT_USER is
    // absent because the user's hive was never written.
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\"),
        QStringLiteral("ProgramFilesDir"), 32, text));
    EXPECT_EQ(text, QStringLiteral("/opt"));
    EXPECT_FALSE(ReadRegString(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\"),
        QStringLiteral("ProgramFilesDir"), 32, text));
}

TEST_F(SettingsTest, UnreadableHiveGivesDefaultsAndSurvivesTheNextWrite)
{
    // The second line breaks the whole file, so even the valid dword above it cannot be read.
    writeHive(Key, "\"ParseRecursive\"=dword:00000001\nthis line is damaged\n");
    bool flag = false;
    EXPECT_FALSE(ReadRegBool(HKEY_CURRENT_USER, Key, QStringLiteral("ParseRecursive"), flag));
    // This write sets the damaged file aside as registry.reg.unreadable-* and starts a fresh hive,
    // as the checks below confirm.
    ASSERT_TRUE(WriteRegInteger(HKEY_CURRENT_USER, Key, QStringLiteral("PanelTags"), 224));
    const QStringList backups = QDir(m_dir.filePath(QStringLiteral("config/Orlenta")))
                                    .entryList({QStringLiteral("registry.reg.unreadable-*")});
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(TestSupport::readFile(m_dir.filePath(QStringLiteral("config/Orlenta/") + backups.first()))
                    .contains("this line is damaged"));
    qint32 number = 0;
    EXPECT_TRUE(ReadRegInteger(HKEY_CURRENT_USER, Key, QStringLiteral("PanelTags"), number));
    EXPECT_EQ(number, 224);
}

TEST_F(SettingsTest, TwoProgramsWritingAtOnceLoseNothing)
{
    ASSERT_TRUE(WriteRegInteger(HKEY_CURRENT_USER, Key, QStringLiteral("Before"), 1));
    const int perWriter = 60;
    QProcess first;
    QProcess second;
    // Path of the RegistryWriter helper, set at build time. Both processes are started before
    // either is waited on, so their writes overlap.
    const QString writer = QStringLiteral(ORLENTA_REGISTRY_WRITER);
    first.start(writer, {Key, QStringLiteral("First"), QString::number(perWriter)});
    second.start(writer, {Key, QStringLiteral("Second"), QString::number(perWriter)});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);

    TMyRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Key));
    // The count is Before plus 60 values from each writer, so any lost update makes it smaller.
    EXPECT_EQ(registry.GetValueNames().size(), 1 + 2 * perWriter);
    for (int i = 0; i < perWriter; ++i) {
        EXPECT_EQ(registry.ReadInteger(QStringLiteral("First%1").arg(i)), i);
        EXPECT_EQ(registry.ReadInteger(QStringLiteral("Second%1").arg(i)), i);
    }
    // No temporary files are left beside the hive.
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("config/Orlenta"))).entryList(QDir::Files),
        QStringList({"registry.reg", "registry.reg.lock"}));
}

TEST_F(SettingsTest, RegistryClassChecksViewAndMultiStringKinds)
{
    TMyRegistry registry;
    // A new TMyRegistry starts in view 32.
    EXPECT_EQ(registry.View(), 32);
    registry.SetView(64);
    EXPECT_EQ(registry.View(), 64);
    try {
        registry.SetView(16);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Windows Registry only supported with 32 or 64 bits!"));
    }

    // true creates the key if it is missing.
    ASSERT_TRUE(registry.OpenKey(Key, true));
    EXPECT_TRUE(registry.WriteMultiString(QStringLiteral("Lines"), QStringLiteral("one\r\ntwo")));
    EXPECT_TRUE(registry.WriteString(QStringLiteral("Text"), QStringLiteral("x")));
    // GetDataTypeEx tells the multi-string apart from the plain string and gives rdxNone for a
    // missing value.
    EXPECT_EQ(registry.GetDataTypeEx(QStringLiteral("Lines")), rdxMultiString);
    EXPECT_EQ(registry.GetDataTypeEx(QStringLiteral("Text")), rdxString);
    EXPECT_EQ(registry.GetDataTypeEx(QStringLiteral("Missing")), rdxNone);
    EXPECT_EQ(registry.ReadMultiString(QStringLiteral("Lines")), QStringLiteral("one\r\ntwo"));
    try {
        // Reading a plain string as a multi-string throws an Exception that names the value.
        registry.ReadMultiString(QStringLiteral("Text"));
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid data type for 'Text'"));
    }

    // Relative paths open below the open key; read-only keys refuse writes.
    EXPECT_TRUE(registry.OpenKey(QStringLiteral("View"), true));
    // A name without a leading backslash opens below the key opened before. CurrentPath has no
    // leading backslash.
    EXPECT_EQ(registry.CurrentPath(), QStringLiteral("Software\\Brindlecote Limited\\Orlenta\\View"));
    ASSERT_TRUE(registry.OpenKeyReadOnly(Key));
    EXPECT_EQ(registry.GetKeyNames(), QStringList({"View"}));
    // The key is open read-only, so the write returns false rather than throwing.
    EXPECT_FALSE(registry.WriteBool(QStringLiteral("Player"), true));
    EXPECT_FALSE(registry.OpenKeyReadOnly(Key + QStringLiteral("\\Missing")));
}

TEST_F(SettingsTest, LegacyCodePageIsStoredAndAppliedAtStart)
{
    // Nothing is stored yet, so applying reports false and the default code page stays.
    EXPECT_FALSE(ApplyLegacyCodePageSetting());
    EXPECT_EQ(CodePage::legacyCodePage(), QByteArray(CodePage::DefaultLegacyCodePage));
    // An unknown code page is refused and not stored.
    EXPECT_FALSE(StoreLegacyCodePageSetting("NO-SUCH-CODE-PAGE"));
    ASSERT_TRUE(StoreLegacyCodePageSetting("932"));
    ASSERT_TRUE(ApplyLegacyCodePageSetting());
    // 932 is stored exactly as given and applied under the name CP932.
    EXPECT_EQ(CodePage::legacyCodePage(), QByteArray("CP932"));
    QString stored;
    EXPECT_TRUE(ReadRegString(HKEY_CURRENT_USER, Key, QStringLiteral("LegacyCodePage"), 32, stored));
    EXPECT_EQ(stored, QStringLiteral("932"));
}

} // namespace
