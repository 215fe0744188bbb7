#pragma once

#include <QIcon>

class TTaggedFile;

// The kinds of file the file view tells apart by the icon of a file row.
enum class TFileRowIcon { Generic, Mp3, Ogg, Flac, Wave };

// MP3 when the file has an ID3 tag; else, with Vorbis comments, Ogg or FLAC by container (generic
// for an unknown one); else WAV when it has a WAV INFO tag; else generic.
TFileRowIcon FileRowIconKind(const TTaggedFile &file);

// The picture of each kind, from the program's icon set.
QIcon FileRowIcon(TFileRowIcon kind);
