// orlenta: the window. `orlenta FOLDER` opens with that folder selected and loaded.
#include "Icons.h"
#include "MainWindow.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt would stop with a platform-plugin error; say what to do instead.
bool hasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orlenta"));
    // The installed desktop entry's name: desktops match the running window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orlenta.Orlenta"));
    QApplication::setWindowIcon(Icons::application());
    TformMain window;
    window.show();
    return QApplication::exec();
}
