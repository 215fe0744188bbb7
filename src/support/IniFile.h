#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <utility>

// An INI file in memory: [section] lines followed by key=value lines. Section and key names are
// matched ignoring ASCII case; the first of several equal names wins. Values are bytes as the file
// holds them (callers decode them: legacy code page or UTF-8, as their file format says).
//
// Reading accepts what Windows programs write: CR LF or LF, a UTF-8 byte-order mark, blank lines,
// comment lines starting with ";", spaces around names and values (dropped). Lines before the
// first section and lines without "=" are kept for writing back but never read. Writing produces
// "[section]" and "key=value" lines ending in CR LF, sections separated by a blank line.
class IniFile
{
public:
    IniFile() = default;
    // Loads the file when it exists (see load()).
    explicit IniFile(const QString &fileName);

    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    // Replaces the contents by the file's. A missing file gives an empty object and true; an
    // unreadable one an empty object and false.
    bool load();
    // Replaces the contents by parsed text.
    void loadFromData(QByteArrayView data);
    QByteArray toData() const;
    // Writes the contents to fileName() atomically (temporary file, then rename), creating its
    // folder when missing. False, never an exception, when it cannot be written; `error` (when
    // given) then says why.
    bool save(QString *error = nullptr) const;

    void clear();

    // Section names in file order.
    QList<QByteArray> sections() const;
    bool sectionExists(QByteArrayView section) const;
    // The keys of a section in file order.
    QList<QByteArray> keys(QByteArrayView section) const;
    // The key=value pairs of a section in file order.
    QList<std::pair<QByteArray, QByteArray>> values(QByteArrayView section) const;
    bool valueExists(QByteArrayView section, QByteArrayView key) const;

    QByteArray readString(QByteArrayView section, QByteArrayView key, const QByteArray &defaultValue = {}) const;
    // Decimal, or hexadecimal with "$" or "0x"; anything else (or out of range) gives the default.
    int readInteger(QByteArrayView section, QByteArrayView key, int defaultValue) const;
    // A number (non-zero is true) or true/false, yes/no, on/off; anything else gives the default.
    bool readBool(QByteArrayView section, QByteArrayView key, bool defaultValue) const;

    // Replaces the first key of that name, else appends it (adding the section at the end when it
    // is missing). The format has no way to keep a line break: a section, key or value holding one
    // (or a section name with "]", a key with "=" or starting as a section or a comment would) make
    // lines of its own on reading, so it is
    // refused, nothing is written and the result is false.
    bool writeString(QByteArrayView section, QByteArrayView key, const QByteArray &value);
    void writeInteger(QByteArrayView section, QByteArrayView key, int value);
    // Written as "1" or "0".
    void writeBool(QByteArrayView section, QByteArrayView key, bool value);

    void eraseSection(QByteArrayView section);
    void deleteKey(QByteArrayView section, QByteArrayView key);

private:
    struct Line
    {
        // A key=value line has a key; other lines (comments) keep their text in `value`.
        QByteArray key;
        QByteArray value;
        bool isValue = false;
    };
    struct Section
    {
        QByteArray name;
        QList<Line> lines;
    };

    const Section *findSection(QByteArrayView name) const;
    Section *findSection(QByteArrayView name);
    static const Line *findKey(const Section &section, QByteArrayView key);

    QString m_fileName;
    QList<QByteArray> m_preamble;
    QList<Section> m_sections;
};
