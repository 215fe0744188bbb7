/*
 * Builds a list of "<$NAME>=path" entries from a TPathSolveSource and the settings store, then
 * replaces those macro names in text with their paths. build runs once per object in a fixed
 * order. It sets computed folders, then special folders by number from the table, then
 * settings-store values for names still empty, then copies between names, then the derived drive,
 * profile, Windows, temporary, system and control-panel entries. Most later steps fill only what
 * earlier ones left empty. SolvePath only reads the finished list, and the free SolvePath keeps
 * one object built from the system source for the whole run.
 */
#include "PathSolve.h"

#include "Settings.h"
#include "platform/NameValueList.h"
#include "platform/SpecialFolders.h"

namespace {

const QString ShellFoldersKey
    = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\");
const QString WindowsKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\");
const QString WindowsNtKey = QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\");
const QString SetupKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Setup\\");
const QString InstallerKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\");
const QString ControlPanelKey = QStringLiteral("Software\\CLASSES\\CLSID\\{21EC2020-3AEA-1069-A2DD-08002B30309D}\\");
// Appended directly to a folder path, so it carries its own leading separator.
const QString QuickLaunch = QStringLiteral("/Microsoft/Internet Explorer/Quick Launch");

QString macro(const char *name)
{
    // macro("WINDIR") gives "<$WINDIR>", the form used both for names in the list and in the
    // searched text.
    return QStringLiteral("<$") + QLatin1String(name) + u'>';
}

bool readString(quint32 root, const QString &key, const QString &name, QString &value)
{
    // Always reads the 32-bit view. fallBack treats a false result as nothing found.
    return ReadRegString(root, u'\\' + key, name, 32, value);
}

// The folder that holds `path`, without a final separator.
QString parentFolder(const QString &path)
{
    // Only "/" counts as a separator: "/home/u/Desktop" gives "/home/u", while "/Desktop",
    // "Desktop" or a path with only backslashes gives an empty string.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash > 0 ? path.left(slash) : QString();
}

} // namespace

const QList<TPathSolveConfig> &PathSolveTable()
{
    // Built once, on the first call. Rows with -1 have no special folder and get their values in
    // build's other steps. COMMONDOCUMENTS is listed twice, so it gets two equal entries.
    static const QList<TPathSolveConfig> table = {
        {-1, "SYSDRIVE"},
        {36, "WINDIR"},
        {-1, "WINDIR2"},
        {37, "SYSDIR"},
        {-1, "SYSDIR2"},
        {20, "FONTS"},
        {3, "CONTROLS"},
        {-1, "SYSCPLDIR"},
        {-1, "PATH"},
        {38, "PROGRAMFILES"},
        {43, "COMMONPROGRAMFILES"},
        {62, "PROFILES"},
        {40, "PROFILE"},
        {26, "APPDATA"},
        {-1, "QUICKLAUNCH"},
        {0, "ADESKTOP"},
        {16, "DESKTOP"},
        {6, "FAVORITES"},
        {-1, "LOCALSETTINGS"},
        {28, "LOCALAPPDATA"},
        {5, "PERSONAL"},
        {12, "MYDOCUMENTS"},
        {13, "MYMUSIC"},
        {14, "MYVIDEO"},
        {19, "NETHOOD"},
        {27, "PRINTHOOD"},
        {8, "RECENT"},
        {9, "SENDTO"},
        {11, "STARTMENU"},
        {2, "PROGRAMS"},
        {29, "ALTSTARTUP"},
        {7, "STARTUP"},
        {21, "TEMPLATES"},
        {35, "COMMONAPPDATA"},
        {-1, "COMMONQUICKLAUNCH"},
        {25, "COMMONDESKTOP"},
        {46, "COMMONDOCUMENTS"},
        {46, "COMMONDOCUMENTS"},
        {53, "COMMONMUSIC"},
        {55, "COMMONVIDEO"},
        {31, "COMMONFAVORITES"},
        {22, "COMMONSTARTMENU"},
        {23, "COMMONPROGRAMS"},
        {30, "COMMONALTSTARTUP"},
        {24, "COMMONSTARTUP"},
        {45, "COMMONTEMPLATES"},
    };
    return table;
}

// --- TSystemPathSolveSource ----------------------------------------------------------------------

QString TSystemPathSolveSource::SpecialFolder(int csidl) const
{
    // The system source passes each question on to SpecialFolders unchanged.
    return SpecialFolders::path(csidl);
}

QString TSystemPathSolveSource::WindowsDirectory() const
{
    return SpecialFolders::windowsDirectory();
}

QString TSystemPathSolveSource::SystemDirectory() const
{
    return SpecialFolders::systemDirectory();
}

QString TSystemPathSolveSource::FirstPathEntry() const
{
    return SpecialFolders::firstPathEntry();
}

QString TSystemPathSolveSource::SystemTempFolder() const
{
    return SpecialFolders::systemTempFolder();
}

// --- TPathMacros ---------------------------------------------------------------------------------

TPathMacros::TPathMacros(const TPathSolveSource &source)
{
    build(source);
}

QString TPathMacros::Value(const QString &name) const
{
    return NameValueList::value(m_macros, name);
}

void TPathMacros::SetValue(const QString &name, const QString &value)
{
    NameValueList::setValue(m_macros, name, value);
}

QString TPathMacros::lookUpFolder(const TPathSolveSource &source, int csidl) const
{
    // The source's answer wins. The settings-store lookups below are tried only when it is empty,
    // and only for the numbers listed.
    QString path = source.SpecialFolder(csidl);
    if (!path.isEmpty())
        return path;
    QString value;
    switch (csidl) {
    case 6:
        readString(HKEY_CURRENT_USER, ShellFoldersKey, QStringLiteral("Favorites"), value);
        break;
    case 21:
        readString(HKEY_CURRENT_USER, ShellFoldersKey, QStringLiteral("Templates"), value);
        break;
    case 31:
        readString(HKEY_LOCAL_MACHINE, ShellFoldersKey, QStringLiteral("Common Favorites"), value);
        break;
    case 45:
        readString(HKEY_LOCAL_MACHINE, ShellFoldersKey, QStringLiteral("Common Templates"), value);
        break;
    case 46:
        readString(HKEY_LOCAL_MACHINE, ShellFoldersKey, QStringLiteral("Common Documents"), value);
        break;
    case 35:
        // Recurses once: 26 is not in the switch, so an empty special folder for 26 ends the chain
        // with an empty result.
        value = lookUpFolder(source, 26);
        break;
    case 36:
        value = source.WindowsDirectory();
        break;
    case 37:
        value = source.SystemDirectory();
        break;
    case 38:
        readString(HKEY_LOCAL_MACHINE, WindowsKey, QStringLiteral("ProgramFilesDir"), value);
        break;
    default:
        break;
    }
    return value;
}

void TPathMacros::fallBack(const QString &name, quint32 root, const QString &key, const QString &valueName,
    const QString &cut, const QString &suffix)
{
    // Does nothing once the name has a value, so the first fallBack call for a name that finds
    // text decides that name.
    if (!Value(name).isEmpty())
        return;
    QString text;
    if (!readString(root, key, valueName, text))
        return;
    // With cut ";", a PATH of "C:\Tools\;C:\Bin" keeps "C:\Tools\" and then loses the trailing
    // backslash, giving "C:\Tools".
    if (!cut.isEmpty() && text.contains(cut)) {
        text = text.left(text.indexOf(cut));
        while (text.endsWith(u'/') || text.endsWith(u'\\'))
            text.chop(1);
    }
    // The suffix goes only onto a found value: "C:\Windows" with "/Temp" gives "C:\Windows/Temp",
    // while an empty text stays empty.
    SetValue(name, text.isEmpty() ? QString() : text + suffix);
}

void TPathMacros::copyWhenEmpty(const QString &name, const QString &from)
{
    if (Value(name).isEmpty())
        SetValue(name, Value(from));
}

void TPathMacros::build(const TPathSolveSource &source)
{
    // 1. Computed folders.
    SetValue(macro("LOCALSETTINGS"), QString());
    // Each name set in this step has -1 in the table, so step 2 adds no second entry for it.
    SetValue(macro("WINDIR2"), source.WindowsDirectory());
    SetValue(macro("SYSDIR2"), source.SystemDirectory());
    if (source.HasQuickLaunch()) {
        const QString appData = lookUpFolder(source, 26);
        const QString commonAppData = lookUpFolder(source, 35);
        SetValue(macro("QUICKLAUNCH"), appData.isEmpty() ? QString() : appData + QuickLaunch);
        SetValue(macro("COMMONQUICKLAUNCH"), commonAppData.isEmpty() ? QString() : commonAppData + QuickLaunch);
    }

    // 2. The special folders, in table order (the list may hold a name twice).
    for (const TPathSolveConfig &row : PathSolveTable()) {
        // Rows with -1 are filled by other steps. An empty path adds no entry, which leaves the
        // name to the fallbacks of step 3.
        if (row.Folder < 0)
            continue;
        const QString path = lookUpFolder(source, row.Folder);
        // The entry is appended directly rather than through SetValue, so a name listed twice in
        // the table gets two entries.
        if (!path.isEmpty())
            m_macros.append(macro(row.Name) + u'=' + path);
    }

    // 3. What the settings store knows.
    const struct
    {
        const char *macro;
        quint32 root;
        const QString &key;
        const char *value;
    } fallBacks[] = {
        {"COMMONDESKTOP", HKEY_LOCAL_MACHINE, ShellFoldersKey, "Common Desktop"},
        {"COMMONAPPDATA", HKEY_LOCAL_MACHINE, ShellFoldersKey, "Common AppData"},
        {"COMMONSTARTUP", HKEY_LOCAL_MACHINE, ShellFoldersKey, "Common Startup"},
        {"COMMONSTARTMENU", HKEY_LOCAL_MACHINE, ShellFoldersKey, "Common Start Menu"},
        {"COMMONPROGRAMS", HKEY_LOCAL_MACHINE, ShellFoldersKey, "Common Programs"},
        {"COMMONFAVORITES", HKEY_LOCAL_MACHINE, ShellFoldersKey, "Common Favorites"},
        {"COMMONTEMPLATES", HKEY_LOCAL_MACHINE, ShellFoldersKey, "Common Templates"},
        {"COMMONDOCUMENTS", HKEY_LOCAL_MACHINE, ShellFoldersKey, "Common Documents"},
        {"COMMONPROGRAMFILES", HKEY_LOCAL_MACHINE, WindowsKey, "CommonFilesDir"},
        {"PROGRAMFILES", HKEY_LOCAL_MACHINE, WindowsKey, "ProgramFilesDir"},
        {"DESKTOP", HKEY_CURRENT_USER, ShellFoldersKey, "Desktop"},
        {"APPDATA", HKEY_CURRENT_USER, ShellFoldersKey, "AppData"},
        {"STARTUP", HKEY_CURRENT_USER, ShellFoldersKey, "Startup"},
        {"STARTMENU", HKEY_CURRENT_USER, ShellFoldersKey, "Start Menu"},
        {"PROGRAMS", HKEY_CURRENT_USER, ShellFoldersKey, "Programs"},
        {"FAVORITES", HKEY_CURRENT_USER, ShellFoldersKey, "Favorites"},
        {"TEMPLATES", HKEY_CURRENT_USER, ShellFoldersKey, "Templates"},
        {"PERSONAL", HKEY_CURRENT_USER, ShellFoldersKey, "Personal"},
        {"LOCALAPPDATA", HKEY_CURRENT_USER, ShellFoldersKey, "Local AppData"},
        {"LOCALSETTINGS", HKEY_CURRENT_USER, ShellFoldersKey, "Local Settings"},
    };
    // Each row fills only a name that is still empty after step 2, so the special folders take
    // precedence.
    for (const auto &entry : fallBacks)
        fallBack(macro(entry.macro), entry.root, entry.key, QLatin1String(entry.value));
    // PATH keeps its text only up to the first ";", so only the first entry of the stored variable
    // is used.
    fallBack(
        macro("PATH"), HKEY_CURRENT_USER, QStringLiteral("Environment\\"), QStringLiteral("PATH"), QStringLiteral(";"));
    // The user's own PATH variable, when the settings name none.
    if (Value(macro("PATH")).isEmpty())
        SetValue(macro("PATH"), source.FirstPathEntry());

    // 4. Copies.
    copyWhenEmpty(macro("COMMONALTSTARTUP"), macro("COMMONSTARTUP"));
    copyWhenEmpty(macro("COMMONSTARTMENU"), macro("STARTMENU"));
    copyWhenEmpty(macro("COMMONPROGRAMS"), macro("PROGRAMS"));
    copyWhenEmpty(macro("COMMONFAVORITES"), macro("FAVORITES"));
    copyWhenEmpty(macro("ALTSTARTUP"), macro("STARTUP"));

    // 5. The drive of the Windows folder; Linux paths have none.
    const QString windowsFolder = Value(macro("WINDIR"));
    // Only the drive-letter form counts: "C:\Windows" gives "C:", while a path such as
    // "/usr/share" sets no SYSDRIVE.
    if (windowsFolder.size() >= 2 && windowsFolder.at(1) == u':' && windowsFolder.at(0).isLetter())
        SetValue(macro("SYSDRIVE"), windowsFolder.left(2));

    // 6. Profiles.
    if (Value(macro("PROFILE")).isEmpty())
        SetValue(macro("PROFILE"), parentFolder(Value(macro("DESKTOP"))));
    // PROFILE was filled just above from the parent of DESKTOP, so "/home/u/Desktop" gives PROFILE
    // "/home/u" and then PROFILES "/home". Each is set only when it is empty.
    if (Value(macro("PROFILES")).isEmpty())
        SetValue(macro("PROFILES"), parentFolder(Value(macro("PROFILE"))));

    // 7. The Windows and system folders from the settings store.
    fallBack(macro("WINDIR"), HKEY_LOCAL_MACHINE, WindowsNtKey, QStringLiteral("SystemRoot"));
    // The calls are tried in order, each only while WINDIR is still empty: SystemRoot first, then
    // PathName, then SystemRoot under the Windows key.
    fallBack(macro("WINDIR"), HKEY_LOCAL_MACHINE, WindowsNtKey, QStringLiteral("PathName"));
    fallBack(macro("SYSDIR"), HKEY_LOCAL_MACHINE, SetupKey, QStringLiteral("WinDir"));
    fallBack(macro("WINDIR"), HKEY_LOCAL_MACHINE, WindowsKey, QStringLiteral("SystemRoot"));
    // Runs after the WINDIR fallbacks, so WINDIR2 can take a WINDIR found only in the settings
    // store.
    copyWhenEmpty(macro("WINDIR2"), macro("WINDIR"));

    // 8. The machine's temporary folder.
    fallBack(macro("TEMP"), HKEY_LOCAL_MACHINE, WindowsNtKey, QStringLiteral("SystemRoot"), QString(),
        QStringLiteral("/Temp"));
    // Uses the same three values as for WINDIR, each with "/Temp" appended. The source's temporary
    // folder is the last resort.
    fallBack(macro("TEMP"), HKEY_LOCAL_MACHINE, WindowsNtKey, QStringLiteral("PathName"), QString(),
        QStringLiteral("/Temp"));
    fallBack(macro("TEMP"), HKEY_LOCAL_MACHINE, WindowsKey, QStringLiteral("SystemRoot"), QString(),
        QStringLiteral("/Temp"));
    if (Value(macro("TEMP")).isEmpty())
        SetValue(macro("TEMP"), source.SystemTempFolder());

    // 9.
    fallBack(macro("SYSDIR"), HKEY_LOCAL_MACHINE, SetupKey, QStringLiteral("SysDir"));
    // Continues the SYSDIR chain started in step 7. SYSDIR2 copies whatever the chain ends with.
    fallBack(macro("SYSDIR"), HKEY_LOCAL_MACHINE, InstallerKey, QStringLiteral("InstallerLocation"));
    copyWhenEmpty(macro("SYSDIR2"), macro("SYSDIR"));

    // 10. The control panel folder below the Windows folder, where there is one.
    const QString windir = Value(macro("WINDIR"));
    if (!windir.isEmpty()) {
        QString name;
        // Reads the key's value with an empty name. When that is empty a fixed default folder name
        // is used, so SYSCPLDIR is set whenever WINDIR is.
        readString(HKEY_LOCAL_MACHINE, ControlPanelKey, QString(), name);
        SetValue(macro("SYSCPLDIR"), windir + u'/' + (name.isEmpty() ? QStringLiteral("Systemsteuerung") : name));
    }
    // CONTROLS falls back to SYSCPLDIR, which stays unset when WINDIR is empty.
    copyWhenEmpty(macro("CONTROLS"), macro("SYSCPLDIR"));
}

QString TPathMacros::SolvePath(const QString &text) const
{
    QString result = text;
    // Regular-expression mode is marked at the start of the text or after "=". In that mode the
    // inserted paths are escaped.
    const bool regularExpression
        = result.startsWith(QLatin1String("<regexpr>")) || result.contains(QLatin1String("=<regexpr>"));
    // Walks the list from the end, so a later entry for a name is used first. Once it is replaced,
    // the name is gone from the text and earlier entries for it find nothing.
    for (qsizetype i = m_macros.size() - 1; i >= 0; --i) {
        const QString name = NameValueList::nameOf(m_macros.at(i));
        if (name.isEmpty() || !result.contains(name, Qt::CaseSensitive))
            continue;
        QString value = NameValueList::valueOf(m_macros.at(i));
        if (regularExpression) {
            // Backslashes are doubled first, so the backslashes added for "(", ")" and "." are not
            // doubled again. "a.b" becomes "a\.b".
            value.replace(u'\\', QLatin1String("\\\\"));
            value.replace(u'(', QLatin1String("\\("));
            value.replace(u')', QLatin1String("\\)"));
            value.replace(u'.', QLatin1String("\\."));
        }
        result.replace(name, value, Qt::CaseInsensitive);
    }
    return result;
}

QString SolvePath(const QString &text)
{
    // Built on the first call from the system source and kept for the whole run, so later changes
    // to folders or to the settings store are not seen.
    static const TPathMacros macros {TSystemPathSolveSource()};
    return macros.SolvePath(text);
}
