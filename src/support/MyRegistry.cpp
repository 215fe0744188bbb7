/*
 * Extends TRegistry with a checked view setting, a type query mapped onto TMyRegDataType, and
 * string helpers. Every read goes through the base class's ReadValue, and every write goes through
 * its WriteString or WriteValue.
 */
#include "MyRegistry.h"

#include "platform/Exceptions.h"

TMyRegistry::TMyRegistry(HKEY rootKey)
    : TRegistry(rootKey)
{ }

void TMyRegistry::SetView(quint8 view)
{
    if (view != 32 && view != 64)
        throw Exception(QStringLiteral("Windows Registry only supported with 32 or 64 bits!"));
    m_view = view;
}

bool TMyRegistry::OpenKeyReadOnlyEx(const QString &key)
{
    // Windows needs up to three attempts with fewer access rights; reading a hive file needs one.
    return OpenKeyReadOnly(key);
}

TMyRegDataType TMyRegistry::GetDataTypeEx(const QString &name) const
{
    // A value that ReadValue cannot find and a REG_NONE value both give rdxNone. Any type code not
    // listed below gives rdxUnknown.
    const auto value = ReadValue(name);
    if (!value)
        return rdxNone;
    switch (value->type) {
    case REG_NONE:
        return rdxNone;
    case REG_SZ:
        return rdxString;
    case REG_EXPAND_SZ:
        return rdxExpandString;
    case REG_BINARY:
        return rdxBinary;
    case REG_DWORD:
        return rdxDWORD;
    case REG_DWORD_BIG_ENDIAN:
        return rdxDWORDBigEndian;
    case REG_LINK:
        return rdxLink;
    case REG_MULTI_SZ:
        return rdxMultiString;
    case REG_RESOURCE_LIST:
        return rdxResourceList;
    case REG_FULL_RESOURCE_DESCRIPTOR:
        return rdxFullResourceDescriptor;
    case REG_RESOURCE_REQUIREMENTS_LIST:
        return rdxResourceRequirementsList;
    case REG_QWORD:
        return rdxQWORD;
    default:
        return rdxUnknown;
    }
}

std::optional<QString> TMyRegistry::ReadWideString(const QString &name) const
{
    const auto value = ReadValue(name);
    // A REG_EXPAND_SZ value, or a value of any other type, gives nothing, the same as a missing
    // value. Only ReadMultiString throws on a wrong type.
    if (!value || value->type != REG_SZ)
        return std::nullopt;
    return value->toString();
}

bool TMyRegistry::WriteWideString(const QString &name, const QString &value)
{
    return WriteString(name, value);
}

std::optional<QString> TMyRegistry::ReadMultiString(const QString &name) const
{
    const auto value = ReadValue(name);
    if (!value)
        return std::nullopt;
    if (value->type != REG_MULTI_SZ)
        throw Exception(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value->toMultiString().join(QStringLiteral("\r\n"));
}

bool TMyRegistry::WriteMultiString(const QString &name, const QString &value)
{
    // Splits on CR LF only: "a\r\nb" stores two entries, an empty text stores one empty entry, and
    // a lone LF stays inside its entry.
    return WriteValue(name, RegistryValue::fromMultiString(value.split(QStringLiteral("\r\n"))));
}
