#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class TTaggedFile;

// The files of a list by the name part of their file names (TTaggedFile::FilenameOnly), for the
// question every file's correction asks of all others: is the name I want taken? Answers as a
// scan in list order would: the first file of that exact name. The list tells it of every
// change; a change of order or a removal just drops the index, and the next lookup builds it anew.
class TFilenameIndex
{
public:
    using Files = std::vector<std::unique_ptr<TTaggedFile>>;

    void Invalidate();
    // The file now at the end of `files`.
    void Appended(const Files &files);
    // A listed file's name changed from `oldFilenameOnly`.
    void Renamed(TTaggedFile &file, const QString &oldFilenameOnly);
    TTaggedFile *Find(const Files &files, const QString &filenameOnly);

private:
    void add(TTaggedFile *file, int position);

    bool m_valid = false;
    // Each name's files in list order.
    QHash<QString, std::vector<TTaggedFile *>> m_byName;
    QHash<const TTaggedFile *, int> m_position;
};
