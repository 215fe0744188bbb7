/*
 * Offers the Windows-style registry interface over a hive file. Opening a key loads the root's
 * whole hive into m_hive, and reads look only at that copy. Each write goes through
 * RegistryHiveFile::update with m_hive passed along. Paths are kept below the root without a
 * leading backslash, and hivePath puts the root's name in front before any lookup in the hive.
 * Only HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE map to a file. For other roots, opening a key and
 * KeyExists fail.
 */
#include "Registry.h"

TRegistry::TRegistry(HKEY rootKey)
    : m_rootKey(rootKey)
{ }

void TRegistry::SetRootKey(HKEY rootKey)
{
    // The loaded hive belongs to the old root, so the key is closed before the root changes.
    CloseKey();
    m_rootKey = rootKey;
}

QString TRegistry::RootKeyName(HKEY rootKey)
{
    switch (rootKey) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    case HKEY_CURRENT_CONFIG:
        return QStringLiteral("HKEY_CURRENT_CONFIG");
    default:
        return QString();
    }
}

RegistryHiveFile TRegistry::hiveFile() const
{
    if (m_rootKey == HKEY_CURRENT_USER)
        return RegistryHiveFile(RegistryHiveFile::currentUserPath(), true);
    if (m_rootKey == HKEY_LOCAL_MACHINE)
        return RegistryHiveFile(RegistryHiveFile::localMachinePath(), false);
    // An empty path is the sign, checked by callers, that this root has no hive.
    return RegistryHiveFile(QString(), false);
}

QString TRegistry::resolve(const QString &key) const
{
    const QString relative = RegistryHive::normalizedPath(key);
    // With "Software\App" open, "Sub" resolves to "Software\App\Sub" and "\Sub" to "Sub". With no
    // key open, every key counts from the root.
    if (key.startsWith(u'\\') || !m_open || m_currentPath.isEmpty())
        return relative;
    return relative.isEmpty() ? m_currentPath : m_currentPath + u'\\' + relative;
}

QString TRegistry::hivePath(const QString &path) const
{
    const QString root = RootKeyName(m_rootKey);
    return path.isEmpty() ? root : root + u'\\' + path;
}

bool TRegistry::openKey(const QString &key, bool canCreate, bool writable)
{
    // Resolved before CloseKey, since closing clears the open path that a relative key builds on.
    const QString path = resolve(key);
    CloseKey();
    RegistryHiveFile file = hiveFile();
    if (file.path().isEmpty())
        return false;
    const QString fullPath = hivePath(path);
    // Every segment is checked, also for read-only opens and for keys that already exist.
    for (const QString &part : path.split(u'\\')) {
        if (!RegistryHive::isWritableName(part))
            return false;
    }
    file.load(m_hive);
    // The root key itself always exists, even in an empty hive.
    if (!path.isEmpty() && !m_hive.keyExists(fullPath)) {
        // A missing key is created only when `canCreate` is set and the file reports itself
        // writable. Otherwise the open fails and no key stays open.
        if (!canCreate || !file.isWritable())
            return false;
        if (!file.update([&](RegistryHive &hive) { hive.createKey(fullPath); }, &m_hive))
            return false;
    }
    m_currentPath = path;
    m_open = true;
    // Writes need both the caller's request and a writable file. OpenKeyReadOnly always passes
    // false.
    m_writable = writable && file.isWritable();
    return true;
}

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    return openKey(key, canCreate, true);
}

bool TRegistry::OpenKeyReadOnly(const QString &key)
{
    return openKey(key, false, false);
}

void TRegistry::CloseKey()
{
    m_hive.clear();
    m_currentPath.clear();
    m_open = false;
    m_writable = false;
}

bool TRegistry::KeyExists(const QString &key)
{
    const QString path = resolve(key);
    // With a key open, the loaded copy answers. Otherwise the hive is loaded just for this check
    // and then discarded.
    if (m_open)
        return path.isEmpty() || m_hive.keyExists(hivePath(path));
    RegistryHive hive;
    const RegistryHiveFile file = hiveFile();
    if (file.path().isEmpty())
        return false;
    file.load(hive);
    return path.isEmpty() || hive.keyExists(hivePath(path));
}

bool TRegistry::ValueExists(const QString &name) const
{
    return ReadValue(name).has_value();
}

QStringList TRegistry::GetValueNames() const
{
    return m_open ? m_hive.valueNames(hivePath(m_currentPath)) : QStringList();
}

QStringList TRegistry::GetKeyNames() const
{
    return m_open ? m_hive.subKeyNames(hivePath(m_currentPath)) : QStringList();
}

std::optional<RegistryValue> TRegistry::ReadValue(const QString &name) const
{
    if (!m_open)
        return std::nullopt;
    const RegistryValue *value = m_hive.value(hivePath(m_currentPath), name);
    if (!value)
        return std::nullopt;
    return *value;
}

quint32 TRegistry::ValueType(const QString &name) const
{
    const auto value = ReadValue(name);
    return value ? value->type : REG_NONE;
}

std::optional<QString> TRegistry::ReadString(const QString &name) const
{
    const auto value = ReadValue(name);
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ))
        return std::nullopt;
    return value->toString();
}

std::optional<qint32> TRegistry::ReadInteger(const QString &name) const
{
    const auto value = ReadValue(name);
    if (!value || value->type != REG_DWORD)
        return std::nullopt;
    // A DWORD whose data toDword cannot convert also yields nothing.
    const auto number = value->toDword();
    if (!number)
        return std::nullopt;
    // The bit pattern is kept: a stored 0xFFFFFFFF reads as -1.
    return static_cast<qint32>(*number);
}

std::optional<bool> TRegistry::ReadBool(const QString &name) const
{
    const auto number = ReadInteger(name);
    if (!number)
        return std::nullopt;
    return *number != 0;
}

bool TRegistry::WriteValues(const QList<std::pair<QString, RegistryValue>> &values)
{
    if (!m_open || !m_writable)
        return false;
    for (const auto &entry : values) {
        // All names are checked before anything is written, so one bad name means none of the
        // values is stored.
        if (!RegistryHive::isWritableName(entry.first))
            return false;
    }
    const QString path = hivePath(m_currentPath);
    RegistryHiveFile file = hiveFile();
    return file.update(
        [&](RegistryHive &hive) {
            // Every value lands in the open key, in the single update call that writes the file.
            for (const auto &[name, value] : values)
                hive.setValue(path, name, value);
        },
        &m_hive);
}

bool TRegistry::WriteValue(const QString &name, const RegistryValue &value)
{
    return WriteValues({{name, value}});
}

bool TRegistry::WriteString(const QString &name, const QString &value)
{
    return WriteValue(name, RegistryValue::fromString(value));
}

bool TRegistry::WriteExpandString(const QString &name, const QString &value)
{
    return WriteValue(name, RegistryValue::fromString(value, REG_EXPAND_SZ));
}

bool TRegistry::WriteInteger(const QString &name, qint32 value)
{
    // The cast keeps the bits: -1 is stored as 0xFFFFFFFF, and ReadInteger turns it back into -1.
    return WriteValue(name, RegistryValue::fromDword(static_cast<quint32>(value)));
}

bool TRegistry::WriteBool(const QString &name, bool value)
{
    // Stored as a DWORD 1 or 0. ReadBool takes any nonzero DWORD as true.
    return WriteInteger(name, value ? 1 : 0);
}

bool TRegistry::DeleteValue(const QString &name)
{
    // Deleting a missing value returns false and writes nothing to the file.
    if (!m_open || !m_writable || !ValueExists(name))
        return false;
    const QString path = hivePath(m_currentPath);
    RegistryHiveFile file = hiveFile();
    return file.update([&](RegistryHive &hive) { hive.deleteValue(path, name); }, &m_hive);
}
