#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QLineEdit;

// Refuses what a line edit's rule does not accept, key by key: the rule sees the text the edit
// would hold with the selection replaced by what was typed, and each typed character. A paste is
// filtered as if its text were typed; control keys (Backspace and the like) always pass.
class TTypingFilter : public QObject
{
    Q_OBJECT

public:
    using Rule = std::function<bool(const QString &resulting, QChar typed)>;

    // The filter lives as long as the edit.
    static void Install(QLineEdit &edit, Rule accepts);
    // Whether `event` on `edit` types something `accepts` refuses.
    static bool Refuses(const QLineEdit &edit, const QKeyEvent &event, const Rule &accepts);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TTypingFilter(QLineEdit &edit, Rule accepts);
    Rule m_accepts;
};
