/*
 * Holds the 148 ID3v1 genre names, where a name's place in the table is its genre index. It
 * converts in both directions and fills lists for display. An index outside the table reads as the
 * default genre. A name lookup is an exact, case-sensitive linear scan. The throwing lookup is
 * built on the non-throwing one, which leaves its output untouched on failure.
 */
#include "Genres.h"

#include "platform/Exceptions.h"

const std::array<const char *, ID3v1GenreCount> ID3v1GenreNames = {"Blues", "Classic Rock", "Country", "Dance", "Disco",
    "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock",
    "Techno", "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient",
    "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
    "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance",
    "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle",
    "Native American", "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock",
    "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde",
    "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony",
    "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "Acapella", "Euro-House",
    "Dance Hall", "Goa", "Drum", "Club-House", "Hardcore", "Terror", "Indie", "Britpop", "Negerpunk", "Polsk Punk",
    "Beat", "Christian Gangsta", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock",
    "Merengue", "Salsa", "Trash Metal", "Anime", "JPop", "SynthPop"};

QString GenreName(int index)
{
    // Negative indexes are clamped too. For example, both -1 and 200 read as DefaultGenre.
    if (index < 0 || index >= ID3v1GenreCount)
        index = DefaultGenre;
    // The table holds plain char strings, so each one is widened to a QString here.
    return QString::fromLatin1(ID3v1GenreNames[static_cast<size_t>(index)]);
}

bool TryGenreNameToIndex(const QString &name, quint8 &index)
{
    // The first equal entry wins. The comparison is case-sensitive, so "rock" finds nothing while
    // "Rock" does.
    for (int i = 0; i < ID3v1GenreCount; ++i) {
        if (name == QLatin1StringView(ID3v1GenreNames[static_cast<size_t>(i)])) {
            // The loop keeps i below 148, so the value fits in quint8.
            index = static_cast<quint8>(i);
            return true;
        }
    }
    return false;
}

quint8 GenreNameToIndex(const QString &name)
{
    quint8 index = 0;
    // On failure the initial 0 is never returned, because the call throws first.
    if (!TryGenreNameToIndex(name, index))
        throw Exception(QStringLiteral("Genre does not exist."));
    return index;
}

void FillGenreNames(QStringList &list)
{
    list.clear();
    // Reserving first means all 148 appends allocate only once.
    list.reserve(ID3v1GenreCount);
    for (const char *name : ID3v1GenreNames)
        list.append(QString::fromLatin1(name));
}
