/*
 * Picks the icon of a file row in two steps: first a kind from the tags the file has, then the
 * icon of that kind.
 */
#include "FileRowIcons.h"

#include "Icons.h"

#include "tags/TaggedFile.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

TFileRowIcon FileRowIconKind(const TTaggedFile &file)
{
    // The checks run in order, so a file with both an ID3 tag and Vorbis comments shows as MP3,
    // and one whose Vorbis comments have an unknown container ends as generic without the WAV
    // check.
    if (file.TagID3v1().TagExists() || file.TagID3v2().TagExists())
        return TFileRowIcon::Mp3;
    if (file.TagVorbis().TagExists()) {
        switch (file.TagVorbis().FileFormat()) {
        case vffOgg:
        case vffOpus:
            return TFileRowIcon::Ogg;
        case vffNativeFlac:
            return TFileRowIcon::Flac;
        case vffUnknown:
            break;
        }
        return TFileRowIcon::Generic;
    }
    if (file.TagWave().TagExists())
        return TFileRowIcon::Wave;
    return TFileRowIcon::Generic;
}

QIcon FileRowIcon(TFileRowIcon kind)
{
    switch (kind) {
    case TFileRowIcon::Mp3:
        return Icons::row(Icons::Row::Mp3);
    case TFileRowIcon::Ogg:
        return Icons::row(Icons::Row::Ogg);
    case TFileRowIcon::Flac:
        return Icons::row(Icons::Row::Flac);
    case TFileRowIcon::Wave:
        return Icons::row(Icons::Row::Wav);
    case TFileRowIcon::Generic:
        break;
    }
    // Generic breaks out of the switch and gets the other-file icon.
    return Icons::row(Icons::Row::OtherFile);
}
