#pragma once

#include <QJsonArray>
#include <QJsonObject>

class TTagBase;
class TTagID3v1;
class TTagID3v2;
class TTagVorbis;
class TTagWave;

// The JSON forms of the tags that `dump --json` prints. The layout is a public interface: fields
// are only ever added.
namespace Cli {

// "title", "artist", "album", "comment", "year", "track", "genre" (the index) and "genreString".
void addCommonFields(QJsonObject &object, const TTagBase &tag);

QJsonObject id3v1Json(const TTagID3v1 &tag);

// The header flags, every frame list in file order, comments, lyrics, pictures (size and SHA-256
// of the bytes), unknown frames (identifier and size) and the common fields.
QJsonObject id3v2Json(const TTagID3v2 &tag);

// The stream information lines of the MPEG scan behind the ID3v2 tag, as [name, value] pairs.
QJsonArray streamJson(const TTagID3v2 &tag);

// "exists", "fileFormat" (vffUnknown, vffOgg, vffNativeFlac), "vendor", "stringTags" as [name,
// value] pairs in list order, and the common fields.
QJsonObject vorbisJson(const TTagVorbis &tag);

// "exists", "entries" as [identifier, value] pairs in file order, "coding" (acPCM, acMuLaw, acMP3,
// acUnknown), "channels", "samplingRate", "bitsPerSample", and the common fields.
QJsonObject waveJson(const TTagWave &tag);

// The stream information lines of the Vorbis and WAV tags that exist, as [name, value] pairs.
QJsonArray streamJson(const TTagVorbis &vorbis, const TTagWave &wave);

} // namespace Cli
