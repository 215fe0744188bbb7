/*
 * Holds the fixed list of ID3v2 frame identifiers, each with a kind, a small number and an English
 * description, and builds from it the lookups and default display tables used elsewhere. The
 * position of a record is shared: entry i of ID3v2TagInfos() and of the table built by
 * DefaultID3v2TagInfoNames is record i. descriptionOfKind and FillID3v2URLDescriptions read entry
 * i of the current ID3v2TagInfos display table for record i, so that table has to keep record
 * order.
 */
#include "ID3v2Tables.h"

#include <array>

namespace {

// Pairs the public info with the English text that only DefaultID3v2TagInfoNames reads.
struct TagInfoRecord
{
    TID3v2TagInfo info;
    const char *description;
};

// A record's kind decides which lookups find it: text frames are found by ID3v2StringDescription,
// URL frames by ID3v2URLDescription and FillID3v2URLDescriptions, and the two frames of the other
// kind by neither.
const std::array<TagInfoRecord, ID3v2TagInfoCount> TagInfoRecords {{
    {{"TIT1", fkText, 0}, "Content group description"},
    {{"TIT2", fkText, 0}, "Title/Songname/Content description"},
    {{"TIT3", fkText, 0}, "Subtitle/Description refinement"},
    {{"TALB", fkText, 0}, "Album/Movie/Show title"},
    {{"TOAL", fkText, 0}, "Original album/movie/show title"},
    {{"TRCK", fkText, 0}, "Track number/Position in set"},
    {{"TPOS", fkText, 0}, "Part of a set"},
    {{"TSST", fkText, 0}, "Set subtitle"},
    {{"TSRC", fkText, 0}, "ISRC"},
    {{"TPE1", fkText, 1}, "Lead artist/Lead performer/Soloist/Performing group"},
    {{"TPE2", fkText, 1}, "Band/Orchestra/Acoompaniment"},
    {{"TPE3", fkText, 1}, "Conductor"},
    {{"TPE4", fkText, 1}, "Interpreted, remixed, or otherwise modified by"},
    {{"TOPE", fkText, 1}, "Original artist/performer"},
    {{"TEXT", fkText, 1}, "Lyricist/Text writer"},
    {{"TOLY", fkText, 1}, "Original lyricist/text writer"},
    {{"TCOM", fkText, 1}, "Composer"},
    {{"TMCL", fkText, 1}, "Musician credits list"},
    {{"TIPL", fkText, 1}, "Involved people list"},
    {{"TENC", fkText, 1}, "Encoded by"},
    {{"TBPM", fkText, 2}, "BPM"},
    {{"TLEN", fkText, 2}, "Length"},
    {{"TKEY", fkText, 2}, "Initial key"},
    {{"TLAN", fkText, 2}, "Language"},
    {{"TCON", fkText, 2}, "Content type"},
    {{"TFLT", fkText, 2}, "File type"},
    {{"TMED", fkText, 2}, "Media type"},
    {{"TMOO", fkText, 2}, "Mood"},
    {{"TCOP", fkText, 3}, "Copyright message"},
    {{"TPRO", fkText, 3}, "Produced notice"},
    {{"TPUB", fkText, 3}, "Publisher"},
    {{"TOWN", fkText, 3}, "File owner/licensee"},
    {{"TRSN", fkText, 3}, "Internet radio station name"},
    {{"TRSO", fkText, 3}, "Internet radio station owner"},
    {{"TOFN", fkText, 4}, "Original filename"},
    {{"TDLY", fkText, 4}, "Playlist delay"},
    {{"TDEN", fkText, 4}, "Encoding time"},
    {{"TDOR", fkText, 4}, "Original release time"},
    {{"TDRC", fkText, 4}, "Recording time"},
    {{"TDRL", fkText, 4}, "Release time"},
    {{"TDTG", fkText, 4}, "Tagging time"},
    {{"TSSE", fkText, 4}, "Software/Hardware and settings used for encoding"},
    {{"TSOA", fkText, 4}, "Album sort order"},
    {{"TSOP", fkText, 4}, "Performer sort order"},
    {{"TSOT", fkText, 4}, "Title sort order"},
    {{"MCDI", fkOther, 4}, "Music CD identifier"},
    {{"UFID", fkOther, 4}, "Unique file identifier"},
    {{"TDAT", fkText, 4}, "Date"},
    {{"TIME", fkText, 4}, "Time"},
    {{"TORY", fkText, 4}, "Original release year"},
    {{"TRDA", fkText, 4}, "Recording dates"},
    {{"TSIZ", fkText, 4}, "Size"},
    {{"TYER", fkText, 4}, "Year"},
    {{"WCOM", fkURL, 5}, "Commercial information"},
    {{"WCOP", fkURL, 5}, "Copyright/Legal information"},
    {{"WOAF", fkURL, 5}, "Official audio file webpage"},
    {{"WOAR", fkURL, 5}, "Official artist/performer webpage"},
    {{"WOAS", fkURL, 5}, "Offical audio source webpage"},
    {{"WORS", fkURL, 5}, "Official internet radion station homepage"},
    {{"WPAY", fkURL, 5}, "Payment"},
    {{"WPUB", fkURL, 5}, "Publishers official webpage"},
}};

// Scans the records in order for the first one with both the kind and the identifier, and returns
// the name at that index from the display table in use, not the English description. A tag with no
// such record comes back unchanged, so TXXX gives TXXX.
QString descriptionOfKind(const QString &tag, TID3v2FrameKind kind)
{
    const auto names = CurrentDisplayTable(TDisplayTableId::ID3v2TagInfos);
    for (int i = 0; i < ID3v2TagInfoCount; ++i) {
        const TID3v2TagInfo &info = TagInfoRecords[size_t(i)].info;
        if (info.kind == kind && tag == QLatin1StringView(info.identifier))
            return names->text(i);
    }
    return tag;
}

} // namespace

// Copies the info part of every record into a static array on the first call; the pointer stays
// valid for the life of the program and points at ID3v2TagInfoCount entries in record order.
const TID3v2TagInfo *ID3v2TagInfos()
{
    static const auto infos = [] {
        std::array<TID3v2TagInfo, ID3v2TagInfoCount> list {};
        for (size_t i = 0; i < list.size(); ++i)
            list[i] = TagInfoRecords[i].info;
        return list;
    }();
    return infos.data();
}

// ID3v2ImageType reads this table by picture type, so an entry's position is its type number: with
// these defaults, type 3 gives Cover (front).
TDisplayTable DefaultID3v2ImageDescriptions()
{
    return {"tgTags.ID3v2ImageDescriptions",
        {{"Other", QStringLiteral("Other")}, {"PNGIcon32", QStringLiteral("PNG icon 32x32")},
            {"OtherFileIcon", QStringLiteral("Other file icon")}, {"CoverFront", QStringLiteral("Cover (front)")},
            {"CoverBack", QStringLiteral("Cover (back)")}, {"LeafletPage", QStringLiteral("Leaflet page")},
            {"Media", QStringLiteral("Media")}, {"LeadArtist", QStringLiteral("Lead artist")},
            {"Artist", QStringLiteral("Artist")}, {"Conductor", QStringLiteral("Conductor")},
            {"Band", QStringLiteral("Band")}, {"Composer", QStringLiteral("Composer")},
            {"Lyricist", QStringLiteral("Lyricist")}, {"RecordingLocation", QStringLiteral("Recording Location")},
            {"DuringRecording", QStringLiteral("During recording")},
            {"DuringPerformance", QStringLiteral("During performance")},
            {"MovieVideoScreenCapture", QStringLiteral("Movie/video screen capture")},
            {"ABrightColouredFish", QStringLiteral("A bright coloured fish")},
            {"Illustration", QStringLiteral("Illustration")},
            {"BandArtistLogotype", QStringLiteral("Band/artist logotype")},
            {"PublisherStudioLogotype", QStringLiteral("Publisher/Studio logotype")}}};
}

// Six group names, under fixed keys, that the current table can rename.
TDisplayTable DefaultID3v2GroupNames()
{
    return {"tgTags.ID3v2GroupNames",
        {{"Identification", QStringLiteral("Identification")}, {"InvolvedPersons", QStringLiteral("Involved persons")},
            {"DerivedAndSubjectiveProperties", QStringLiteral("Derived and subjective properties")},
            {"RightsAndLicense", QStringLiteral("Rights and license")}, {"OtherText", QStringLiteral("Other text")},
            {"URLLink", QStringLiteral("URL link")}}};
}

// Uses each identifier as a key and its English description as the text, in record order, which
// the index lookups in this file depend on.
TDisplayTable DefaultID3v2TagInfoNames()
{
    TDisplayTable table {"tgTags.ID3v2TagInfos", {}};
    for (const TagInfoRecord &record : TagInfoRecords)
        table.entries.push_back({record.info.identifier, QString::fromLatin1(record.description)});
    return table;
}

QString ID3v2StringDescription(const QString &tag)
{
    return descriptionOfKind(tag, fkText);
}
QString ID3v2URLDescription(const QString &tag)
{
    return descriptionOfKind(tag, fkURL);
}

// A type at or past ID3v2PictureTypeCount gives the fixed text Invalid type; any other type
// indexes the current image table, so 4 gives Cover (back) by default.
QString ID3v2ImageType(quint8 type)
{
    if (type >= ID3v2PictureTypeCount)
        return QStringLiteral("Invalid type");
    return CurrentDisplayTable(TDisplayTableId::ID3v2ImageDescriptions)->text(type);
}

// Appends one identifier=name line per URL record, in record order, to what the list already
// holds, without clearing it first.
void FillID3v2URLDescriptions(QStringList &list)
{
    const auto names = CurrentDisplayTable(TDisplayTableId::ID3v2TagInfos);
    for (int i = 0; i < ID3v2TagInfoCount; ++i) {
        const TID3v2TagInfo &info = TagInfoRecords[size_t(i)].info;
        if (info.kind == fkURL)
            list.append(QLatin1StringView(info.identifier) + u'=' + names->text(i));
    }
}
