#include "DisplayTables.h"

#include "id3v2/ID3v2Tables.h"

QString TDisplayTable::text(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return {};
    return entries[static_cast<size_t>(index)].text;
}

TDisplayName *TDisplayTable::find(QByteArrayView key)
{
    for (TDisplayName &entry : entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

TDisplayTable &VorbisFileFormatNames()
{
    static TDisplayTable table {"tgTags.VorbisFileFormats",
        {{"Unknown", QStringLiteral("Unknown")}, {"OggS", QStringLiteral("Ogg container")},
            {"NativeFlac", QStringLiteral("Native flac")}}};
    return table;
}

TDisplayTable &CategoryNames()
{
    static TDisplayTable table {"tgTags.CategoryFields",
        {{"Stream", QStringLiteral("Stream")}, {"ID3v1", QStringLiteral("ID3v1 Tag")},
            {"ID3v2Strings", QStringLiteral("ID3v2 Strings")}, {"ID3v2URLs", QStringLiteral("ID3v2 URLs")},
            {"ID3v2UserStrings", QStringLiteral("ID3v2 User Strings")},
            {"ID3v2UserURLs", QStringLiteral("ID3v2 User URLs")}, {"ID3v2Images", QStringLiteral("ID3v2 Images")},
            {"ID3v2Lyrics", QStringLiteral("ID3v2 Lyrics")}, {"ID3v2History", QStringLiteral("ID3v2 History")},
            {"ID3v2Comments", QStringLiteral("ID3v2 Comments")}, {"VorbisComments", QStringLiteral("Vorbis Comments")},
            {"VorbisHistory", QStringLiteral("Vorbis History")}, {"WaveTags", QStringLiteral("Wave Tags")},
            {"WaveHistory", QStringLiteral("Wave History")}}};
    return table;
}

TDisplayTable &DataFieldNames()
{
    static TDisplayTable table {"tgTags.DataFields",
        {{"Artist", QStringLiteral("Artist")}, {"Title", QStringLiteral("Title")}, {"Album", QStringLiteral("Album")},
            {"Track", QStringLiteral("Track")}, {"Year", QStringLiteral("Year")}, {"Genre", QStringLiteral("Genre")},
            {"Comment", QStringLiteral("Comment")}}};
    return table;
}

QString DataFieldName(TQuickDataField field)
{
    return DataFieldNames().text(field);
}

std::vector<TDisplayTable *> DisplayTablesInFileOrder()
{
    return {&VorbisFileFormatNames(), &CategoryNames(),          &DataFieldNames(),
            &ID3v2ImageDescriptions(), &ID3v2GroupNames(), &ID3v2TagInfoNames()};
}
