#pragma once

#include "TagTypes.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <vector>

// Tables of names the user interface shows. The keys are fixed; the texts start as the English
// defaults and a language file may replace them (section and key as given here).
//
// The tables are read by worker threads while files load, and a language switch replaces them: so
// no table is ever changed. A reader takes a snapshot of the current set and keeps it as long as it
// needs; a switch builds a new set and installs it in one step.
struct TDisplayName
{
    QByteArray key;
    QString text;
};

struct TDisplayTable
{
    QByteArray section;
    std::vector<TDisplayName> entries;

    QString text(int index) const;
    // The entry with `key` (case-sensitive), or nullptr.
    const TDisplayName *find(QByteArrayView key) const;
};

// The quick-view categories; their indexes are the category numbers of the quick view and of the
// multi-file operations.
enum TQuickDataCategory {
    qdcStream,
    qdcID3v1,
    qdcID3v2Strings,
    qdcID3v2URLs,
    qdcID3v2UserStrings,
    qdcID3v2UserURLs,
    qdcID3v2Images,
    qdcID3v2Lyrics,
    qdcID3v2History,
    qdcID3v2Comments,
    qdcVorbisComments,
    qdcVorbisHistory,
    qdcWaveTags,
    qdcWaveHistory
};

// The tables, in the order language files list them.
enum class TDisplayTableId {
    VorbisFileFormats, // in TVorbisFileFormat order
    Categories, // in TQuickDataCategory order
    DataFields, // in TQuickDataField order
    ID3v2ImageDescriptions, // by picture type 0..20
    ID3v2GroupNames, // by group 0..5
    ID3v2TagInfos, // keyed by frame identifier, in frame table order
};
inline constexpr size_t DisplayTableCount = 6;

// Every display table at one moment; never changed once built.
class TDisplayTableSet
{
public:
    using Tables = std::array<TDisplayTable, DisplayTableCount>;

    // The English texts.
    static TDisplayTableSet defaults();

    const TDisplayTable &table(TDisplayTableId id) const { return m_tables[size_t(id)]; }
    // In the order language files list them.
    const Tables &inFileOrder() const { return m_tables; }

private:
    friend class TDisplayTableBuilder;
    Tables m_tables;
};

// A new set made from a copy of another, its texts changed by section and key as a language file
// gives them.
class TDisplayTableBuilder
{
public:
    explicit TDisplayTableBuilder(const TDisplayTableSet &base);

    // False when no table has that section and key; nothing changes then.
    bool setText(QByteArrayView section, QByteArrayView key, const QString &text);
    std::shared_ptr<const TDisplayTableSet> build() const;

private:
    TDisplayTableSet m_set;
};

// The set installed last (the defaults until then). Any thread may take it.
std::shared_ptr<const TDisplayTableSet> CurrentDisplayTables();
// Makes `tables` the current set in one step; null is refused (Exception). Done by the thread that owns the language;
// threads reading meanwhile go on with the set they took.
void InstallDisplayTables(std::shared_ptr<const TDisplayTableSet> tables);

// One table of the current set, which it keeps alive.
std::shared_ptr<const TDisplayTable> CurrentDisplayTable(TDisplayTableId id);

// Display name of a field, as the data-field table currently says.
QString DataFieldName(TQuickDataField field);
