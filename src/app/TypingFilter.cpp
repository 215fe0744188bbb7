#include "TypingFilter.h"

#include <QLineEdit>

TTypingFilter::TTypingFilter(QLineEdit &edit, Rule accepts)
    : QValidator(&edit)
    , m_before(edit.text())
    , m_accepts(std::move(accepts))
{
    // The edit validates its text after changing it: keep the text it had before.
    connect(&edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_before = text; });
    edit.setValidator(this);
}

void TTypingFilter::Install(QLineEdit &edit, Rule accepts)
{
    new TTypingFilter(edit, std::move(accepts));
}

QValidator::State TTypingFilter::validate(QString &input, int &) const
{
    const QString &before = m_before;
    if (input.size() < before.size())
        return Acceptable;
    // Only what comes in is checked: a loaded value the rule would not take stays editable.
    qsizetype prefix = 0;
    while (prefix < before.size() && before.at(prefix) == input.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (
        suffix < before.size() - prefix && before.at(before.size() - 1 - suffix) == input.at(input.size() - 1 - suffix))
        ++suffix;
    for (qsizetype i = prefix; i < input.size() - suffix; ++i)
        if (input.at(i).unicode() >= 32 && !m_accepts(input, input.at(i)))
            return Invalid;
    return Acceptable;
}
