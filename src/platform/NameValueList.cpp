/*
 * Reads and edits "name=value" lines split at the first "=". A line without "=" is all name and
 * has no value. indexOfName is the one lookup that value() and setValue() share, so both act on
 * the first matching line only, and later lines of that name are left alone.
 */
#include "NameValueList.h"

namespace NameValueList {

QString nameOf(const QString &line)
{
    const qsizetype split = line.indexOf(u'=');
    return split < 0 ? line : line.left(split);
}

QString valueOf(const QString &line)
{
    const qsizetype split = line.indexOf(u'=');
    // mid(split + 1) keeps any later "=": "Title=A=B" yields "A=B".
    return split < 0 ? QString() : line.mid(split + 1);
}

qsizetype indexOfName(const QStringList &lines, QStringView name)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const qsizetype split = line.indexOf(u'=');
        // A view of the name part avoids copying each line's name while scanning.
        const QStringView lineName = split < 0 ? QStringView(line) : QStringView(line).left(split);
        if (lineName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString value(const QStringList &lines, QStringView name)
{
    const qsizetype index = indexOfName(lines, name);
    return index < 0 ? QString() : valueOf(lines.at(index));
}

qsizetype setValue(QStringList &lines, const QString &name, const QString &value)
{
    const qsizetype index = indexOfName(lines, name);
    if (value.isEmpty()) {
        if (index >= 0)
            lines.removeAt(index);
        return -1;
    }
    // The new line takes the caller's spelling of the name: setting "title" over "TITLE=x" leaves
    // "title=y" in the same place.
    const QString line = name + u'=' + value;
    if (index >= 0) {
        lines[index] = line;
        return index;
    }
    lines.append(line);
    return lines.size() - 1;
}

} // namespace NameValueList
