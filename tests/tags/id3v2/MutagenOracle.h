#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// mutagen, run through mutagen_dump.py, as an independent reader of ID3v2 tags.
namespace MutagenOracle {

struct Dump
{
    bool available = false; // false when python3-mutagen is not installed
    int status = -1;
    QString errors;
    QList<QJsonObject> entries; // one per file: "file", "id3", ...
};

Dump Run(const QStringList &files);
// The same with another script of the same output form (one JSON object per file and line).
Dump Run(const QString &script, const QStringList &files);

} // namespace MutagenOracle
