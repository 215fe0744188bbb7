#include "TypingFilter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

TTypingFilter::TTypingFilter(QLineEdit &edit, Rule accepts)
    : QObject(&edit)
    , m_accepts(std::move(accepts))
{
    edit.installEventFilter(this);
}

void TTypingFilter::Install(QLineEdit &edit, Rule accepts)
{
    new TTypingFilter(edit, std::move(accepts));
}

bool TTypingFilter::Refuses(const QLineEdit &edit, const QKeyEvent &event, const Rule &accepts)
{
    const bool paste = event.matches(QKeySequence::Paste);
    const QString typed = paste ? QGuiApplication::clipboard()->text() : event.text();
    if (typed.isEmpty())
        return false;
    QString resulting = edit.text();
    if (edit.hasSelectedText())
        resulting.replace(edit.selectionStart(), edit.selectedText().size(), typed);
    else
        resulting.insert(edit.cursorPosition(), typed);
    for (const QChar c : typed)
        if (c.unicode() >= 32 && !accepts(resulting, c))
            return true;
    return false;
}

bool TTypingFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    return Refuses(*static_cast<QLineEdit *>(watched), *static_cast<QKeyEvent *>(event), m_accepts);
}
