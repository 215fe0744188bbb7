#pragma once

#include "platform/RegistryHive.h"

#include <QString>
#include <QStringList>

#include <optional>

// Root keys, with the values Windows gives them.
using HKEY = quint32;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

// The registry as programs written for Windows use it: pick a root key, open one key, read and
// write its values, close it. The current user's keys live in a hive file below the user's
// configuration folder; the machine's keys are read-only, from the system configuration folder;
// the other roots have no keys. See RegistryHiveFile.
//
// A key path that starts with "\" is taken from the root, otherwise from the open key. Reads see
// the hive as it was when the key was opened plus this object's own writes. Writes go to the file
// at once and return false, never throw, when they cannot be stored.
class TRegistry
{
public:
    explicit TRegistry(HKEY rootKey = HKEY_CURRENT_USER);
    virtual ~TRegistry() = default;

    HKEY RootKey() const { return m_rootKey; }
    // Closes the open key.
    void SetRootKey(HKEY rootKey);
    // "HKEY_CURRENT_USER", or the empty text for an unknown root.
    static QString RootKeyName(HKEY rootKey);

    // The open key's path below the root, without leading "\"; empty when none is open.
    const QString &CurrentPath() const { return m_currentPath; }
    bool HasOpenKey() const { return m_open; }

    // Opens the key for reading and writing; creates it (with its parents) when `canCreate`.
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key);
    void CloseKey();

    bool KeyExists(const QString &key);
    bool ValueExists(const QString &name) const;
    QStringList GetValueNames() const;
    QStringList GetKeyNames() const;

    // The stored value of the open key, of whatever kind.
    std::optional<RegistryValue> ReadValue(const QString &name) const;
    // REG_NONE when the value is missing.
    quint32 ValueType(const QString &name) const;

    // Typed reads: nothing when the value is missing or of another kind. Strings accept REG_SZ and
    // REG_EXPAND_SZ (unexpanded); integers and Booleans only DWORDs.
    std::optional<QString> ReadString(const QString &name) const;
    std::optional<qint32> ReadInteger(const QString &name) const;
    std::optional<bool> ReadBool(const QString &name) const;

    bool WriteValue(const QString &name, const RegistryValue &value);
    // Several values of the open key in one write of the file.
    bool WriteValues(const QList<std::pair<QString, RegistryValue>> &values);
    bool WriteString(const QString &name, const QString &value);
    bool WriteExpandString(const QString &name, const QString &value);
    bool WriteInteger(const QString &name, qint32 value);
    bool WriteBool(const QString &name, bool value);
    bool DeleteValue(const QString &name);

private:
    // "\a\b" from the root or "b" below the open key -> "a\b".
    QString resolve(const QString &key) const;
    QString hivePath(const QString &path) const;
    RegistryHiveFile hiveFile() const;
    bool openKey(const QString &key, bool canCreate, bool writable);

    HKEY m_rootKey;
    RegistryHive m_hive;
    QString m_currentPath;
    bool m_open = false;
    bool m_writable = false;
};
