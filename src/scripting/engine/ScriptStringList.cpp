/*
 * Keeps an ordered list of strings, each with an optional shared object, under three settings:
 * case sensitivity for every comparison, a sorted mode kept by binary search on insertion, and a
 * duplicate policy for equal strings in a sorted list. name=value lines are searched through
 * nameValueSeparator. Whole-list text is read from and written to line-broken and delimited forms,
 * and reading rebuilds the list through add, so sorting and duplicates apply.
 */
#include "ScriptStringList.h"

#include "platform/Exceptions.h"

#include <algorithm>

namespace Script {

namespace {

[[noreturn]] void listError(int index)
{
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace

int ScriptStringList::compare(const QString &a, const QString &b) const
{
    return a.compare(b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// Valid indexes are 0..count()-1; allowEnd also admits count(), the append position insert needs.
void ScriptStringList::checkIndex(int index, bool allowEnd) const
{
    if (index < 0 || index > count() || (index == count() && !allowEnd))
        listError(index);
}

const QString &ScriptStringList::at(int index) const
{
    checkIndex(index);
    return m_items[size_t(index)].text;
}

void ScriptStringList::set(int index, const QString &text)
{
    // A sorted list refuses set, since a new text could break the order.
    if (m_sorted)
        throw Exception(QStringLiteral("Operation not allowed on sorted list"));
    checkIndex(index);
    m_items[size_t(index)].text = text;
}

std::shared_ptr<HeapData> ScriptStringList::objectAt(int index) const
{
    checkIndex(index);
    return m_items[size_t(index)].object;
}

void ScriptStringList::setObject(int index, std::shared_ptr<HeapData> object)
{
    checkIndex(index);
    m_items[size_t(index)].object = std::move(object);
}

// Binary search leaving index at the insertion point when not found. Unless duplicates are
// accepted, it stops at the first equal item met; with Accept it keeps going left, so add inserts
// before existing equals. In ["a","b","c"], "b" gives 1 and true, "bb" gives 2 and false.
bool ScriptStringList::find(const QString &text, int &index) const
{
    int low = 0, high = count() - 1;
    bool found = false;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int c = compare(m_items[size_t(mid)].text, text);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                if (m_duplicates != Duplicates::Accept)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

int ScriptStringList::add(const QString &text, std::shared_ptr<HeapData> object)
{
    int index = count();
    // Unsorted lists append; sorted lists insert at the search position, or return the existing
    // index under Ignore, or throw under Error.
    if (m_sorted) {
        if (find(text, index)) {
            if (m_duplicates == Duplicates::Ignore)
                return index;
            if (m_duplicates == Duplicates::Error)
                throw Exception(QStringLiteral("String list does not allow duplicates"));
        }
    }
    m_items.insert(m_items.begin() + index, Item {text, std::move(object)});
    return index;
}

void ScriptStringList::insert(int index, const QString &text, std::shared_ptr<HeapData> object)
{
    if (m_sorted)
        throw Exception(QStringLiteral("Operation not allowed on sorted list"));
    checkIndex(index, true);
    m_items.insert(m_items.begin() + index, Item {text, std::move(object)});
}

void ScriptStringList::remove(int index)
{
    checkIndex(index);
    m_items.erase(m_items.begin() + index);
}

void ScriptStringList::clear()
{
    m_items.clear();
}

void ScriptStringList::exchange(int a, int b)
{
    checkIndex(a);
    checkIndex(b);
    std::swap(m_items[size_t(a)], m_items[size_t(b)]);
}

void ScriptStringList::move(int from, int to)
{
    checkIndex(from);
    checkIndex(to);
    // The item is copied out before erasing, so to counts in the shortened list: moving 0 to 2 in
    // [a,b,c] gives [b,c,a].
    Item item = m_items[size_t(from)];
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, item);
}

int ScriptStringList::indexOf(const QString &text) const
{
    // Sorted lists use the binary search; others scan from the start and return the first match.
    if (m_sorted) {
        int index = 0;
        return find(text, index) ? index : -1;
    }
    for (int i = 0; i < count(); ++i)
        if (compare(m_items[size_t(i)].text, text) == 0)
            return i;
    return -1;
}

int ScriptStringList::indexOfName(const QString &name) const
{
    for (int i = 0; i < count(); ++i) {
        const QString &t = m_items[size_t(i)].text;
        // The name is the text before the first separator; lines without one never match.
        const qsizetype at = t.indexOf(nameValueSeparator);
        if (at >= 0 && compare(t.left(at), name) == 0)
            return i;
    }
    return -1;
}

int ScriptStringList::indexOfObject(const HeapData *object) const
{
    for (int i = 0; i < count(); ++i)
        if (m_items[size_t(i)].object.get() == object)
            return i;
    return -1;
}

void ScriptStringList::sort()
{
    // stable_sort keeps equal strings in their current order.
    std::stable_sort(
        m_items.begin(), m_items.end(), [this](const Item &a, const Item &b) { return compare(a.text, b.text) < 0; });
}

void ScriptStringList::setSorted(bool sorted)
{
    // Turning sorting on sorts once; turning it off leaves the order as it is.
    if (sorted && !m_sorted)
        sort();
    m_sorted = sorted;
}

QString ScriptStringList::name(int index) const
{
    const QString &t = at(index);
    const qsizetype sep = t.indexOf(nameValueSeparator);
    return sep >= 0 ? t.left(sep) : QString();
}

QString ScriptStringList::valueFromIndex(int index) const
{
    const QString &t = at(index);
    const qsizetype sep = t.indexOf(nameValueSeparator);
    return sep >= 0 ? t.mid(sep + 1) : QString();
}

QString ScriptStringList::value(const QString &name) const
{
    const int i = indexOfName(name);
    return i < 0 ? QString() : valueFromIndex(i);
}

void ScriptStringList::setValue(const QString &name, const QString &value)
{
    const int i = indexOfName(name);
    // An empty value removes the name's line; otherwise the first line with that name is
    // rewritten, or a new line is added.
    if (value.isEmpty()) {
        if (i >= 0)
            remove(i);
        return;
    }
    const QString line = name + nameValueSeparator + value;
    if (i >= 0)
        m_items[size_t(i)].text = line;
    else
        add(line);
}

QString ScriptStringList::text() const
{
    QString out;
    // Every item, the last included, is followed by "\n"; an empty list gives an empty string.
    for (const Item &item : m_items) {
        out += item.text;
        out += u'\n';
    }
    return out;
}

void ScriptStringList::setText(const QString &text)
{
    clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        add(text.mid(start, end - start));
        // "\r\n", a lone "\r" and a lone "\n" each end a line, and a break at the very end adds no
        // empty item: "a\r\nb\n" gives ["a","b"].
        if (end < n && text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
}

QString ScriptStringList::delimitedText(QChar delim, QChar quote) const
{
    // A single empty item becomes two quote characters, which setDelimitedText reads back as one
    // empty item.
    if (count() == 1 && m_items[0].text.isEmpty())
        return QString(2, quote);
    QStringList parts;
    for (const Item &item : m_items) {
        const QString &t = item.text;
        bool needsQuotes = t.isEmpty() && false;
        // An item is quoted if any character is at or below space, the delimiter or the quote, and
        // inner quotes are doubled: with '"', a"b becomes "a""b".
        for (QChar c : t)
            if (c.unicode() <= ' ' || c == delim || c == quote)
                needsQuotes = true;
        if (needsQuotes) {
            QString q = t;
            q.replace(quote, QString(2, quote));
            parts << quote + q + quote;
        } else {
            parts << t;
        }
    }
    return parts.join(delim);
}

void ScriptStringList::setDelimitedText(const QString &text, QChar delim, QChar quote)
{
    clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && text.at(i).unicode() <= ' ' && text.at(i) != delim)
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == quote) {
            ++i;
            while (i < n) {
                if (text.at(i) == quote) {
                    if (i + 1 < n && text.at(i + 1) == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // An unquoted item ends at a blank or the delimiter, so "a b" gives two items.
            while (i < n && text.at(i).unicode() > ' ' && text.at(i) != delim)
                item += text.at(i++);
        }
        add(item);
        skipBlanks();
        // A delimiter followed only by blanks adds a final empty item: with ',' and '"', a,
        // "b""c", gives [a, b"c, empty].
        if (i < n && text.at(i) == delim) {
            ++i;
            skipBlanks();
            if (i >= n)
                add(QString());
        }
    }
}

QStringList ScriptStringList::strings() const
{
    QStringList list;
    for (const Item &item : m_items)
        list << item.text;
    return list;
}

void ScriptStringList::assign(const ScriptStringList &other)
{
    // Only items are copied, their objects shared; sorting, duplicate and case settings stay as
    // they were.
    if (&other == this)
        return;
    m_items = other.m_items;
}

} // namespace Script
