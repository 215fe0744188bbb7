#pragma once

#include "tags/TagTypes.h"

class TTagID3v1;
class TTagID3v2;

namespace Corrections {

// Gives a file both ID3 tags: a missing one is created from the other (a new ID3v2 tag in
// `newVersion`), then gaps are filled both ways: track number and year when 0 on one side, title,
// artist and album when empty on one side. Values present on both sides stay.
void AutoAddMissingTag(TTagID3v1 &id3v1, TTagID3v2 &id3v2, TTagID3v2Version newVersion);

} // namespace Corrections
