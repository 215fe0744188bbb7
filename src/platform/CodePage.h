#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The one place where text changes between the wide form (QString) and 8-bit forms.
//
// Text inside the program is UTF-8 where it is 8-bit. File formats that store 8-bit text (ID3v1
// fields, ID3v2 encoding 0, URL frames, WAV INFO entries, INI files) use the legacy code page:
// Windows-1252 unless the user picks another one (any code page iconv knows, multi-byte ones such
// as 932 included). The setting is process-wide, as the system code page it stands in for.
namespace CodePage {

inline constexpr const char *DefaultLegacyCodePage = "WINDOWS-1252";

// Selects the legacy code page by iconv name ("WINDOWS-1252", "CP932", "ISO-8859-5") or by Windows
// code page number ("1252", "932"). Returns false, and keeps the current one, when iconv does not
// know it.
bool setLegacyCodePage(const QByteArray &name);
QByteArray legacyCodePage();

// Whether a name is a code page iconv can convert with.
bool isKnownCodePage(const QByteArray &name);

// Legacy 8-bit bytes to text. Bytes that cannot be decoded become U+FFFD. The five bytes that
// Windows-1252 leaves undefined decode to the C1 controls of the same value, as Windows does.
QString fromLegacy(QByteArrayView bytes);

// Text to legacy 8-bit bytes. Characters the code page cannot hold become '?', as on Windows;
// `lossless`, when given, tells whether every character survived.
QByteArray toLegacy(const QString &text, bool *lossless = nullptr);

// The same conversions with a named code page instead of the legacy one.
QString decode(QByteArrayView bytes, const QByteArray &codePage);
QByteArray encode(const QString &text, const QByteArray &codePage, bool *lossless = nullptr);

// A text file without a byte-order mark: UTF-8 when the bytes are valid UTF-8 (files edited on
// Linux), else the legacy code page (files written on Windows).
QString fromUtf8OrLegacy(QByteArrayView bytes);
bool isValidUtf8(QByteArrayView bytes);

} // namespace CodePage
