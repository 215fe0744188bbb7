#pragma once

#include <QString>
#include <QStringList>

// Folder macros: "<$PERSONAL>/Orlenta/" becomes the user's documents folder followed by
// "/Orlenta/". The macro table is built once from the special folders, with fall-backs to the
// settings store, and then only read.

// One row of the special-folder table: a shell folder number (-1: computed) and a macro name.
struct TPathSolveConfig
{
    int Folder;
    const char *Name;
};

// Where the macro table gets its folders from: the system, or a stand-in in tests.
class TPathSolveSource
{
public:
    virtual ~TPathSolveSource() = default;
    // The special folder of a shell folder number; empty when there is none.
    virtual QString SpecialFolder(int csidl) const = 0;
    virtual QString WindowsDirectory() const = 0;
    virtual QString SystemDirectory() const = 0;
    // Whether the desktop has a quick-launch bar below the application data folders.
    virtual bool HasQuickLaunch() const = 0;
    // Used when the settings store names no PATH and no temporary folder.
    virtual QString FirstPathEntry() const = 0;
    virtual QString SystemTempFolder() const = 0;
};

// The folders of this system (see SpecialFolders).
class TSystemPathSolveSource : public TPathSolveSource
{
public:
    QString SpecialFolder(int csidl) const override;
    QString WindowsDirectory() const override;
    QString SystemDirectory() const override;
    bool HasQuickLaunch() const override { return false; }
    QString FirstPathEntry() const override;
    QString SystemTempFolder() const override;
};

// The macro list: "name=value" lines, the name with its delimiters ("<$WINDIR>").
class TPathMacros
{
public:
    explicit TPathMacros(const TPathSolveSource &source);

    const QStringList &Macros() const { return m_macros; }
    // The value of the first entry of that name, or empty.
    QString Value(const QString &name) const;
    // Replaces the first entry's value, appends a new entry, or removes the entry when `value` is
    // empty.
    void SetValue(const QString &name, const QString &value);

    // Every macro of the list in `text` replaced: entries are taken last to first; a name is
    // looked for exactly (case-sensitive) and, when found, every occurrence is replaced ignoring
    // case. With "<regexpr>" at the start of the text or "=<regexpr>" in it, the values are first
    // escaped for a regular expression ("\", "(", ")" and "."); the marker stays.
    QString SolvePath(const QString &text) const;

private:
    void build(const TPathSolveSource &source);
    QString lookUpFolder(const TPathSolveSource &source, int csidl) const;
    void fallBack(const QString &macro, quint32 root, const QString &key, const QString &valueName,
        const QString &cut = QString(), const QString &suffix = QString());
    void copyWhenEmpty(const QString &macro, const QString &from);

    QStringList m_macros;
};

// The 46 rows of the special-folder table, in order.
const QList<TPathSolveConfig> &PathSolveTable();

// SolvePath over the macro table of this system, built on first use.
QString SolvePath(const QString &text);
