// orlenta: the window. `orlenta FOLDER` opens with that folder selected and loaded; given a file
// (as the desktop passes files it opens with Orlenta), the file's folder.
#include "Application.h"
#include "Icons.h"
#include "MainWindow.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// Without a display Qt would stop with a platform-plugin error; say what to do instead.
bool hasDisplay()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The folder named on the command line, or the folder of the file named there; empty when none is
// named or what is named does not exist (said on standard error).
QString folderToOpen(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(u'-'))
            continue;
        const QFileInfo given(arguments[i]);
        if (!given.exists()) {
            std::fprintf(stderr, "orlenta: %s does not exist\n", qPrintable(arguments[i]));
            return QString();
        }
        return QDir::cleanPath(given.isDir() ? given.absoluteFilePath() : given.absolutePath());
    }
    return QString();
}

} // namespace

int main(int argc, char **argv)
{
    if (!hasDisplay()) {
        std::fputs("orlenta: no display to show the window on; run it under X or Wayland, or try "
                   "`xvfb-run make run`, or use the command line: orlenta-cli --help\n",
            stderr);
        return 1;
    }
    TOrlentaApplication app(argc, argv);
    // The installed desktop entry's name: desktops match the running window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orlenta.Orlenta"));
    QApplication::setWindowIcon(Icons::application());
    TformMain window({QString(), folderToOpen(QCoreApplication::arguments())});
    window.show();
    return QApplication::exec();
}
