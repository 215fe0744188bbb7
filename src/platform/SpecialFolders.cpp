#include "SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace SpecialFolders {
namespace {

QString withoutFinalSeparator(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path == QLatin1String("/") ? QString() : path;
}

QString standard(QStandardPaths::StandardLocation location)
{
    return withoutFinalSeparator(QStandardPaths::writableLocation(location));
}

// $XDG_CONFIG_DIRS' first folder, /etc/xdg by default.
QString systemConfigFolder()
{
    const QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    return withoutFinalSeparator(dirs.isEmpty() ? QStringLiteral("/etc/xdg") : dirs.first());
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash > 0 ? path.left(slash) : QString();
}

} // namespace

QString path(int csidl)
{
    switch (csidl) {
    case 0: // the desktop, root of the shell's namespace
    case 16: // the desktop folder
        return standard(QStandardPaths::DesktopLocation);
    case 2: // Start menu programs
    case 11: // Start menu: the user's application launchers
        return standard(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    case 5: // documents
    case 12:
        return standard(QStandardPaths::DocumentsLocation);
    case 7: // programs started at log-in
        return standard(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    case 13:
        return standard(QStandardPaths::MusicLocation);
    case 14:
        return standard(QStandardPaths::MoviesLocation);
    case 20:
        return QStringLiteral("/usr/share/fonts");
    case 21:
        return standard(QStandardPaths::TemplatesLocation);
    case 22: // all users' Start menu and programs
    case 23:
        return QStringLiteral("/usr/share/applications");
    case 24: // all users' programs started at log-in
        return systemConfigFolder() + QStringLiteral("/autostart");
    case 26: // application data that roams with the user: settings
        return standard(QStandardPaths::GenericConfigLocation);
    case 28: // local application data
        return standard(QStandardPaths::GenericDataLocation);
    case 35: // all users' application data
        return systemConfigFolder();
    case 38: // add-on programs, one folder each
        return QStringLiteral("/opt");
    case 40:
        return withoutFinalSeparator(QDir::homePath());
    case 43: // components shared by programs
        return QStringLiteral("/usr/lib");
    case 46: // all users' documents: the folder shared with others
        return standard(QStandardPaths::PublicShareLocation);
    case 62: // the folder that holds the users' home folders
        return parentOf(withoutFinalSeparator(QDir::homePath()));
    default: // favorites, recent documents, Send To, network and printer shortcuts, ...
        return QString();
    }
}

QString windowsDirectory()
{
    return QString();
}

QString systemDirectory()
{
    return QString();
}

QString firstPathEntry()
{
    return withoutFinalSeparator(qEnvironmentVariable("PATH").section(u':', 0, 0));
}

QString systemTempFolder()
{
    return QStringLiteral("/tmp");
}

} // namespace SpecialFolders
