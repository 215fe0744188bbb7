#pragma once

#include <QString>
#include <QStringList>

// Ordered lists of "name=value" lines (ID3v2 frame lists, Vorbis comments, stream information).
// The name is the text before the first "="; names are matched ignoring case; setting the empty
// value deletes the first line of that name.
namespace NameValueList {

QString nameOf(const QString &line);
QString valueOf(const QString &line);

// Index of the first line whose name equals `name` ignoring case, or -1.
qsizetype indexOfName(const QStringList &lines, QStringView name);

// The value of the first line named `name`, or the empty text.
QString value(const QStringList &lines, QStringView name);

// Replaces the value of the first line named `name`, appends a line when there is none, and
// deletes the first such line when `value` is empty. Returns the index of the line, or -1 when
// no line remains.
qsizetype setValue(QStringList &lines, const QString &name, const QString &value);

} // namespace NameValueList
