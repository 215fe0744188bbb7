/*
 * Converts between UTF-8 and Latin-1 text written with HTML-style entities, plus a UTF-8 adapter
 * that only screens bytes. Both ISO adapters work from the one coding table. Decode maps each
 * named or numeric entity of the table to its byte, reads a numeric reference above 0xFF as that
 * character, and writes the result as UTF-8. Encode does the reverse: characters whose first table
 * entry is flagged become entities, named or numeric as options() chooses, and characters beyond
 * Latin-1 become numeric references, so Decode reads back what Encode wrote. The decode tables are
 * built once, on first use.
 */
#include "EncodingAdapters.h"

#include <QHash>

#include <cctype>

namespace {

// clang-format off
constexpr TCodingTable CodingTable {{
    {0x20, "&nbsp;", "&#160;", false},
    {0xA1, "&iexcl;", "&#161;", true},
    {0xA2, "&cent;", "&#162;", true},
    {0xA3, "&pound;", "&#163;", true},
    {0xA4, "&curren;", "&#164;", true},
    {0xA5, "&yen;", "&#165;", true},
    {0xA6, "&brvbar;", "&#166;", true},
    {0xA7, "&sect;", "&#167;", true},
    {0xA8, "&uml;", "&#168;", true},
    {0xA9, "&copy;", "&#169;", true},
    {0xAA, "&ordf;", "&#170;", true},
    {0xAB, "&laquo;", "&#171;", true},
    {0xAC, "&not;", "&#172;", true},
    {0xAD, "&shy;", "&#173;", true},
    {0xAE, "&reg;", "&#174;", true},
    {0xAF, "&macr;", "&#175;", true},
    {0xAF, "&hibar;", "&#175;", true},
    {0xB0, "&deg;", "&#176;", true},
    {0xB1, "&plusmn;", "&#177;", true},
    {0xB2, "&sup2;", "&#178;", true},
    {0xB3, "&sup3;", "&#179;", true},
    {0xB4, "&acute;", "&#180;", true},
    {0xB5, "&micro;", "&#181;", true},
    {0xB6, "&para;", "&#182;", true},
    {0xB7, "&middot;", "&#183;", true},
    {0xB8, "&cedil;", "&#184;", true},
    {0xB9, "&sup1;", "&#185;", true},
    {0xBA, "&ordm;", "&#186;", true},
    {0xBB, "&raquo;", "&#187;", true},
    {0xBC, "&frac14;", "&#188;", true},
    {0xBD, "&frac12;", "&#189;", true},
    {0xBE, "&frac34;", "&#190;", true},
    {0xBF, "&iquest;", "&#191;", true},
    {0xC0, "&Agrave;", "&#192;", true},
    {0xC1, "&Aacute;", "&#193;", true},
    {0xC2, "&Acirc;", "&#194;", true},
    {0xC3, "&Atilde;", "&#195;", true},
    {0xC4, "&Auml;", "&#196;", false},
    {0xC5, "&Aring;", "&#197;", true},
    {0xC6, "&AElig;", "&#198;", true},
    {0xC7, "&Ccedil;", "&#199;", true},
    {0xC8, "&Egrave;", "&#200;", true},
    {0xC9, "&Eacute;", "&#201;", true},
    {0xCA, "&Ecirc;", "&#202;", true},
    {0xCB, "&Euml;", "&#203;", true},
    {0xCC, "&Igrave;", "&#204;", true},
    {0xCD, "&Iacute;", "&#205;", true},
    {0xCE, "&Icirc;", "&#206;", true},
    {0xCF, "&Iuml;", "&#207;", true},
    {0xD0, "&ETH;", "&#208;", true},
    {0xD0, "&Dstrok;", "&#208;", true},
    {0xD1, "&Ntilde;", "&#209;", true},
    {0xD2, "&Ograve;", "&#210;", true},
    {0xD3, "&Oacute;", "&#211;", true},
    {0xD4, "&Ocirc;", "&#212;", true},
    {0xD5, "&Otilde;", "&#213;", true},
    {0xD6, "&Ouml;", "&#214;", false},
    {0xD7, "&times;", "&#215;", true},
    {0xD8, "&Oslash;", "&#216;", true},
    {0xD9, "&Ugrave;", "&#217;", true},
    {0xDA, "&Uacute;", "&#218;", true},
    {0xDB, "&Ucirc;", "&#219;", true},
    {0xDC, "&Uuml;", "&#220;", false},
    {0xDD, "&Yacute;", "&#221;", true},
    {0xDE, "&THORN;", "&#222;", true},
    {0xDF, "&szlig;", "&#223;", false},
    {0xE0, "&agrave;", "&#224;", true},
    {0xE1, "&aacute;", "&#225;", true},
    {0xE2, "&acirc;", "&#226;", true},
    {0xE3, "&atilde;", "&#227;", true},
    {0xE4, "&auml;", "&#228;", false},
    {0xE5, "&aring;", "&#229;", true},
    {0xE6, "&aelig;", "&#230;", true},
    {0xE7, "&ccedil;", "&#231;", true},
    {0xE8, "&egrave;", "&#232;", true},
    {0xE9, "&eacute;", "&#233;", true},
    {0xEA, "&ecirc;", "&#234;", true},
    {0xEB, "&euml;", "&#235;", true},
    {0xEC, "&igrave;", "&#236;", true},
    {0xED, "&iacute;", "&#237;", true},
    {0xEE, "&icirc;", "&#238;", true},
    {0xEF, "&iuml;", "&#239;", true},
    {0xF0, "&eth;", "&#240;", true},
    {0xF1, "&ntilde;", "&#241;", true},
    {0xF2, "&ograve;", "&#242;", true},
    {0xF3, "&oacute;", "&#243;", true},
    {0xF4, "&ocirc;", "&#244;", true},
    {0xF5, "&otilde;", "&#245;", true},
    {0xF6, "&ouml;", "&#246;", false},
    {0xF7, "&divide;", "&#247;", true},
    {0xF8, "&oslash;", "&#248;", true},
    {0xF9, "&ugrave;", "&#249;", true},
    {0xFA, "&uacute;", "&#250;", true},
    {0xFB, "&ucirc;", "&#251;", true},
    {0xFC, "&uuml;", "&#252;", false},
    {0xFD, "&yacute;", "&#253;", true},
    {0xFE, "&thorn;", "&#254;", true},
    {0xFF, "&yuml;", "&#255;", true},
}};
// clang-format on

// The entity text of the table, both forms, to the character; entries later in the table never
// override earlier ones.
const QHash<QByteArray, char> &entityCharacters()
{
    // A function-local static, built once on first use. Both spellings lead to the same byte, so
    // "&eacute;" and "&#233;" both give 0xE9, and the aliases "&macr;" and "&hibar;" both give
    // 0xAF.
    static const QHash<QByteArray, char> characters = [] {
        QHash<QByteArray, char> map;
        for (const TCodingTableEntry &entry : CodingTable) {
            map.insert(entry.NumericEntity, char(entry.Character));
            map.insert(entry.NamedEntity, char(entry.Character));
        }
        return map;
    }();
    return characters;
}

// How a character is written: by its first table entry when that entry's encode flag is on.
const TCodingTableEntry *encodingEntry(unsigned char character)
{
    // The search stops at the first entry for the character, so 0xAF is written as "&macr;" and
    // never as "&hibar;". An unflagged first entry means the raw byte is written.
    for (const TCodingTableEntry &entry : CodingTable) {
        if (entry.Character == character)
            return entry.Encode ? &entry : nullptr;
    }
    return nullptr;
}

// The longest entity of the table, "&Dstrok;" or "&frac14;", plus some slack.
constexpr qsizetype MaxEntityLength = 10;

// "&#8364;" -> U+20AC for a character beyond Latin-1, else 0.
char32_t wideCharacterReference(const QByteArray &entity)
{
    // The shortest accepted reference is "&#" plus one digit and ";", which is four bytes.
    if (entity.size() < 4 || !entity.startsWith("&#"))
        return 0;
    bool ok = false;
    // The digits lie between "&#" and ";". For example, "&#8364;" gives mid(2, 4) = "8364".
    const uint value = entity.mid(2, entity.size() - 3).toUInt(&ok, 10);
    // Values up to 0xFF are left to the table lookup. Surrogate halves and values past the Unicode
    // range give 0, so the text is copied unchanged.
    if (!ok || value <= 0xFF || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)
        || !std::isdigit(static_cast<unsigned char>(entity[2])))
        return 0;
    return char32_t(value);
}

} // namespace

QString TUTF_8Adapter::EncodingName() const
{
    return QStringLiteral("UTF-8");
}

QByteArray TUTF_8Adapter::Decode(const QByteArray &text) const
{
    // Each lead byte is judged by itself; the bytes it announces are not examined.
    const qsizetype size = text.size();
    const auto *data = reinterpret_cast<const unsigned char *>(text.constData());
    QByteArray result;
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        qsizetype length = 0;
        // The top bits of the lead byte give the sequence length. Continuation bytes (0x80–0xBF)
        // and 0xF8–0xFF match no pattern and so count as illegal.
        if (lead < 0x80)
            length = 1;
        else if ((lead & 0xE0) == 0xC0)
            length = 2;
        else if ((lead & 0xF0) == 0xE0)
            length = 3;
        else if ((lead & 0xF8) == 0xF0)
            length = 4;
        if (length > 0) {
            i += length;
            continue;
        }
        if (!options().IgnoreIllegalCharacters) {
            throw ESAIllegalCharacterException(
                QStringLiteral("illegal character \"%1\" found!").arg(QChar(char16_t(lead))));
        }
        // When illegal bytes are ignored they are dropped. For example, "A\xFFB" gives "A" here,
        // and the tail "B" is added after the loop, giving "AB".
        result.append(QByteArrayView(text).sliced(copied, i - copied));
        copied = ++i;
    }
    // No illegal byte was met, so the input is returned as it is, without copying.
    if (copied == 0)
        return text;
    // A last sequence may claim more bytes than remain, which leaves i past the end. Clamping
    // copied keeps the slice inside the text.
    result.append(QByteArrayView(text).sliced(std::min(copied, size)));
    return result;
}

QByteArray TUTF_8Adapter::Encode(const QByteArray &text) const
{
    return text;
}

QString TISO8859_1Adapter::EncodingName() const
{
    return QStringLiteral("ISO-8859-1");
}

QByteArray TISO8859_1Adapter::Decode(const QByteArray &text) const
{
    const QHash<QByteArray, char> &entities = entityCharacters();
    const qsizetype size = text.size();
    const char *data = text.constData();
    QByteArray result;
    // Bytes of 0x80 and above grow to two bytes in UTF-8, so a little room is reserved beyond the
    // input size.
    result.reserve(size + size / 8);
    for (qsizetype i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '&') {
            qsizetype end = i + 1;
            // The scan for ';' stops after MaxEntityLength bytes, so an ampersand far from any
            // semicolon costs little. An ampersand that forms no known entity is copied as an
            // ordinary byte.
            while (end < size && end - i < MaxEntityLength && data[end] != ';')
                ++end;
            if (end < size && data[end] == ';') {
                const QByteArray entity = text.mid(i, end - i + 1);
                const auto found = entities.constFind(entity);
                if (found != entities.cend()) {
                    c = static_cast<unsigned char>(found.value());
                    // i jumps to the ';', and the loop's ++i moves past it. The byte found then
                    // goes through the UTF-8 step below like any other.
                    i = end;
                } else if (const char32_t wide = wideCharacterReference(entity)) {
                    // What Encode writes for characters beyond Latin-1 reads back as them.
                    result.append(QString::fromUcs4(&wide, 1).toUtf8());
                    i = end;
                    continue;
                }
            }
        }
        if (c < 0x80) {
            result.append(char(c));
        } else {
            // A Latin-1 byte becomes two UTF-8 bytes. For example, 0xE9 gives 0xC0|3 = 0xC3 and
            // 0x80|0x29 = 0xA9.
            result.append(char(0xC0 | (c >> 6)));
            result.append(char(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

QByteArray TISO8859_1Adapter::Encode(const QByteArray &text) const
{
    const bool named = options().UseNamedEntities;
    QByteArray result;
    result.reserve(text.size());
    // The input is read as UTF-8 and handled one code point at a time, so a character beyond
    // U+FFFF is one item and not two surrogate halves.
    for (const char32_t codePoint : QString::fromUtf8(text).toUcs4()) {
        if (codePoint < 0x80) {
            result.append(char(codePoint));
        } else if (codePoint <= 0xFF) {
            if (const TCodingTableEntry *entry = encodingEntry(static_cast<unsigned char>(codePoint)))
                result.append(named ? entry->NamedEntity : entry->NumericEntity);
            else
                result.append(char(codePoint));
        } else {
            // For example, U+20AC becomes "&#8364;", which Decode turns back into the same
            // character.
            result.append("&#" + QByteArray::number(uint(codePoint)) + ';');
        }
    }
    return result;
}

const TCodingTable &ISO8859_1CodingTable()
{
    // Gives other code the same table that both ISO adapters use, in table order, including the
    // aliases and the entries whose flag is off.
    return CodingTable;
}
