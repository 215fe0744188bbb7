#pragma once

#include <QString>

#include <functional>

// How the core shows a message or asks the user something. Each front end installs its hooks: the
// command line's print or answer from its options, a graphical one would show modal boxes.
// Without a hook, messages go to standard error, questions are answered "no" and input queries
// are cancelled: nothing is done that the user did not agree to.
namespace MessageHooks {

enum class TMessageKind { Error, Warning, Information };

// Shows `text`; for an error or warning box, with an OK button.
using ShowMessageHook = std::function<void(TMessageKind kind, const QString &text)>;
// Asks a yes/no question; `defaultYes` tells which button is the default. Returns true for yes.
using QuestionHook = std::function<bool(const QString &text, bool defaultYes)>;
// Asks for a line of text; `value` holds the proposal and receives the answer. Returns false when
// the user cancels (then `value` is left as it was).
using InputQueryHook = std::function<bool(const QString &caption, const QString &prompt, QString &value)>;

struct THooks
{
    ShowMessageHook showMessage {};
    QuestionHook askQuestion {};
    InputQueryHook inputQuery {};
};

// Installs `hooks` (an empty member means the default behaviour) and returns the ones before.
THooks install(THooks hooks);
const THooks &installed();

void showMessage(TMessageKind kind, const QString &text);
inline void showError(const QString &text)
{
    showMessage(TMessageKind::Error, text);
}
inline void showInformation(const QString &text)
{
    showMessage(TMessageKind::Information, text);
}
bool askQuestion(const QString &text, bool defaultYes = false);
bool inputQuery(const QString &caption, const QString &prompt, QString &value);

// Installs hooks for its lifetime and puts the earlier ones back when it ends (tests, nested
// front ends).
class TScopedHooks
{
public:
    explicit TScopedHooks(THooks hooks)
        : m_previous(install(std::move(hooks)))
    { }
    ~TScopedHooks() { install(std::move(m_previous)); }
    TScopedHooks(const TScopedHooks &) = delete;
    TScopedHooks &operator=(const TScopedHooks &) = delete;

private:
    THooks m_previous;
};

} // namespace MessageHooks
