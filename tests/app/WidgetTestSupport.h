#pragma once

// What the widget tests share: the one QApplication of the test program (offscreen, made on
// first use) and finding a window's parts by their object names.
#include <QApplication>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace WidgetTestSupport {

inline QApplication &application()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char *argv[] = {name, nullptr};
    // Left to the end of the process: destroyed among the exit handlers, it would take down the
    // input devices Qt Test's simulated clicks and keys made after its own state is gone.
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// The child of `root` named `name`, failing the test when there is none.
template <typename T>
T *child(const QObject &root, const char *name)
{
    T *found = root.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no " << name;
    return found;
}

} // namespace WidgetTestSupport
