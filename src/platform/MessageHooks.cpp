/*
 * Passes messages, yes/no questions and text queries to the hooks the front end installed, and
 * prints to standard error when a hook is empty. All three hooks live in one function-local
 * static, so install() swaps them as a set and every later call sees the newest set.
 */
#include "MessageHooks.h"

#include <cstdio>
#include <utility>

namespace MessageHooks {
namespace {

// The one piece of state: what the front end installed.
THooks &hooks()
{
    // Built on the first call, so install() and the show/ask functions can run before or after
    // other static objects are set up.
    static THooks installedHooks;
    return installedHooks;
}

const char *prefix(TMessageKind kind)
{
    switch (kind) {
    case TMessageKind::Error:
        return "Error: ";
    case TMessageKind::Warning:
        return "Warning: ";
    case TMessageKind::Information:
        break;
    }
    return "";
}

void printLine(const char *prefixText, const QString &text)
{
    std::fprintf(stderr, "%s%s\n", prefixText, text.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace

THooks install(THooks newHooks)
{
    // The previous set is handed back so that TScopedHooks can restore it later.
    return std::exchange(hooks(), std::move(newHooks));
}

const THooks &installed()
{
    return hooks();
}

void showMessage(TMessageKind kind, const QString &text)
{
    if (hooks().showMessage) {
        hooks().showMessage(kind, text);
        return;
    }
    printLine(prefix(kind), text);
}

bool askQuestion(const QString &text, bool defaultYes)
{
    if (hooks().askQuestion)
        return hooks().askQuestion(text, defaultYes);
    // Without a hook the question is only printed and answered false, whatever `defaultYes` says.
    printLine("", text + QStringLiteral(" [no one to ask: no]"));
    return false;
}

bool inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    if (hooks().inputQuery)
        return hooks().inputQuery(caption, prompt, value);
    printLine("", caption + QStringLiteral(": ") + prompt + QStringLiteral(" [no one to ask: cancelled]"));
    return false;
}

} // namespace MessageHooks
