#pragma once

#include <QHash>
#include <QString>

#include <span>

class QAction;
class QObject;

// Every action of the main window, made from one table: its name (the objectName the menus,
// toolbars, translations and tests find it by), its caption, shortcut, hint and whether it is a
// toggle. The window connects the operations; actions without one stay disabled or hidden, as
// the table says.
class TMainActions
{
public:
    struct TActionInfo
    {
        const char *name;
        const char *caption;
        const char *shortcut = ""; // in QKeySequence's portable text, "" for none
        bool checkable = false;
        enum class TState { Enabled, Disabled, Hidden } state = TState::Enabled;
        const char *hint = "";
    };

    // Makes every action of the table, owned by `parent`.
    explicit TMainActions(QObject *parent);

    // The action of that name; throws Exception for a name that is not in the table (a typo in
    // the window's code, not a user error).
    QAction *operator[](const char *name) const;
    QAction *byName(const QString &name) const;

    // The table the actions are made from, in menu order.
    static std::span<const TActionInfo> Table();

private:
    QHash<QString, QAction *> m_actions;
};
