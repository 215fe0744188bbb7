/*
 * Keeps a lazily built index from each file's name part to the list's files of that name, kept in
 * list order, plus each file's position in the list. Find builds the index on its first use after
 * an Invalidate by walking the whole list. Appended and Renamed patch an index that is already
 * built. When Renamed cannot find what it needs, it drops the index, so the next Find rebuilds it.
 */
#include "FilenameIndex.h"

#include "TaggedFile.h"

#include <algorithm>

void TFilenameIndex::Invalidate()
{
    m_valid = false;
    m_byName.clear();
    m_position.clear();
}

void TFilenameIndex::Appended(const Files &files)
{
    if (m_valid)
        add(files.back().get(), int(files.size()) - 1);
}

void TFilenameIndex::Renamed(TTaggedFile &file, const QString &oldFilenameOnly)
{
    if (!m_valid)
        return;
    const auto position = m_position.constFind(&file);
    const auto named = m_byName.find(oldFilenameOnly);
    // Without the file's position or its entry under the old name, the index cannot be patched, so
    // the next Find rebuilds it from the list instead.
    if (position == m_position.cend() || named == m_byName.end()) {
        Invalidate();
        return;
    }
    std::erase(*named, &file);
    if (named->empty())
        m_byName.erase(named);
    // The file keeps its stored position, so it lands in list order among the files under its new
    // name.
    add(&file, *position);
}

TTaggedFile *TFilenameIndex::Find(const Files &files, const QString &filenameOnly)
{
    if (!m_valid) {
        m_valid = true;
        for (size_t i = 0; i < files.size(); ++i)
            add(files[i].get(), int(i));
    }
    const auto named = m_byName.constFind(filenameOnly);
    // The front entry is the earliest-listed file with that name, which is what a scan in list
    // order would return.
    return named == m_byName.cend() ? nullptr : named->front();
}

void TFilenameIndex::add(TTaggedFile *file, int position)
{
    m_position.insert(file, position);
    std::vector<TTaggedFile *> &named = m_byName[file->FilenameOnly()];
    // This is a binary search by stored position, and it relies on add keeping every vector
    // sorted. For example, files at positions 1 and 4 take a new file at position 3 between them.
    const auto at = std::lower_bound(named.begin(), named.end(), position,
        [this](const TTaggedFile *other, int wanted) { return m_position.value(other) < wanted; });
    named.insert(at, file);
}
