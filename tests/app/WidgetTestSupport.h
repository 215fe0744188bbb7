#pragma once

// What the widget tests share: the one application object of the test program (offscreen, made on
// first use) and finding a window's parts by their object names.
#include "app/Application.h"
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace WidgetTestSupport {

// The application is never destroyed: the input devices Qt Test's simulated clicks register are
// kept in a list that exit tears down before a static application, and the application's end would
// then unregister its devices from that list after it is gone.
inline TOrlentaApplication &application()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char *argv[] = {name, nullptr};
    static auto *app = new TOrlentaApplication(argc, argv);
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

// Waits, running the event loop, until `done` holds or `milliseconds` pass; returns `done()`.
inline bool waitFor(const std::function<bool()> &done, int milliseconds = 10000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Answers the next message box that opens with `button`, as a user would click it, and keeps its
// text in `seen` (when given). Boxes run their own event loop, so the answer comes from a timer.
inline void answerNextBox(QMessageBox::StandardButton button, QString *seen = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (seen)
            *seen = box->text();
        if (QAbstractButton *clicked = box->button(button))
            clicked->click();
        else
            ADD_FAILURE() << "the box \"" << box->text().toStdString() << "\" has no such button";
        if (!box->button(button))
            box->done(QMessageBox::Cancel);
        timer->deleteLater();
    });
    timer->start();
}

// Lets `answer` fill in and close the next dialog of type `Dialog` that opens, as a user would.
// Like a box, the dialog runs its own event loop, so the answer comes from a timer.
template <typename Dialog>
void answerNextDialog(std::function<void(Dialog &)> answer)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer = std::move(answer)] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        answer(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the answer left the dialog open";
            dialog->reject();
        }
    });
    timer->start();
}

// What mutagen reads from `path` with `script` (its JSON output); null without python3-mutagen.
// Any other failure of the script fails the test, with what Python said.
inline QJsonDocument mutagenReads(const QString &script, const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "python3 did not run or end";
        return {};
    }
    const QByteArray errors = python.readAllStandardError();
    if (python.exitCode() != 0) {
        if (!errors.contains("No module named 'mutagen'"))
            ADD_FAILURE() << "mutagen failed on " << path.toStdString() << ": " << errors.toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput());
}

// The OK button of a dialog's button box.
inline QPushButton *okButton(const QWidget &dialog)
{
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    return buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
}

} // namespace WidgetTestSupport
