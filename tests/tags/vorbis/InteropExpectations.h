#pragma once

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <string>
#include <utility>

// What the interoperability tests expect another reader to find after a save.
namespace InteropExpectations {

// Writable copies in `folder` of the corpus files with one of `suffixes` (without the dot), named
// after their library and file; empty when the corpus is absent.
inline QStringList corpusCopies(const QDir &folder, const QSet<QString> &suffixes)
{
    QStringList copies;
    for (const QString &path : TestSupport::corpusFiles()) {
        if (!suffixes.contains(QFileInfo(path).suffix()))
            continue;
        const QString copy = folder.filePath(path.section(u'/', -2).replace(u'/', u'_'));
        if (!QFile::copy(path, copy)) {
            ADD_FAILURE() << "cannot copy " << path.toStdString();
            continue;
        }
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        copies.append(copy);
    }
    return copies;
}

inline std::string compact(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

// What mutagen should read after `changes` were saved over `before`: a changed name keeps the place
// and spelling of its first comment and loses its later ones; a new name comes last.
inline QJsonArray expectedComments(const QJsonArray &before, const QList<std::pair<QString, QString>> &changes)
{
    QJsonArray expected;
    QSet<QString> done;
    auto changeOf = [&](const QString &name) {
        for (const auto &change : changes)
            if (change.first.compare(name, Qt::CaseInsensitive) == 0)
                return &change;
        return static_cast<const std::pair<QString, QString> *>(nullptr);
    };
    for (const QJsonValue &pair : before) {
        const QString name = pair[0].toString();
        const auto *change = changeOf(name);
        if (!change)
            expected.append(pair);
        else if (!done.contains(change->first))
            expected.append(QJsonArray {name, change->second});
        if (change)
            done.insert(change->first);
    }
    for (const auto &[name, value] : changes)
        if (!done.contains(name))
            expected.append(QJsonArray {name, value});
    return expected;
}

// The values every interoperability save writes: Latin, Cyrillic, CJK, emoji and a value of 10,000
// characters, which takes more than one Ogg page.
inline QList<std::pair<QString, QString>> changes()
{
    return {{"TITLE", QStringLiteral("Café déjà vu, naïve Œuvre")}, {"ARTIST", QStringLiteral("Сергей Прокофьев")},
        {"ALBUM", QStringLiteral("交響曲第1番 「古典」")}, {"ORLENTA_MOOD", QStringLiteral("🎻🎶 😀")},
        {"DESCRIPTION",
            QString(2000, u'x') + QString(2000, u'ж') + QString(2000, u'音') + QStringLiteral("🎵").repeated(2000)}};
}

} // namespace InteropExpectations
