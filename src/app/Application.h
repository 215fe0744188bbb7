#pragma once

#include <QApplication>

#include <functional>

// The window's application object. An exception that escapes an event handler would end the
// program in the event loop; here it is caught, shown in an error box over the active window, and
// the program goes on.
class TOrlentaApplication : public QApplication
{
public:
    TOrlentaApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an error message; the default is a box over the active window. Tests replace it.
    using ErrorReporter = std::function<void(const QString &text)>;
    void SetErrorReporter(ErrorReporter reporter) { m_errorReporter = std::move(reporter); }
    void ReportError(const QString &text) const;

private:
    ErrorReporter m_errorReporter;
};
