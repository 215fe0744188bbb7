/*
 * Wraps QApplication's event dispatch so that an exception from a handler becomes an error message
 * instead of ending the program.
 */
#include "Application.h"

#include "platform/Exceptions.h"

#include <QMessageBox>

#include <exception>
#include <new>

TOrlentaApplication::TOrlentaApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Orlenta"));
    setApplicationDisplayName(QStringLiteral("Orlenta"));
}

bool TOrlentaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception &error) {
        ReportError(error.message());
    } catch (const std::bad_alloc &) {
        // Caught ahead of std::exception, its base, so the out-of-memory text is shown; other
        // exception types still propagate.
        ReportError(QStringLiteral("Orlenta ran out of memory; the last operation was not completed."));
    } catch (const std::exception &error) {
        ReportError(QString::fromUtf8(error.what()));
    }
    // Reached only after a caught exception, so the event counts as unhandled.
    return false;
}

void TOrlentaApplication::ReportError(const QString &text) const
{
    if (m_errorReporter) {
        m_errorReporter(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
        QApplication::activeWindow());
    // Plain text keeps a message that holds markup from being rendered.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
