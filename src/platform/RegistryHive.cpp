/*
 * Keeps a registry tree in memory, converts it to and from the text export format, and stores it
 * in a file that several processes share. RegistryValue holds raw bytes in the Windows layout,
 * with helpers that build and read strings, multi-strings and DWORDs. RegistryHive indexes keys by
 * a case-folded sort key in an ordered map, so each key's descendants form one contiguous run,
 * which deletion and sub-key listing walk. parse rebuilds that map line by line, and serialize
 * writes it back in map order. RegistryHiveFile reads snapshots through loadFile and makes each
 * change as lock, reload, change, then atomic write.
 */
#include "RegistryHive.h"

#include "AtomicFile.h"
#include "CodePage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// parse accepts either header line, but serialize always writes this one.
const char HeaderV5[] = "Windows Registry Editor Version 5.00";
const char HeaderV4[] = "REGEDIT4";
// Replaces "\" in sort keys; it sorts below every printable character, so "a" + separator + "b"
// comes before "a b" and every key is followed directly by its own sub-keys.
const char FolderSeparatorInSortKey = '\x01';

// Copies the string's UTF-16 code units as bytes and swaps each pair on big-endian hosts, so the
// result is always little-endian: "A" gives 41 00.
QByteArray utf16Data(const QString &text)
{
    QByteArray data(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (qsizetype i = 0; i + 1 < data.size(); i += 2)
            std::swap(data[i], data[i + 1]);
    }
    return data;
}

// Reads little-endian code units pairwise; an odd final byte is ignored.
QString fromUtf16Data(QByteArrayView data)
{
    QString text;
    text.reserve(data.size() / 2);
    for (qsizetype i = 0; i + 1 < data.size(); i += 2)
        text.append(QChar(qFromLittleEndian<quint16>(data.data() + i)));
    return text;
}

// Escapes a name or a string for the quoted form of the file.
QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(u'"');
    for (QChar c : text) {
        if (c == u'\\' || c == u'"')
            out.append(u'\\');
        out.append(c);
    }
    out.append(u'"');
    return out;
}

// Reads a quoted text starting at `pos` (on the opening quote); leaves `pos` after the closing one.
std::optional<QString> readQuoted(const QString &line, qsizetype &pos)
{
    // A backslash takes the next character literally, but a backslash as the last character is
    // kept as itself; text with no closing quote gives nothing.
    if (pos >= line.size() || line.at(pos) != u'"')
        return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line.at(pos);
        if (c == u'"') {
            ++pos;
            return out;
        }
        if (c == u'\\' && pos + 1 < line.size())
            ++pos;
        out.append(line.at(pos));
    }
    return std::nullopt;
}

// Spaces and tabs are removed first, so "01, ff" gives the bytes 0x01 0xFF; blank text gives zero
// bytes, while an empty part (as in "01,,02" or a trailing comma) or a part with more than two
// digits fails.
std::optional<QByteArray> parseHexBytes(QStringView text)
{
    QByteArray bytes;
    const QString compact = text.toString().remove(u' ').remove(u'\t');
    if (compact.isEmpty())
        return bytes;
    for (const QString &part : compact.split(u',')) {
        if (part.isEmpty() || part.size() > 2)
            return std::nullopt;
        bool ok = false;
        const uint byte = part.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        bytes.append(char(byte));
    }
    return bytes;
}

QString hexForm(const QString &prefix, const RegistryValue &value)
{
    // REG_BINARY is written as "hex:", and any other type as "hex(N):" with N in lowercase hex, so
    // REG_MULTI_SZ gives "hex(7):" and REG_QWORD gives "hex(b):".
    QString out = prefix
        + (value.type == REG_BINARY ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(value.type, 0, 16));
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < value.data.size(); ++i) {
        const bool last = i + 1 == value.data.size();
        out += QStringLiteral("%1").arg(uchar(value.data.at(i)), 2, 16, QChar(u'0'));
        if (!last) {
            out += u',';
            // Lines are wrapped as the registry editor wraps them.
            if (out.size() - lineStart > 76) {
                out += QStringLiteral("\\\n  ");
                // lineStart points just after the newline, so the two indent spaces count toward
                // the new line's length.
                lineStart = out.size() - 2;
            }
        }
    }
    return out;
}

// These characters cannot be in the quoted form: parse splits the text at line ends, and toString
// stops at the first zero.
bool needsHexForm(const QString &text)
{
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\0')
            return true;
    }
    return false;
}

} // namespace

// --- RegistryValue -------------------------------------------------------------------------------

RegistryValue RegistryValue::fromString(const QString &text, quint32 type)
{
    // Adds a two-byte terminating zero: "ab" gives 61 00 62 00 00 00.
    return {type, utf16Data(text) + QByteArray(2, '\0')};
}

RegistryValue RegistryValue::fromDword(quint32 number)
{
    QByteArray data(4, '\0');
    // 1 is stored as 01 00 00 00.
    qToLittleEndian(number, data.data());
    return {REG_DWORD, data};
}

RegistryValue RegistryValue::fromMultiString(const QStringList &entries)
{
    QByteArray data;
    for (const QString &entry : entries)
        data += utf16Data(entry) + QByteArray(2, '\0');
    data += QByteArray(2, '\0');
    return {REG_MULTI_SZ, data};
}

QString RegistryValue::toString() const
{
    QString text = fromUtf16Data(data);
    const qsizetype end = text.indexOf(QChar(u'\0'));
    if (end >= 0)
        text.truncate(end);
    return text;
}

QStringList RegistryValue::toMultiString() const
{
    // For "a\0b\0\0" the split gives "a", "b", "", "", and cutting at the first empty entry leaves
    // "a" and "b"; entries after any empty one are dropped as well.
    QStringList entries = fromUtf16Data(data).split(QChar(u'\0'));
    // The list ends with two zeros; an empty entry marks its end.
    const qsizetype end = entries.indexOf(QString());
    if (end >= 0)
        entries.erase(entries.begin() + end, entries.end());
    return entries;
}

std::optional<quint32> RegistryValue::toDword() const
{
    // Any other length, or a type that is neither DWORD kind, gives nothing.
    if (data.size() != 4)
        return std::nullopt;
    if (type == REG_DWORD)
        return qFromLittleEndian<quint32>(data.constData());
    if (type == REG_DWORD_BIG_ENDIAN)
        return qFromBigEndian<quint32>(data.constData());
    return std::nullopt;
}

// --- RegistryHive --------------------------------------------------------------------------------

QString RegistryHive::normalizedPath(const QString &path)
{
    // Both leading and doubled separators vanish: "\a\\b\" becomes "a\b".
    return path.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

QString RegistryHive::sortKey(const QString &path)
{
    // Case folding makes keys that differ only in case share one map entry; for example
    // "HKEY_CURRENT_USER\Software" maps to "hkey_current_user", the separator character, then
    // "software".
    QString key = normalizedPath(path).toCaseFolded();
    key.replace(u'\\', QChar(FolderSeparatorInSortKey));
    return key;
}

bool RegistryHive::isWritableName(const QString &name)
{
    return !name.contains(u'\n') && !name.contains(u'\r') && !name.contains(QChar(u'\0'));
}

RegistryHive::Key *RegistryHive::findKey(const QString &path)
{
    const auto it = m_keys.find(sortKey(path));
    // std::map nodes do not move, so the pointer stays valid until that key is erased.
    return it == m_keys.end() ? nullptr : &it->second;
}

const RegistryHive::Key *RegistryHive::findKey(const QString &path) const
{
    const auto it = m_keys.find(sortKey(path));
    return it == m_keys.end() ? nullptr : &it->second;
}

bool RegistryHive::keyExists(const QString &path) const
{
    return findKey(path) != nullptr;
}

void RegistryHive::createKey(const QString &path)
{
    // Walks each prefix of the path, from the root down.
    const QStringList parts = normalizedPath(path).split(u'\\', Qt::SkipEmptyParts);
    QString current;
    for (const QString &part : parts) {
        current = current.isEmpty() ? part : current + u'\\' + part;
        const QString key = sortKey(current);
        auto it = m_keys.find(key);
        if (it == m_keys.end())
            it = m_keys.emplace(key, Key {current, {}}).first;
        // Continues from the stored spelling, so creating "HKEY_CURRENT_USER\software\x" while
        // "HKEY_CURRENT_USER\Software" exists stores the new key as
        // "HKEY_CURRENT_USER\Software\x".
        current = it->second.path;
    }
}

bool RegistryHive::deleteKey(const QString &path)
{
    const QString key = sortKey(path);
    auto it = m_keys.find(key);
    if (it == m_keys.end())
        return false;
    // The trailing separator keeps "ab" from matching when "a" is deleted, while "a\b" and "a\b\c"
    // still match.
    const QString childPrefix = key + QChar(FolderSeparatorInSortKey);
    auto end = std::next(it);
    // Descendants directly follow the key in map order, so the run ends at the first key without
    // the prefix.
    while (end != m_keys.end() && end->first.startsWith(childPrefix))
        ++end;
    m_keys.erase(it, end);
    return true;
}

QStringList RegistryHive::subKeyNames(const QString &path) const
{
    QStringList names;
    const QString prefix = sortKey(path) + QChar(FolderSeparatorInSortKey);
    // lower_bound jumps to the first descendant; the loop then keeps only direct children, whose
    // remainder holds no further separator.
    for (auto it = m_keys.lower_bound(prefix); it != m_keys.end() && it->first.startsWith(prefix); ++it) {
        if (!QStringView(it->first).mid(prefix.size()).contains(QChar(FolderSeparatorInSortKey)))
            names.append(it->second.path.section(u'\\', -1));
    }
    return names;
}

const RegistryValue *RegistryHive::value(const QString &path, const QString &name) const
{
    const Key *key = findKey(path);
    if (!key)
        return nullptr;
    // A linear, case-insensitive search; values stay in the order they were first set.
    for (const auto &entry : key->values) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return &entry.second;
    }
    return nullptr;
}

QStringList RegistryHive::valueNames(const QString &path) const
{
    QStringList names;
    if (const Key *key = findKey(path)) {
        for (const auto &entry : key->values)
            names.append(entry.first);
    }
    return names;
}

void RegistryHive::setValue(const QString &path, const QString &name, const RegistryValue &value)
{
    createKey(path);
    Key *key = findKey(path);
    for (auto &entry : key->values) {
        // An existing value is replaced in place, so it keeps both its position and its original
        // name spelling.
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    key->values.append({name, value});
}

bool RegistryHive::deleteValue(const QString &path, const QString &name)
{
    Key *key = findKey(path);
    if (!key)
        return false;
    for (qsizetype i = 0; i < key->values.size(); ++i) {
        if (key->values.at(i).first.compare(name, Qt::CaseInsensitive) == 0) {
            // Only the first match is removed; setValue never stores two names that differ only in
            // case.
            key->values.removeAt(i);
            return true;
        }
    }
    return false;
}

bool RegistryHive::parse(QByteArrayView bytes, QString *error)
{
    // The hive is cleared at the start, so nothing from earlier contents survives, even on
    // success.
    clear();
    QString text;
    // A UTF-16LE or UTF-8 byte-order mark selects that decoding; without a mark the bytes go to
    // CodePage::fromUtf8OrLegacy.
    if (bytes.startsWith("\xFF\xFE"))
        text = fromUtf16Data(bytes.sliced(2));
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.sliced(3));
    else
        text = CodePage::fromUtf8OrLegacy(bytes);

    const QStringList lines = text.split(u'\n');
    auto fail = [&](qsizetype lineIndex, const QString &why) {
        clear();
        if (error)
            *error = QStringLiteral("line %1: %2").arg(lineIndex + 1).arg(why);
        return false;
    };

    bool headerSeen = false;
    QString currentKey;
    bool keyDeleted = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (!headerSeen) {
            // The header has to be the first line that is not blank and not a comment.
            if (trimmed != QLatin1String(HeaderV5) && trimmed != QLatin1String(HeaderV4))
                return fail(i, QStringLiteral("not a registry file"));
            headerSeen = true;
            continue;
        }
        if (trimmed.startsWith(u'[')) {
            if (!trimmed.endsWith(u']'))
                return fail(i, QStringLiteral("key without closing bracket"));
            QString path = trimmed.mid(1, trimmed.size() - 2);
            // After "[-key]" the key and its sub-keys are removed, and keyDeleted stays set, so
            // the value lines that follow are skipped until the next key line.
            keyDeleted = path.startsWith(u'-');
            if (keyDeleted)
                path.remove(0, 1);
            path = normalizedPath(path.trimmed());
            if (!path.startsWith(QLatin1String("HKEY_"), Qt::CaseInsensitive))
                return fail(i, QStringLiteral("key outside a root key"));
            currentKey = path;
            if (keyDeleted)
                deleteKey(path);
            else
                createKey(path);
            continue;
        }
        if (currentKey.isEmpty())
            return fail(i, QStringLiteral("value outside a key"));

        qsizetype pos = 0;
        QString name;
        // "@" names the default value and leaves name empty.
        if (trimmed.startsWith(u'@')) {
            pos = 1;
        } else {
            const auto quotedName = readQuoted(trimmed, pos);
            if (!quotedName)
                return fail(i, QStringLiteral("value name not quoted"));
            name = *quotedName;
        }
        while (pos < trimmed.size() && trimmed.at(pos).isSpace())
            ++pos;
        if (pos >= trimmed.size() || trimmed.at(pos) != u'=')
            return fail(i, QStringLiteral("\"=\" missing"));
        ++pos;
        QString data = trimmed.mid(pos).trimmed();

        RegistryValue value;
        if (data == QLatin1String("-")) {
            // "name"=- deletes that one value.
            if (!keyDeleted)
                deleteValue(currentKey, name);
            continue;
        }
        if (data.startsWith(u'"')) {
            qsizetype at = 0;
            const auto textValue = readQuoted(data, at);
            // Only blanks may follow the closing quote.
            if (!textValue || !data.mid(at).trimmed().isEmpty())
                return fail(i, QStringLiteral("bad string value"));
            value = RegistryValue::fromString(*textValue);
        } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            const QString digits = data.mid(6).trimmed();
            bool ok = false;
            // An empty digit string fails toUInt; more than eight digits also fails, so
            // "dword:0000000a" gives 10.
            const uint number = digits.toUInt(&ok, 16);
            if (!ok || digits.size() > 8)
                return fail(i, QStringLiteral("bad dword value"));
            value = RegistryValue::fromDword(number);
        } else if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            quint32 type = REG_BINARY;
            qsizetype colon = data.indexOf(u':');
            if (colon < 0)
                return fail(i, QStringLiteral("bad hex value"));
            // kind is the text between "hex" and the colon: empty for "hex:", and "(7)" for
            // "hex(7):".
            const QString kind = data.mid(3, colon - 3);
            if (!kind.isEmpty()) {
                bool ok = false;
                if (!kind.startsWith(u'(') || !kind.endsWith(u')'))
                    return fail(i, QStringLiteral("bad hex value type"));
                type = kind.mid(1, kind.size() - 2).toUInt(&ok, 16);
                if (!ok)
                    return fail(i, QStringLiteral("bad hex value type"));
            }
            QString hex = data.mid(colon + 1);
            // A "\" at the end continues the bytes on the next line.
            const qsizetype firstLine = i;
            // Each continued line is consumed here by advancing i, so the outer loop resumes after
            // the last one; a "\r" on a continued line goes with trimmed().
            while (hex.trimmed().endsWith(u'\\')) {
                hex = hex.trimmed();
                hex.chop(1);
                if (++i >= lines.size())
                    return fail(firstLine, QStringLiteral("hex value continues past the end"));
                hex += lines.at(i).trimmed();
            }
            const auto bytesRead = parseHexBytes(hex);
            if (!bytesRead)
                return fail(firstLine, QStringLiteral("bad hex bytes"));
            value = {type, *bytesRead};
        } else {
            return fail(i, QStringLiteral("unknown value form"));
        }
        if (!keyDeleted)
            setValue(currentKey, name, value);
    }
    // A text with only comments and no header fails here, while an empty or blank text gives an
    // empty hive.
    if (!headerSeen && !text.trimmed().isEmpty())
        return fail(0, QStringLiteral("not a registry file"));
    return true;
}

QByteArray RegistryHive::serialize() const
{
    QString out = QLatin1String(HeaderV5) + QLatin1String("\n");
    // Map order writes each parent before its sub-keys, each preceded by a blank line.
    for (const auto &[sort, key] : m_keys) {
        out += QLatin1String("\n[") + key.path + QLatin1String("]\n");
        for (const auto &[name, value] : key.values) {
            const QString prefix = (name.isEmpty() ? QStringLiteral("@") : quoted(name)) + u'=';
            // A string is quoted only when it would be read back as the same bytes: there are no
            // line breaks or zeros, and the data ends in exactly one terminator. Anything else,
            // such as an odd byte count, falls through to "hex(1):".
            if (value.type == REG_SZ && !needsHexForm(value.toString())
                && value == RegistryValue::fromString(value.toString())) {
                out += prefix + quoted(value.toString());
            } else if (value.type == REG_DWORD && value.data.size() == 4) {
                // Eight zero-padded lowercase hex digits: 10 becomes "dword:0000000a".
                out += prefix + QStringLiteral("dword:%1").arg(*value.toDword(), 8, 16, QChar(u'0'));
            } else {
                out += hexForm(prefix, value);
            }
            out += u'\n';
        }
    }
    return out.toUtf8();
}

// --- RegistryHiveFile ----------------------------------------------------------------------------

namespace {

// An exclusive lock on "<hive>.lock" for one read-modify-write. flock() locks are released by the
// kernel when a process dies, so a crash never leaves the settings locked.
class HiveLock
{
public:
    // Creates the lock file with mode 0600 if it is missing, then blocks until it holds the
    // exclusive lock, retrying when a signal interrupts the wait; on any failure m_fd is -1 and
    // isLocked() is false.
    explicit HiveLock(const QString &hivePath)
    {
        const QByteArray lockPath = QFile::encodeName(hivePath + QStringLiteral(".lock"));
        m_fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        int rc;
        do {
            rc = ::flock(m_fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~HiveLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HiveLock(const HiveLock &) = delete;
    HiveLock &operator=(const HiveLock &) = delete;

    bool isLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Missing covers both an absent file and a blank one; Broken covers read errors and parse errors.
enum class LoadResult { Missing, Parsed, Broken };

LoadResult loadFile(const QString &path, RegistryHive &hive)
{
    // Cleared first, so every outcome leaves the hive either empty or fully parsed.
    hive.clear();
    QFile file(path);
    if (!file.exists())
        return LoadResult::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Broken;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return LoadResult::Broken;
    if (bytes.trimmed().isEmpty())
        return LoadResult::Missing;
    QString error;
    if (!hive.parse(bytes, &error)) {
        qWarning("Settings file %s cannot be read (%s); using defaults", qPrintable(path), qPrintable(error));
        return LoadResult::Broken;
    }
    return LoadResult::Parsed;
}

} // namespace

RegistryHiveFile::RegistryHiveFile(const QString &path, bool writable)
    : m_path(path)
    , m_writable(writable)
{ }

bool RegistryHiveFile::load(RegistryHive &hive) const
{
    // Missing and Parsed both count as success, with an empty hive for Missing.
    return loadFile(m_path, hive) != LoadResult::Broken;
}

bool RegistryHiveFile::keepBrokenFileAside() const
{
    // Backups are named "<hive>.unreadable-<date>-<time>", with "-1" to "-99" added when a name is
    // taken.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString backup = m_path + QStringLiteral(".unreadable-") + stamp;
        if (attempt > 0)
            backup += QStringLiteral("-%1").arg(attempt);
        if (QFileInfo::exists(backup))
            continue;
        // A copy: the original stays in place until the atomic rename replaces it.
        if (QFile::copy(m_path, backup)) {
            qWarning("Settings file %s could not be read; kept as %s", qPrintable(m_path), qPrintable(backup));
            return true;
        }
        // A failed copy ends the search at once, rather than trying the next name.
        return false;
    }
    return false;
}

bool RegistryHiveFile::update(const std::function<void(RegistryHive &)> &change, RegistryHive *result)
{
    if (!m_writable)
        return false;
    // The folder has to exist before HiveLock can create the lock file beside the hive.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    HiveLock lock(m_path);
    if (!lock.isLocked())
        return false;

    RegistryHive hive;
    // The file is reloaded under the lock, so changes another process wrote since the caller's
    // snapshot are kept; an unreadable file is copied aside before it is replaced, and if the copy
    // fails, nothing is written. A missing file starts as an empty hive.
    if (loadFile(m_path, hive) == LoadResult::Broken && !keepBrokenFileAside())
        return false;
    change(hive);

    if (!AtomicFile::write(m_path, hive.serialize()))
        return false;
    // The lock is released only when this function returns, after the new file is in place.
    if (result)
        *result = std::move(hive);
    return true;
}

QString RegistryHiveFile::currentUserPath()
{
    // GenericConfigLocation resolves $XDG_CONFIG_HOME, which is ~/.config by default.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Orlenta/registry.reg");
}

QString RegistryHiveFile::localMachinePath()
{
    QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    if (dirs.isEmpty())
        dirs.append(QStringLiteral("/etc/xdg"));
    for (const QString &dir : dirs) {
        const QString candidate = dir + QStringLiteral("/Orlenta/registry.reg");
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    // When no folder has the file, the path in the first folder is returned even though nothing
    // exists there.
    return dirs.first() + QStringLiteral("/Orlenta/registry.reg");
}
