/*
 * Checks how TPathMacros turns <$NAME> macros in a path into folders. It asks either a FakeSource
 * or the real TSystemPathSolveSource for those folders. Each test builds a source and constructs
 * TPathMacros from it. It then calls SolvePath on whole strings, or Value on a single macro name.
 * The fixture points XDG_CONFIG_HOME and XDG_CONFIG_DIRS at a private temporary folder, so the
 * settings store that TPathMacros falls back on reads only the hive files a test writes there.
 * PATH is saved as well, because one test replaces it.
 */
#include "support/PathSolve.h"
#include "common/TestSupport.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// A system with the folders a test gives it.
class FakeSource : public TPathSolveSource
{
public:
    // Folders keyed by the number SpecialFolder is asked for. A number with no entry answers an
    // empty string, and macros relying on it then stay unresolved, as <$RECENT> does below.
    std::map<int, QString> folders;
    // The defaults give every test a non-empty first PATH entry and temp folder unless the test
    // overrides them.
    QString windows, system, path = QStringLiteral("/usr/local/bin"), temp = QStringLiteral("/tmp");
    bool quickLaunch = false;

    QString SpecialFolder(int csidl) const override
    {
        const auto it = folders.find(csidl);
        return it == folders.end() ? QString() : it->second;
    }
    QString WindowsDirectory() const override { return windows; }
    QString SystemDirectory() const override { return system; }
    bool HasQuickLaunch() const override { return quickLaunch; }
    QString FirstPathEntry() const override { return path; }
    QString SystemTempFolder() const override { return temp; }
};

// Each test gets its own configuration folders, so the settings store's fall-backs are its own.
class PathSolveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before being overwritten so TearDown can put them back. qgetenv gives an empty
        // array for an unset variable, so TearDown then sets such a variable to empty rather than
        // removing it.
        m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        m_oldConfigDirs = qgetenv("XDG_CONFIG_DIRS");
        m_oldPath = qgetenv("PATH");
        // The user's hive is looked for below config and the machine's below etc, the same folder
        // names that writeHive is given.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("etc"))));
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
        qputenv("XDG_CONFIG_DIRS", m_oldConfigDirs);
        qputenv("PATH", m_oldPath);
    }

    // Writes a registry export to <folder>/<subfolder>/registry.reg inside the temporary folder.
    // It prepends the editor header that the parser expects as the first line.
    void writeHive(const char *folder, const QByteArray &text)
    {
        const QString dir = m_dir.filePath(QString::fromLatin1(folder) + QStringLiteral("/Orlenta"));
        QDir().mkpath(dir);
        TestSupport::writeFile(
            dir + QStringLiteral("/registry.reg"), "Windows Registry Editor Version 5.00\n\n" + text);
    }

    // Removed with its contents when the fixture is destroyed, after TearDown has restored the
    // environment.
    QTemporaryDir m_dir;
    QByteArray m_oldConfigHome, m_oldConfigDirs, m_oldPath;
};

TEST_F(PathSolveTest, ReplacesExactNamesEverywhereIgnoringCase)
{
    FakeSource source;
    // As the expectations show, the folder under 5 answers <$PERSONAL> and the one under 36
    // answers <$WINDIR> and <$WINDIR2>.
    source.folders = {{5, QStringLiteral("/home/u/Docs")}, {36, QStringLiteral("C:\\WINDOWS")}};
    const TPathMacros macros(source);
    EXPECT_EQ(macros.SolvePath(QStringLiteral("<$PERSONAL>/Orlenta/")), QStringLiteral("/home/u/Docs/Orlenta/"));
    // The search is case-sensitive, the replacement is not.
    EXPECT_EQ(macros.SolvePath(QStringLiteral("<$personal>/x")), QStringLiteral("<$personal>/x"));
    EXPECT_EQ(macros.SolvePath(QStringLiteral("<$PERSONAL>;<$Personal>")), QStringLiteral("/home/u/Docs;/home/u/Docs"));
    // The closing ">" keeps similar names apart.
    EXPECT_EQ(macros.SolvePath(QStringLiteral("<$WINDIR2>|<$WINDIR>")), QStringLiteral("C:\\WINDOWS|C:\\WINDOWS"));
    EXPECT_EQ(macros.Value(QStringLiteral("<$SYSDRIVE>")), QStringLiteral("C:"));
    // Unknown and empty macros stay as they are.
    EXPECT_EQ(macros.SolvePath(QStringLiteral("<$NOSUCH>/<$RECENT>")), QStringLiteral("<$NOSUCH>/<$RECENT>"));
    EXPECT_TRUE(macros.Value(QStringLiteral("<$RECENT>")).isEmpty());
    // Macros() lists name=value lines, and a macro whose value is empty must not appear there at
    // all.
    for (const QString &line : macros.Macros())
        EXPECT_FALSE(line.startsWith(QLatin1String("<$RECENT>="))) << line.toStdString();
}

TEST_F(PathSolveTest, EscapesValuesForRegularExpressions)
{
    FakeSource source;
    source.folders = {{36, QStringLiteral("C:\\WIN.DOWS (x86)")}};
    const TPathMacros macros(source);
    // After <regexpr> the value is escaped: each backslash is doubled and ., ( and ) get a
    // backslash, so C:\WIN.DOWS (x86) becomes C:\\WIN\.DOWS \(x86\). The marker counts at the
    // start of the text or after =, while x<regexpr> gets the plain value.
    EXPECT_EQ(macros.SolvePath(QStringLiteral("<regexpr><$WINDIR>\\\\.*")),
        QStringLiteral("<regexpr>C:\\\\WIN\\.DOWS \\(x86\\)\\\\.*"));
    EXPECT_EQ(macros.SolvePath(QStringLiteral("Match=<regexpr><$WINDIR>")),
        QStringLiteral("Match=<regexpr>C:\\\\WIN\\.DOWS \\(x86\\)"));
    EXPECT_EQ(macros.SolvePath(QStringLiteral("x<regexpr><$WINDIR>")), QStringLiteral("x<regexpr>C:\\WIN.DOWS (x86)"));
}

TEST_F(PathSolveTest, FallsBackToTheSettingsStoreAndToCopies)
{
    // Shell Folders values fill the macros the source leaves empty. Personal is not used, because
    // the source already answers folder 5.
    writeHive("config",
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n"
        "\"Desktop\"=\"/home/u/Schreibtisch\"\n"
        "\"Personal\"=\"/ignored/because/the/shell/knows\"\n"
        "\"Start Menu\"=\"/home/u/menu\"\n"
        "\"Local Settings\"=\"/home/u/local\"\n"
        "[HKEY_CURRENT_USER\\Environment]\n"
        "\"PATH\"=\"/home/u/bin/;/usr/bin\"\n");
    // SystemRoot in the machine hive supplies <$WINDIR> and every folder built under it below.
    writeHive("etc",
        "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion]\n"
        "\"SystemRoot\"=\"D:\\\\WINNT\"\n");
    FakeSource source;
    source.folders = {{5, QStringLiteral("/home/u/Docs")}};
    const TPathMacros macros(source);
    EXPECT_EQ(macros.Value(QStringLiteral("<$PERSONAL>")), QStringLiteral("/home/u/Docs"));
    EXPECT_EQ(macros.Value(QStringLiteral("<$DESKTOP>")), QStringLiteral("/home/u/Schreibtisch"));
    // No hive value names a profile, so /home/u and its parent /home are derived from the folders
    // given above.
    EXPECT_EQ(macros.Value(QStringLiteral("<$PROFILE>")), QStringLiteral("/home/u"));
    EXPECT_EQ(macros.Value(QStringLiteral("<$PROFILES>")), QStringLiteral("/home"));
    // With no common start menu known, the user's Start Menu value answers the common one too.
    EXPECT_EQ(macros.Value(QStringLiteral("<$COMMONSTARTMENU>")), QStringLiteral("/home/u/menu"));
    EXPECT_EQ(macros.Value(QStringLiteral("<$LOCALSETTINGS>")), QStringLiteral("/home/u/local"));
    // The first entry of the user's own PATH, without its final separator.
    EXPECT_EQ(macros.Value(QStringLiteral("<$PATH>")), QStringLiteral("/home/u/bin"));
    EXPECT_EQ(macros.Value(QStringLiteral("<$WINDIR>")), QStringLiteral("D:\\WINNT"));
    EXPECT_EQ(macros.Value(QStringLiteral("<$WINDIR2>")), QStringLiteral("D:\\WINNT"));
    // Once a Windows folder is known, <$TEMP> is built under it, even though the source's temp
    // folder is /tmp. The control-panel macros get the folder name Systemsteuerung.
    EXPECT_EQ(macros.Value(QStringLiteral("<$TEMP>")), QStringLiteral("D:\\WINNT/Temp"));
    EXPECT_EQ(macros.Value(QStringLiteral("<$SYSCPLDIR>")), QStringLiteral("D:\\WINNT/Systemsteuerung"));
    EXPECT_EQ(macros.Value(QStringLiteral("<$CONTROLS>")), QStringLiteral("D:\\WINNT/Systemsteuerung"));
}

TEST_F(PathSolveTest, LinuxFoldersStandInForTheShellFolders)
{
    // Uses the real system source, so values depend on the home folder and on the user-dirs.dirs
    // written into the fixture's config folder.
    const QString home = QDir::homePath();
    QDir().mkpath(m_dir.filePath(QStringLiteral("config")));
    TestSupport::writeFile(m_dir.filePath(QStringLiteral("config/user-dirs.dirs")),
        "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    // The first entry's trailing slash is dropped, just as with the PATH taken from the hive.
    qputenv("PATH", "/opt/tools/bin/:/usr/bin:/bin");
    const TPathMacros macros {TSystemPathSolveSource()};
    EXPECT_EQ(macros.SolvePath(QStringLiteral("<$PERSONAL>/Orlenta/")), home + QStringLiteral("/Dokumente/Orlenta/"));
    EXPECT_EQ(macros.Value(QStringLiteral("<$MYMUSIC>")), home + QStringLiteral("/Musik"));
    // <$APPDATA> and <$COMMONAPPDATA> follow the XDG_CONFIG_HOME and XDG_CONFIG_DIRS set in SetUp.
    EXPECT_EQ(macros.Value(QStringLiteral("<$APPDATA>")), m_dir.filePath(QStringLiteral("config")));
    EXPECT_EQ(macros.Value(QStringLiteral("<$PROFILE>")), home);
    EXPECT_EQ(macros.Value(QStringLiteral("<$PATH>")), QStringLiteral("/opt/tools/bin"));
    EXPECT_EQ(macros.Value(QStringLiteral("<$TEMP>")), QStringLiteral("/tmp"));
    EXPECT_EQ(macros.Value(QStringLiteral("<$COMMONAPPDATA>")), m_dir.filePath(QStringLiteral("etc")));
    // Linux has no Windows folder, drive or control panel: those macros stay in the text.
    EXPECT_EQ(macros.SolvePath(QStringLiteral("<$WINDIR>|<$SYSDRIVE>|<$CONTROLS>")),
        QStringLiteral("<$WINDIR>|<$SYSDRIVE>|<$CONTROLS>"));
    // The length of the macro table is pinned, so adding or removing a macro means updating this
    // count.
    EXPECT_EQ(PathSolveTable().size(), 46);
}

} // namespace
