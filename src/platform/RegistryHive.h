#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

// The kinds of registry values, numbered as Windows numbers them (the numbers appear in the hive
// file as "hex(N):").
enum RegistryValueType : quint32 {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_LINK = 6,
    REG_MULTI_SZ = 7,
    REG_RESOURCE_LIST = 8,
    REG_FULL_RESOURCE_DESCRIPTOR = 9,
    REG_RESOURCE_REQUIREMENTS_LIST = 10,
    REG_QWORD = 11,
};

// One typed value. The data is kept as Windows keeps it: strings are UTF-16LE with a terminating
// zero, multi-strings a zero-separated list ending in two zeros, DWORDs four bytes little-endian.
// So a value read from a hive file is written back unchanged, whatever its kind.
struct RegistryValue
{
    quint32 type = REG_NONE;
    QByteArray data;

    static RegistryValue fromString(const QString &text, quint32 type = REG_SZ);
    static RegistryValue fromDword(quint32 number);
    static RegistryValue fromMultiString(const QStringList &entries);

    // The text of a string kind, up to its first zero character.
    QString toString() const;
    QStringList toMultiString() const;
    // The number of a DWORD (little- or big-endian kind) that holds exactly four bytes.
    std::optional<quint32> toDword() const;

    bool operator==(const RegistryValue &other) const = default;
};

// A registry tree in memory, read from and written to the text format of registry exports
// ("Windows Registry Editor Version 5.00"). Key paths start with the root's name
// ("HKEY_CURRENT_USER\Software\Orlenta"); the parts are separated by "\" and compared ignoring
// case, as are value names. The empty value name is the key's default value ("@" in the file).
class RegistryHive
{
public:
    // Replaces the contents by the parsed text. Accepts UTF-8 (with or without byte-order mark),
    // UTF-16LE with byte-order mark (what the registry editor exports), CR LF or LF, comments
    // starting with ";", "REGEDIT4" files and the deletion forms "[-key]" and "name"=-. On a
    // syntax error the hive is left empty and false is returned, with the line in `error`.
    bool parse(QByteArrayView text, QString *error = nullptr);
    // The hive as UTF-8 text with LF line ends.
    QByteArray serialize() const;

    void clear() { m_keys.clear(); }
    bool isEmpty() const { return m_keys.empty(); }

    bool keyExists(const QString &path) const;
    // Creates the key and every missing parent; keeps the spelling of existing parts.
    void createKey(const QString &path);
    // Deletes the key with all its sub-keys.
    bool deleteKey(const QString &path);
    QStringList subKeyNames(const QString &path) const;

    const RegistryValue *value(const QString &path, const QString &name) const;
    QStringList valueNames(const QString &path) const;
    // Creates the key when it is missing.
    void setValue(const QString &path, const QString &name, const RegistryValue &value);
    bool deleteValue(const QString &path, const QString &name);

    // Whether a name or key part can be written to the file format (no line breaks).
    static bool isWritableName(const QString &name);
    // "a\\b\\" -> "a\b": drops empty parts.
    static QString normalizedPath(const QString &path);

private:
    struct Key
    {
        QString path;
        QList<std::pair<QString, RegistryValue>> values;
    };

    static QString sortKey(const QString &path);
    Key *findKey(const QString &path);
    const Key *findKey(const QString &path) const;

    // Ordered so that every key comes right before its sub-keys.
    std::map<QString, Key> m_keys;
};

// A hive kept in a file. Reads take a snapshot; every change is a read-modify-write of the file
// under a lock (so two running programs lose nothing) that ends in an atomic rename (so the file
// is never torn). A file that cannot be parsed reads as empty and is copied aside before it is
// first rewritten, so no settings are ever silently destroyed.
class RegistryHiveFile
{
public:
    RegistryHiveFile(const QString &path, bool writable);

    const QString &path() const { return m_path; }
    bool isWritable() const { return m_writable; }

    // A missing or empty file is an empty hive (true); an unreadable or unparsable one reads as
    // empty and gives false.
    bool load(RegistryHive &hive) const;

    // Applies `change` to the current contents of the file and writes the result. Returns false,
    // never throws, when the file cannot be written (read-only hive or folder, full disk, a lock
    // that is not released). `result`, when given, receives the hive as written.
    bool update(const std::function<void(RegistryHive &)> &change, RegistryHive *result = nullptr);

    // The hive of the current user: $XDG_CONFIG_HOME/Orlenta/registry.reg.
    static QString currentUserPath();
    // The machine's read-only hive: Orlenta/registry.reg in the first folder of $XDG_CONFIG_DIRS
    // (default /etc/xdg) that has one.
    static QString localMachinePath();

private:
    bool keepBrokenFileAside() const;

    QString m_path;
    bool m_writable;
};
