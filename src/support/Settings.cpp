/*
 * Implements the one-shot registry operations declared in Settings.h by wrapping each one in a
 * helper that builds a fresh registry object, opens the key, runs a lambda on it and returns the
 * lambda's result. Reads go through withKeyReadOnly with a view, which is fixed at 32 except for
 * the string reads that take one. Writes go through withKeyForWriting, which sets no view. The
 * string and list reads share readStringKinds, so plain, expand and multi-string values are
 * accepted alike. The legacy code page pair reads and writes one string under the program's key
 * and hands it to CodePage.
 */
#include "Settings.h"

#include "MyRegistry.h"
#include "platform/CodePage.h"

#include <QRegularExpression>

namespace {

// Gives text only for the three string kinds. A DWORD or any other kind yields nullopt, so the
// caller leaves its out-value untouched. Multi-strings go through ReadMultiString rather than
// toString.
std::optional<QString> readStringKinds(const TMyRegistry &registry, const QString &name)
{
    const auto value = registry.ReadValue(name);
    if (!value)
        return std::nullopt;
    switch (value->type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return value->toString();
    case REG_MULTI_SZ:
        return registry.ReadMultiString(name);
    default:
        return std::nullopt;
    }
}

// Runs `read` on the key opened read-only; false when it cannot be opened. A view other than 32
// or 64 is the caller's mistake and raises, as the registry class does.
template <typename Read>
bool withKeyReadOnly(HKEY rootKey, const QString &key, quint8 view, Read read)
{
    // The view is set before the key is opened, so the open already uses it. The registry object
    // is local, so nothing stays open after the call.
    TMyRegistry registry(rootKey);
    registry.SetView(view);
    if (!registry.OpenKeyReadOnlyEx(key))
        return false;
    return read(registry);
}

template <typename Write>
bool withKeyForWriting(HKEY rootKey, const QString &key, Write write)
{
    // No view is set here, unlike the reads, which pass 32 or the caller's view.
    TMyRegistry registry(rootKey);
    if (!registry.OpenKey(key, true))
        return false;
    return write(registry);
}

} // namespace

bool ReadRegBool(HKEY rootKey, const QString &key, const QString &name, bool &value)
{
    // The out-value is assigned only when a DWORD was read. A missing or differently typed value
    // returns false with `value` unchanged.
    return withKeyReadOnly(rootKey, key, 32, [&](TMyRegistry &registry) {
        const auto stored = registry.ReadBool(name);
        if (stored)
            value = *stored;
        return stored.has_value();
    });
}

bool WriteRegBool(HKEY rootKey, const QString &key, const QString &name, bool value)
{
    return withKeyForWriting(rootKey, key, [&](TMyRegistry &registry) { return registry.WriteBool(name, value); });
}

bool ReadRegInteger(HKEY rootKey, const QString &key, const QString &name, qint32 &value)
{
    return withKeyReadOnly(rootKey, key, 32, [&](TMyRegistry &registry) {
        const auto stored = registry.ReadInteger(name);
        if (stored)
            value = *stored;
        return stored.has_value();
    });
}

bool WriteRegInteger(HKEY rootKey, const QString &key, const QString &name, qint32 value)
{
    return withKeyForWriting(rootKey, key, [&](TMyRegistry &registry) { return registry.WriteInteger(name, value); });
}

// Unlike the Bool and Integer reads, the caller picks the view (32 or 64).
bool ReadRegString(HKEY rootKey, const QString &key, const QString &name, quint8 view, QString &value)
{
    return withKeyReadOnly(rootKey, key, view, [&](TMyRegistry &registry) {
        const auto stored = readStringKinds(registry, name);
        if (stored)
            value = *stored;
        return stored.has_value();
    });
}

bool WriteRegString(HKEY rootKey, const QString &key, const QString &name, const QString &value)
{
    return withKeyForWriting(rootKey, key, [&](TMyRegistry &registry) { return registry.WriteString(name, value); });
}

bool ReadRegWideString(HKEY rootKey, const QString &key, const QString &name, quint8 view, QString &value)
{
    return withKeyReadOnly(rootKey, key, view, [&](TMyRegistry &registry) {
        const auto stored = registry.ReadWideString(name);
        if (stored)
            value = *stored;
        return stored.has_value();
    });
}

bool WriteRegWideString(HKEY rootKey, const QString &key, const QString &name, const QString &value)
{
    return withKeyForWriting(
        rootKey, key, [&](TMyRegistry &registry) { return registry.WriteWideString(name, value); });
}

bool ReadRegStrings(HKEY rootKey, const QString &key, const QString &name, QStringList &list)
{
    return withKeyReadOnly(rootKey, key, 32, [&](TMyRegistry &registry) {
        // The count must exist as a DWORD. Without it the list counts as absent, and `list` keeps
        // its old contents.
        const auto count = registry.ReadInteger(name + QStringLiteral("Count"));
        if (!count)
            return false;
        // Only indexes up to the highest one present can hold entries: a damaged count of two
        // billion must not make the loop below run for minutes.
        qint64 highest = -1;
        // Matches the name plus a decimal index with no leading zero and at most ten digits,
        // ignoring case. For name "Recent" it matches "Recent0" and "Recent12" but not "Recent012"
        // or "RecentCount". Ten digits always fit toLongLong.
        const QRegularExpression indexPattern(
            QStringLiteral("^%1(0|[1-9][0-9]{0,9})$").arg(QRegularExpression::escape(name)),
            QRegularExpression::CaseInsensitiveOption);
        for (const QString &valueName : registry.GetValueNames()) {
            const auto match = indexPattern.match(valueName);
            if (match.hasMatch())
                highest = std::max(highest, match.captured(1).toLongLong());
        }
        // Example: Count is 5 but only Recent0..Recent2 exist, so highest is 2 and last is min(4,
        // 2) = 2. A count of zero or less, or no entries at all, gives a last below zero: the list
        // ends empty and the call still returns true.
        const qint64 last = std::min<qint64>(qint64(*count) - 1, highest);
        list.clear();
        for (qint64 index = 0; index <= last; ++index) {
            // Missing or non-string entries are skipped, so later entries move down and the list
            // can be shorter than the count.
            const auto entry = readStringKinds(registry, name + QString::number(index));
            if (entry)
                list.append(*entry);
        }
        return true;
    });
}

bool WriteRegStrings(HKEY rootKey, const QString &key, const QString &name, const QStringList &list)
{
    return withKeyForWriting(rootKey, key, [&](TMyRegistry &registry) {
        QList<std::pair<QString, RegistryValue>> values;
        // The count goes first, then entries N0 to N(size-1). Everything is sent as one batch to
        // WriteValues.
        values.append({name + QStringLiteral("Count"), RegistryValue::fromDword(quint32(list.size()))});
        for (qsizetype index = 0; index < list.size(); ++index)
            values.append({name + QString::number(index), RegistryValue::fromString(list.at(index))});
        // One write of the file for the whole list.
        return registry.WriteValues(values);
    });
}

// Read from HKEY_CURRENT_USER in the 32-bit view. If the value is absent the default stays;
// otherwise the result of setLegacyCodePage decides the return.
bool ApplyLegacyCodePageSetting()
{
    QString codePage;
    if (!ReadRegString(HKEY_CURRENT_USER, QString::fromUtf16(OrlentaRegistryKey),
            QString::fromUtf16(LegacyCodePageValueName), 32, codePage))
        return false;
    return CodePage::setLegacyCodePage(codePage.toLatin1());
}

bool StoreLegacyCodePageSetting(const QByteArray &codePage)
{
    // The check runs on the bytes as given, while the stored text is trimmed.
    if (!CodePage::isKnownCodePage(codePage))
        return false;
    return WriteRegString(HKEY_CURRENT_USER, QString::fromUtf16(OrlentaRegistryKey),
        QString::fromUtf16(LegacyCodePageValueName), QString::fromLatin1(codePage.trimmed()));
}
