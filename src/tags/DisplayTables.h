#pragma once

#include "TagTypes.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Tables of names the user interface shows. The keys are fixed; the texts start as the English
// defaults and a language file may replace them (section and key as given here).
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
    TDisplayName *find(QByteArrayView key);
};

// The quick-view categories; their indexes are the category numbers of the tag panel and of the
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

TDisplayTable &VorbisFileFormatNames(); // in TVorbisFileFormat order
TDisplayTable &CategoryNames(); // in TQuickDataCategory order
TDisplayTable &DataFieldNames(); // in TQuickDataField order

// Display name of a field, as the data-field table currently says.
QString DataFieldName(TQuickDataField field);

// Every table, in the order language files list them.
std::vector<TDisplayTable *> DisplayTablesInFileOrder();
