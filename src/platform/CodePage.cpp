#include "CodePage.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>

namespace CodePage {
namespace {

QMutex legacyMutex;
QByteArray legacyName = DefaultLegacyCodePage;
// Whether the legacy code page maps the bytes 0x00-0x7F to the same ASCII characters, so that
// pure ASCII text needs no conversion (true for every Windows code page; not for EBCDIC or the
// stateful ISO-2022 ones).
bool legacyAsciiCompatible = true;

// "932" -> "CP932"; iconv names pass through upper-cased.
QByteArray iconvName(const QByteArray &name)
{
    const QByteArray trimmed = name.trimmed().toUpper();
    bool isNumber = false;
    trimmed.toUInt(&isNumber);
    return isNumber ? "CP" + trimmed : trimmed;
}

bool isWindows1252(const QByteArray &iconvCodePage)
{
    return iconvCodePage == "WINDOWS-1252" || iconvCodePage == "CP1252" || iconvCodePage == "MS-ANSI";
}

// Windows maps the bytes that Windows-1252 leaves undefined to the C1 controls of the same value;
// glibc's table rejects them.
bool isWindows1252Hole(uint value)
{
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

// iconv descriptors are not thread-safe and costly to open: each thread keeps its own, per
// direction and code page.
class ConverterCache
{
public:
    ~ConverterCache()
    {
        for (auto &[key, cd] : m_converters)
            iconv_close(cd);
    }

    iconv_t get(const QByteArray &to, const QByteArray &from)
    {
        const QByteArray key = to + '\0' + from;
        auto it = m_converters.find(key);
        if (it == m_converters.end()) {
            iconv_t cd = iconv_open(to.constData(), from.constData());
            if (cd == reinterpret_cast<iconv_t>(-1))
                return cd;
            it = m_converters.emplace(key, cd).first;
        }
        iconv(it->second, nullptr, nullptr, nullptr, nullptr); // back to the initial shift state
        return it->second;
    }

private:
    std::map<QByteArray, iconv_t> m_converters;
};

thread_local ConverterCache converters;

bool isInvalid(iconv_t cd)
{
    return cd == reinterpret_cast<iconv_t>(-1);
}

void appendUtf8(QByteArray &out, char32_t codePoint)
{
    const char32_t text[] = {codePoint};
    out.append(QString::fromUcs4(text, 1).toUtf8());
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
qsizetype utf8SequenceLength(uchar lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

// Runs `cd` over the whole input; `onInvalid` is called with the rest of the input whenever iconv
// stops at a sequence it cannot convert and returns how many input bytes it consumed.
template <typename OnInvalid>
QByteArray convert(iconv_t cd, QByteArrayView input, OnInvalid onInvalid)
{
    QByteArray output;
    output.reserve(input.size() * 2 + 16);
    std::array<char, 1024> buffer;
    char *in = const_cast<char *>(input.data());
    size_t inLeft = static_cast<size_t>(input.size());
    while (inLeft > 0) {
        char *out = buffer.data();
        size_t outLeft = buffer.size();
        const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(buffer.data(), static_cast<qsizetype>(buffer.size() - outLeft));
        if (result != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a sequence cut off at the end of the input.
        const qsizetype used = onInvalid(output, QByteArrayView(in, static_cast<qsizetype>(inLeft)));
        in += used;
        inLeft -= static_cast<size_t>(used);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state (stateful encodings).
    char *out = buffer.data();
    size_t outLeft = buffer.size();
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    output.append(buffer.data(), static_cast<qsizetype>(buffer.size() - outLeft));
    return output;
}

} // namespace

namespace {

bool isAsciiCompatible(const QByteArray &codePage)
{
    QByteArray ascii(0x80, '\0');
    for (int i = 0; i < 0x80; ++i)
        ascii[i] = char(i);
    return decode(ascii, codePage) == QString::fromLatin1(ascii)
        && encode(QString::fromLatin1(ascii), codePage) == ascii;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

} // namespace

bool setLegacyCodePage(const QByteArray &name)
{
    const QByteArray resolved = iconvName(name);
    if (!isKnownCodePage(resolved))
        return false;
    const bool asciiCompatible = isAsciiCompatible(resolved);
    QMutexLocker lock(&legacyMutex);
    legacyName = resolved;
    legacyAsciiCompatible = asciiCompatible;
    return true;
}

QByteArray legacyCodePage()
{
    QMutexLocker lock(&legacyMutex);
    return legacyName;
}

bool isKnownCodePage(const QByteArray &name)
{
    const QByteArray resolved = iconvName(name);
    if (resolved.isEmpty())
        return false;
    iconv_t to = iconv_open("UTF-8", resolved.constData());
    if (isInvalid(to))
        return false;
    iconv_close(to);
    return true;
}

QString fromLegacy(QByteArrayView bytes)
{
    QByteArray codePage;
    {
        QMutexLocker lock(&legacyMutex);
        if (legacyAsciiCompatible && isAscii(bytes))
            return QString::fromLatin1(bytes);
        codePage = legacyName;
    }
    return decode(bytes, codePage);
}

QByteArray toLegacy(const QString &text, bool *lossless)
{
    QByteArray codePage;
    {
        QMutexLocker lock(&legacyMutex);
        const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (legacyAsciiCompatible && ascii) {
            if (lossless)
                *lossless = true;
            return text.toLatin1();
        }
        codePage = legacyName;
    }
    return encode(text, codePage, lossless);
}

QString decode(QByteArrayView bytes, const QByteArray &codePage)
{
    if (bytes.isEmpty())
        return {};
    const QByteArray name = iconvName(codePage);
    if (name == "UTF-8")
        return QString::fromUtf8(bytes);
    iconv_t cd = converters.get("UTF-8", name);
    if (isInvalid(cd))
        return QString::fromLatin1(bytes); // unreachable for names accepted by setLegacyCodePage
    const bool holesAllowed = isWindows1252(name);
    const QByteArray utf8 = convert(cd, bytes, [holesAllowed](QByteArray &out, QByteArrayView rest) {
        const uchar byte = static_cast<uchar>(rest.front());
        appendUtf8(
            out, holesAllowed && isWindows1252Hole(byte) ? char32_t(byte) : char32_t(QChar::ReplacementCharacter));
        return qsizetype(1);
    });
    return QString::fromUtf8(utf8);
}

QByteArray encode(const QString &text, const QByteArray &codePage, bool *lossless)
{
    if (lossless)
        *lossless = true;
    if (text.isEmpty())
        return {};
    const QByteArray name = iconvName(codePage);
    const QByteArray utf8 = text.toUtf8();
    if (name == "UTF-8")
        return utf8;
    iconv_t cd = converters.get(name, "UTF-8");
    if (isInvalid(cd)) {
        if (lossless)
            *lossless = false;
        return text.toLatin1();
    }
    const bool holesAllowed = isWindows1252(name);
    return convert(cd, utf8, [&](QByteArray &out, QByteArrayView rest) {
        const qsizetype length = std::min(utf8SequenceLength(static_cast<uchar>(rest.front())), rest.size());
        const QString character = QString::fromUtf8(rest.first(length));
        const uint codePoint = character.size() == 1 ? character.front().unicode() : 0;
        if (holesAllowed && isWindows1252Hole(codePoint)) {
            out.append(static_cast<char>(codePoint));
        } else {
            out.append('?');
            if (lossless)
                *lossless = false;
        }
        return length;
    });
}

bool isValidUtf8(QByteArrayView bytes)
{
    return QUtf8StringView(bytes).isValidUtf8();
}

QString fromUtf8OrLegacy(QByteArrayView bytes)
{
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : fromLegacy(bytes);
}

} // namespace CodePage
