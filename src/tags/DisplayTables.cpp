/*
 * Keeps the display tables as sets that are never changed and are shared through shared_ptr.
 * defaults() builds the English set. TDisplayTableBuilder copies a set and edits its texts by
 * section and key, and build() freezes that copy. InstallDisplayTables swaps the new set in under
 * a mutex. Readers copy the shared pointer under the same mutex and then read without any lock.
 * CurrentDisplayTable hands out one table through an aliasing pointer that keeps its whole set
 * alive.
 */
#include "DisplayTables.h"

#include "id3v2/ID3v2Tables.h"
#include "platform/Exceptions.h"

#include <mutex>

QString TDisplayTable::text(int index) const
{
    // A negative or too-large index gives empty text rather than failing. For example, index 7 of
    // the seven-entry DataFields table is past the end.
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return {};
    return entries[static_cast<size_t>(index)].text;
}

// Linear search; if a key appeared twice, the first entry would win.
const TDisplayName *TDisplayTable::find(QByteArrayView key) const
{
    for (const TDisplayName &entry : entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

TDisplayTableSet TDisplayTableSet::defaults()
{
    TDisplayTableSet set;
    // The rows must follow the TDisplayTableId order, because table(id) indexes the array by that
    // enum's value. Within each row the entries must follow the matching enum: the 14 categories
    // follow TQuickDataCategory.
    set.m_tables = {
        TDisplayTable {"tgTags.VorbisFileFormats",
            {{"Unknown", QStringLiteral("Unknown")}, {"OggS", QStringLiteral("Ogg container")},
                {"NativeFlac", QStringLiteral("Native flac")}, {"Opus", QStringLiteral("Ogg Opus")}}},
        TDisplayTable {"tgTags.CategoryFields",
            {{"Stream", QStringLiteral("Stream")}, {"ID3v1", QStringLiteral("ID3v1 Tag")},
                {"ID3v2Strings", QStringLiteral("ID3v2 Strings")}, {"ID3v2URLs", QStringLiteral("ID3v2 URLs")},
                {"ID3v2UserStrings", QStringLiteral("ID3v2 User Strings")},
                {"ID3v2UserURLs", QStringLiteral("ID3v2 User URLs")}, {"ID3v2Images", QStringLiteral("ID3v2 Images")},
                {"ID3v2Lyrics", QStringLiteral("ID3v2 Lyrics")}, {"ID3v2History", QStringLiteral("ID3v2 History")},
                {"ID3v2Comments", QStringLiteral("ID3v2 Comments")},
                {"VorbisComments", QStringLiteral("Vorbis Comments")},
                {"VorbisHistory", QStringLiteral("Vorbis History")}, {"WaveTags", QStringLiteral("Wave Tags")},
                {"WaveHistory", QStringLiteral("Wave History")}}},
        TDisplayTable {"tgTags.DataFields",
            {{"Artist", QStringLiteral("Artist")}, {"Title", QStringLiteral("Title")},
                {"Album", QStringLiteral("Album")}, {"Track", QStringLiteral("Track")},
                {"Year", QStringLiteral("Year")}, {"Genre", QStringLiteral("Genre")},
                {"Comment", QStringLiteral("Comment")}}},
        DefaultID3v2ImageDescriptions(),
        DefaultID3v2GroupNames(),
        DefaultID3v2TagInfoNames(),
    };
    return set;
}

TDisplayTableBuilder::TDisplayTableBuilder(const TDisplayTableSet &base)
    : m_set(base)
{ }

bool TDisplayTableBuilder::setText(QByteArrayView section, QByteArrayView key, const QString &text)
{
    // Every table with the matching section is searched, but the first matching key ends the call,
    // so at most one entry changes.
    for (TDisplayTable &table : m_set.m_tables) {
        if (table.section != section)
            continue;
        for (TDisplayName &entry : table.entries) {
            if (entry.key == key) {
                entry.text = text;
                return true;
            }
        }
    }
    return false;
}

std::shared_ptr<const TDisplayTableSet> TDisplayTableBuilder::build() const
{
    // Each call copies m_set, so the builder can keep editing and build again without touching
    // sets already handed out.
    return std::make_shared<const TDisplayTableSet>(m_set);
}

namespace {

struct CurrentSet
{
    std::mutex mutex;
    // The defaults are built when currentSet() is first called. The static inside currentSet is
    // initialized once, even if threads race to it.
    std::shared_ptr<const TDisplayTableSet> tables
        = std::make_shared<const TDisplayTableSet>(TDisplayTableSet::defaults());
};

CurrentSet &currentSet()
{
    static CurrentSet current;
    return current;
}

} // namespace

std::shared_ptr<const TDisplayTableSet> CurrentDisplayTables()
{
    CurrentSet &current = currentSet();
    // The lock covers only copying the pointer; the caller then reads the set without it.
    const std::lock_guard lock(current.mutex);
    return current.tables;
}

void InstallDisplayTables(std::shared_ptr<const TDisplayTableSet> tables)
{
    // Every reader counts on a set being there.
    if (!tables)
        throw Exception(QStringLiteral("InstallDisplayTables: no set of tables was given."));
    CurrentSet &current = currentSet();
    const std::lock_guard lock(current.mutex);
    // The old set goes with the last reader holding it; here, only once the lock is released.
    current.tables.swap(tables);
}

std::shared_ptr<const TDisplayTable> CurrentDisplayTable(TDisplayTableId id)
{
    // Holding the set in a local keeps it alive while the table reference is taken from it.
    std::shared_ptr<const TDisplayTableSet> tables = CurrentDisplayTables();
    const TDisplayTable &table = tables->table(id);
    // The aliasing constructor points at the table but shares ownership of the whole set. The
    // table therefore stays valid even after another set is installed.
    return std::shared_ptr<const TDisplayTable>(std::move(tables), &table);
}

QString DataFieldName(TQuickDataField field)
{
    // The field is used as the index into the data-field table; a value outside it yields empty
    // text.
    return CurrentDisplayTable(TDisplayTableId::DataFields)->text(field);
}
