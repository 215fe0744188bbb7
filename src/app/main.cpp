// orlenta: the window. `orlenta FOLDER` opens with that folder selected and loaded.
#include "Application.h"
#include "MainWindow.h"

#include <QDir>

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
    TOrlentaApplication app(argc, argv);
    TformMain::TOptions options;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith(u'-')) {
            options.startFolder = QDir(arguments[i]).absolutePath();
            break;
        }
    }
    TformMain window(options);
    window.show();
    return QApplication::exec();
}
