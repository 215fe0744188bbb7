/*
 * Keeps a script string list as one vector of items, each holding a text and an optional shared
 * heap object, so an entry's text and object always sit together. The Sorted, CaseSensitive and
 * Duplicates settings are plain fields stored beside the items. The delimiter, quote character and
 * name-value separator are public fields with defaults that callers read and pass on to the text
 * methods at call time.
 */
#pragma once

#include "Value.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The string list behind TStrings and TStringList, with Delphi's default rules: IndexOf, Find and
// Sort ignore case, Sorted lists insert in order, Values['k'] := '' removes the entry.
namespace Script {

// How a sorted list treats a text it already holds; the order matches the script enumeration
// TDuplicates, so a clamped ordinal converts straight to this enum.
enum class Duplicates : std::uint8_t { Ignore, Accept, Error };

class ScriptStringList
{
public:
    int count() const { return int(m_items.size()); }
    const QString &at(int index) const;
    void set(int index, const QString &text);
    std::shared_ptr<HeapData> objectAt(int index) const;
    void setObject(int index, std::shared_ptr<HeapData> object);

    int add(const QString &text, std::shared_ptr<HeapData> object = nullptr);
    void insert(int index, const QString &text, std::shared_ptr<HeapData> object = nullptr);
    void remove(int index);
    void clear();
    void exchange(int a, int b);
    void move(int from, int to);
    int indexOf(const QString &text) const;
    int indexOfName(const QString &name) const;
    int indexOfObject(const HeapData *object) const;
    bool find(const QString &text, int &index) const;
    void sort();

    QString name(int index) const;
    QString valueFromIndex(int index) const;
    QString value(const QString &name) const;
    void setValue(const QString &name, const QString &value);

    QString text() const;
    void setText(const QString &text);
    QString delimitedText(QChar delimiter, QChar quote) const;
    void setDelimitedText(const QString &text, QChar delimiter, QChar quote);

    bool sorted() const { return m_sorted; }
    void setSorted(bool sorted);
    Duplicates duplicates() const { return m_duplicates; }
    void setDuplicates(Duplicates d) { m_duplicates = d; }
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on) { m_caseSensitive = on; }
    QChar delimiter = u',';
    QChar quoteChar = u'"';
    QChar nameValueSeparator = u'=';

    QStringList strings() const;
    void assign(const ScriptStringList &other);

private:
    int compare(const QString &a, const QString &b) const;
    void checkIndex(int index, bool allowEnd = false) const;

    // One entry: the text and the object read back as Objects[i], which is null when add or insert
    // got no object.
    struct Item
    {
        QString text;
        std::shared_ptr<HeapData> object;
    };
    std::vector<Item> m_items;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    Duplicates m_duplicates = Duplicates::Ignore;
};

} // namespace Script
