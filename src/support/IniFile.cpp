/*
 * Parses INI bytes into the lines before the first header plus a list of sections, each keeping
 * its lines in file order, and writes them back in that order with CR LF endings. Comment lines
 * keep their raw text, so a load followed by a save keeps them. Key and value lines keep a trimmed
 * key and a trimmed value. Each lookup is a linear scan that matches names by length and ASCII
 * case and takes the first hit. Each write edits that first hit or appends a new line.
 */
#include "IniFile.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

QByteArrayView trimmed(QByteArrayView text)
{
    return text.trimmed();
}

} // namespace

IniFile::IniFile(const QString &fileName)
    : m_fileName(fileName)
{
    load();
}

bool IniFile::load()
{
    // Clearing first means a missing or unreadable file leaves the object empty rather than
    // holding the previous contents.
    clear();
    QFile file(m_fileName);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    loadFromData(data);
    return true;
}

void IniFile::loadFromData(QByteArrayView data)
{
    clear();
    // The three bytes are the UTF-8 byte-order mark, which is dropped only at the very start of
    // the data.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    Section *current = nullptr;
    qsizetype start = 0;
    while (start < data.size()) {
        // Splits on LF only. A last line without LF ends at the end of the data, and start then
        // moves past the size, which ends the loop.
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        QByteArrayView line = data.sliced(start, end - start);
        start = end + 1;
        // In CR LF files the CR before the LF is removed, so "a=1\r\n" gives "a=1".
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArrayView text = trimmed(line);
        if (text.isEmpty())
            continue;
        if (text.startsWith('[') && text.endsWith(']')) {
            // Spaces inside the brackets are dropped: "[ Main ]" names the section "Main", and
            // "[]" gives it an empty name.
            const QByteArrayView name = trimmed(text.sliced(1, text.size() - 2));
            // A section that appears twice is one section.
            current = findSection(name);
            if (!current) {
                m_sections.append(Section {name.toByteArray(), {}});
                // current is used only until the next header, and every append resets it, so it
                // never points into an m_sections buffer that a later append has moved.
                current = &m_sections.last();
            }
            continue;
        }
        if (!current) {
            m_preamble.append(line.toByteArray());
            continue;
        }
        const qsizetype equals = text.indexOf('=');
        // A ";" line that contains "=" stays a comment. Its untrimmed line goes into value, and
        // key stays empty.
        if (text.startsWith(';') || equals < 0) {
            current->lines.append(Line {{}, line.toByteArray(), false});
            continue;
        }
        // Key and value are trimmed separately around the first "=", so " a = b=c " gives key "a"
        // and value "b=c".
        current->lines.append(
            Line {trimmed(text.first(equals)).toByteArray(), trimmed(text.sliced(equals + 1)).toByteArray(), true});
    }
}

QByteArray IniFile::toData() const
{
    QByteArray out;
    for (const QByteArray &line : m_preamble)
        out += line + "\r\n";
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        // A blank line goes before each section except the first, and before the first too when
        // preamble lines come ahead of it.
        if (i > 0 || !m_preamble.isEmpty())
            out += "\r\n";
        const Section &section = m_sections.at(i);
        out += '[' + section.name + "]\r\n";
        for (const Line &line : section.lines)
            out += (line.isValue ? line.key + '=' + line.value : line.value) + "\r\n";
    }
    return out;
}

bool IniFile::save(QString *error) const
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_fileName.isEmpty())
        return fail(QStringLiteral("the file has no name"));
    const QString folder = QFileInfo(m_fileName).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("the folder %1 could not be created").arg(folder));
    return AtomicFile::write(m_fileName, toData(), error);
}

void IniFile::clear()
{
    m_preamble.clear();
    m_sections.clear();
}

const IniFile::Section *IniFile::findSection(QByteArrayView name) const
{
    for (const Section &section : m_sections) {
        if (sameName(section.name, name))
            return &section;
    }
    return nullptr;
}

IniFile::Section *IniFile::findSection(QByteArrayView name)
{
    for (Section &section : m_sections) {
        if (sameName(section.name, name))
            return &section;
    }
    return nullptr;
}

const IniFile::Line *IniFile::findKey(const Section &section, QByteArrayView key)
{
    for (const Line &line : section.lines) {
        if (line.isValue && sameName(line.key, key))
            return &line;
    }
    return nullptr;
}

QList<QByteArray> IniFile::sections() const
{
    QList<QByteArray> names;
    for (const Section &section : m_sections)
        names.append(section.name);
    return names;
}

bool IniFile::sectionExists(QByteArrayView section) const
{
    return findSection(section) != nullptr;
}

QList<QByteArray> IniFile::keys(QByteArrayView section) const
{
    QList<QByteArray> names;
    for (const auto &[key, value] : values(section))
        names.append(key);
    return names;
}

QList<std::pair<QByteArray, QByteArray>> IniFile::values(QByteArrayView section) const
{
    QList<std::pair<QByteArray, QByteArray>> pairs;
    if (const Section *found = findSection(section)) {
        for (const Line &line : found->lines) {
            if (line.isValue)
                pairs.append({line.key, line.value});
        }
    }
    return pairs;
}

bool IniFile::valueExists(QByteArrayView section, QByteArrayView key) const
{
    const Section *found = findSection(section);
    return found && findKey(*found, key);
}

QByteArray IniFile::readString(QByteArrayView section, QByteArrayView key, const QByteArray &defaultValue) const
{
    const Section *found = findSection(section);
    const Line *line = found ? findKey(*found, key) : nullptr;
    return line ? line->value : defaultValue;
}

int IniFile::readInteger(QByteArrayView section, QByteArrayView key, int defaultValue) const
{
    // The sign is handled first, then the prefix: "-$FF" gives -255 and "+0x10" gives 16. A
    // missing key reads as empty text and gives the default.
    QByteArray text = readString(section, key).trimmed();
    bool negative = false;
    if (text.startsWith('-') || text.startsWith('+')) {
        negative = text.startsWith('-');
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith('$')) {
        base = 16;
        text.remove(0, 1);
    } else if (text.startsWith("0x") || text.startsWith("0X")) {
        base = 16;
        text.remove(0, 2);
    }
    // A second sign after the sign or prefix, as in "--5" or "$-5", gives the default.
    if (text.isEmpty() || text.startsWith('-') || text.startsWith('+'))
        return defaultValue;
    bool ok = false;
    const qlonglong magnitude = text.toLongLong(&ok, base);
    if (!ok)
        return defaultValue;
    const qlonglong number = negative ? -magnitude : magnitude;
    // The magnitude is parsed as a 64-bit value, so "3000000000" parses but lies outside int and
    // gives the default.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return defaultValue;
    return int(number);
}

bool IniFile::readBool(QByteArrayView section, QByteArrayView key, bool defaultValue) const
{
    const QByteArray text = readString(section, key).trimmed().toLower();
    if (text == "true" || text == "yes" || text == "on")
        return true;
    if (text == "false" || text == "no" || text == "off")
        return false;
    // Text that is not a number makes readInteger return this sentinel, which compares back to
    // defaultValue: "maybe" with default true gives 1, so true. "2" gives true and "0" gives
    // false.
    const int sentinel = defaultValue ? 1 : 0;
    return readInteger(section, key, sentinel) != 0;
}

bool IniFile::writeString(QByteArrayView section, QByteArrayView key, const QByteArray &value)
{
    const auto breaksLine = [](QByteArrayView text) { return text.contains('\n') || text.contains('\r'); };
    if (breaksLine(section) || breaksLine(key) || breaksLine(value) || section.contains(']') || key.contains('=')
        || key.trimmed().isEmpty() || key.trimmed().startsWith('[') || key.trimmed().startsWith(';'))
        return false;
    Section *found = findSection(section);
    if (!found) {
        m_sections.append(Section {section.toByteArray(), {}});
        found = &m_sections.last();
    }
    for (Line &line : found->lines) {
        if (line.isValue && sameName(line.key, key)) {
            line.value = value;
            return true;
        }
    }
    found->lines.append(Line {key.toByteArray(), value, true});
    return true;
}

void IniFile::writeInteger(QByteArrayView section, QByteArrayView key, int value)
{
    // The result of writeString is dropped, so a refused section or key leaves the contents
    // unchanged without any sign.
    writeString(section, key, QByteArray::number(value));
}

void IniFile::writeBool(QByteArrayView section, QByteArrayView key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void IniFile::eraseSection(QByteArrayView section)
{
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        // loadFromData merges repeated headers and writeString reuses an existing section, so no
        // two sections match and removing one match is enough.
        if (sameName(m_sections.at(i).name, section)) {
            m_sections.removeAt(i);
            return;
        }
    }
}

void IniFile::deleteKey(QByteArrayView section, QByteArrayView key)
{
    Section *found = findSection(section);
    if (!found)
        return;
    // Only the first value line with that key is removed. A later duplicate loaded from the file
    // then becomes the one that reads return.
    for (qsizetype i = 0; i < found->lines.size(); ++i) {
        if (found->lines.at(i).isValue && sameName(found->lines.at(i).key, key)) {
            found->lines.removeAt(i);
            return;
        }
    }
}
