#pragma once

#include "platform/Registry.h"

#include <QString>
#include <QStringList>

// The kinds a value can have, as GetDataTypeEx reports them.
enum TMyRegDataType {
    rdxUnknown,
    rdxNone,
    rdxString,
    rdxExpandString,
    rdxBinary,
    rdxDWORD,
    rdxDWORDBigEndian,
    rdxLink,
    rdxMultiString,
    rdxResourceList,
    rdxFullResourceDescriptor,
    rdxResourceRequirementsList,
    rdxQWORD,
};

// The registry class the settings go through: adds a registry view (32 or 64 bits), a tolerant
// read-only open, wide-string values and multi-string values read and written as CR LF joined
// text.
//
// One hive serves both views here; the view is kept and checked so that code written for both
// views keeps working.
class TMyRegistry : public TRegistry
{
public:
    explicit TMyRegistry(HKEY rootKey = HKEY_CURRENT_USER);

    quint8 View() const { return m_view; }
    // Throws Exception "Windows Registry only supported with 32 or 64 bits!" for other values.
    void SetView(quint8 view);

    // Opens the key for reading only.
    bool OpenKeyReadOnlyEx(const QString &key);

    // rdxNone when the value is missing.
    TMyRegDataType GetDataTypeEx(const QString &name) const;

    // REG_SZ values only.
    std::optional<QString> ReadWideString(const QString &name) const;
    bool WriteWideString(const QString &name, const QString &value);

    // The entries of a REG_MULTI_SZ value joined by CR LF; nothing when the value is missing.
    // Throws Exception "Invalid data type for '<name>'" for a value of another kind.
    std::optional<QString> ReadMultiString(const QString &name) const;
    // Stores the CR LF separated lines of `value` as a REG_MULTI_SZ value.
    bool WriteMultiString(const QString &name, const QString &value);

private:
    quint8 m_view = 32;
};
