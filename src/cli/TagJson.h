#pragma once

#include <QJsonArray>
#include <QJsonObject>

class TTagBase;
class TTagID3v1;
class TTagVorbis;
class TTagWave;

// The JSON forms of the tags that `dump --json` prints. The layout is a public interface: fields
// are only ever added.
namespace Cli {

// "title", "artist", "album", "comment", "year", "track", "genre" (the index) and "genreString".
void addCommonFields(QJsonObject &object, const TTagBase &tag);

QJsonObject id3v1Json(const TTagID3v1 &tag);

// "exists", "fileFormat" (vffUnknown, vffOgg, vffNativeFlac), "vendor", "stringTags" as [name,
// value] pairs in list order, and the common fields.
QJsonObject vorbisJson(const TTagVorbis &tag);

// "exists", "entries" as [identifier, value] pairs in file order, "coding" (acPCM, acMuLaw, acMP3,
// acUnknown), "channels", "samplingRate", "bitsPerSample", and the common fields.
QJsonObject waveJson(const TTagWave &tag);

// The stream information lines of the Vorbis and WAV tags that exist, as [name, value] pairs.
QJsonArray streamJson(const TTagVorbis &vorbis, const TTagWave &wave);

} // namespace Cli
