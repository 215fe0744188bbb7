#include "MissingTag.h"

#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"

namespace Corrections {

namespace {

// Fills an empty (or 0) value on one side from the other side.
template <typename Get, typename Set>
void fillGap(TTagBase &a, TTagBase &b, Get get, Set set)
{
    const auto valueA = (a.*get)();
    const auto valueB = (b.*get)();
    const decltype(valueA) none {};
    if (valueA == none && valueB != none)
        (a.*set)(valueB);
    else if (valueB == none && valueA != none)
        (b.*set)(valueA);
}

} // namespace

void AutoAddMissingTag(TTagID3v1 &id3v1, TTagID3v2 &id3v2, TTagID3v2Version newVersion)
{
    // A genre goes across only where one was chosen: an ID3v1 record without one holds 255, an
    // ID3v2 tag without one has no "TCON" frame.
    if (id3v1.TagExists() && !id3v2.TagExists()) {
        id3v2.AutoChangeTagToPreferredVersion(newVersion);
        id3v2.BaseCopyFrom(id3v1, id3v1.GetGenre() != TTagID3v1::NoGenre);
    } else if (id3v2.TagExists() && !id3v1.TagExists()) {
        const bool withGenre = !id3v2.GetGenreString().isEmpty();
        id3v1.BaseCopyFrom(id3v2, withGenre);
        if (!withGenre)
            id3v1.SetGenre(TTagID3v1::NoGenre);
    }
    if (!id3v1.TagExists() || !id3v2.TagExists())
        return;
    fillGap(id3v1, id3v2, &TTagBase::GetTrackNo, &TTagBase::SetTrackNo);
    fillGap(id3v1, id3v2, &TTagBase::GetYear, &TTagBase::SetYear);
    fillGap(id3v1, id3v2, &TTagBase::GetTitle, &TTagBase::SetTitle);
    fillGap(id3v1, id3v2, &TTagBase::GetArtist, &TTagBase::SetArtist);
    fillGap(id3v1, id3v2, &TTagBase::GetAlbum, &TTagBase::SetAlbum);
}

} // namespace Corrections
