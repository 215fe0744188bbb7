#pragma once

#include <QValidator>

#include <functional>

class QLineEdit;

// Refuses what a line edit's rule does not accept, however the text comes: typed, pasted from a
// key or the context menu, dropped or composed by an input method. The rule sees the text the edit
// would hold and each character that comes in; a change that shortens the text always passes, so
// Backspace and Delete work even on a value the rule would not take.
class TTypingFilter : public QValidator
{
    Q_OBJECT

public:
    using Rule = std::function<bool(const QString &resulting, QChar typed)>;

    // The filter lives as long as the edit.
    static void Install(QLineEdit &edit, Rule accepts);

    State validate(QString &input, int &position) const override;

private:
    TTypingFilter(QLineEdit &edit, Rule accepts);
    QString m_before; // the edit's text before the change being validated
    Rule m_accepts;
};
