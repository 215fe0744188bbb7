#pragma once

#include "platform/Registry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The one-shot settings operations. Each opens its own registry object and key, does one thing and
// closes them again. Reads return false and leave the out-value untouched when the key cannot be
// opened or the value is missing or of another kind; writes return false when nothing could be
// stored. None of them shows a message; the reads that take a view raise for a view other than 32
// or 64.

// The program's own key below HKEY_CURRENT_USER.
inline constexpr char16_t OrlentaRegistryKey[] = u"\\Software\\Brindlecote Limited\\Orlenta";

// DWORD values only; any non-zero number reads as true.
bool ReadRegBool(HKEY rootKey, const QString &key, const QString &name, bool &value);
bool WriteRegBool(HKEY rootKey, const QString &key, const QString &name, bool value);

// DWORD values only.
bool ReadRegInteger(HKEY rootKey, const QString &key, const QString &name, qint32 &value);
bool WriteRegInteger(HKEY rootKey, const QString &key, const QString &name, qint32 value);

// Accepts string, expand-string (unexpanded) and multi-string values (entries joined by CR LF).
bool ReadRegString(HKEY rootKey, const QString &key, const QString &name, quint8 view, QString &value);
bool WriteRegString(HKEY rootKey, const QString &key, const QString &name, const QString &value);

// Accepts string values only.
bool ReadRegWideString(HKEY rootKey, const QString &key, const QString &name, quint8 view, QString &value);
bool WriteRegWideString(HKEY rootKey, const QString &key, const QString &name, const QString &value);

// A list N is the integer N + "Count" and the strings N + "0", N + "1", ... Reading needs the count
// value; it then clears `list` and appends every entry that exists, in index order. Writing stores
// the count and every entry; entries of an earlier, longer list stay and are never read again.
bool ReadRegStrings(HKEY rootKey, const QString &key, const QString &name, QStringList &list);
bool WriteRegStrings(HKEY rootKey, const QString &key, const QString &name, const QStringList &list);

// The legacy code page of 8-bit text in files (ID3v1, INI files, ...), kept as the string value
// "LegacyCodePage" of the program's key: a Windows code page number ("1252", "932") or an iconv
// name. Applied once at start by each front end; returns whether a stored, known code
// page was selected (otherwise the default stays).
inline constexpr char16_t LegacyCodePageValueName[] = u"LegacyCodePage";
bool ApplyLegacyCodePageSetting();
// Stores the setting when the code page is known; returns false otherwise or when it cannot be
// written.
bool StoreLegacyCodePageSetting(const QByteArray &codePage);
