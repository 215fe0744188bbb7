#pragma once

#include <QJsonArray>
#include <QJsonObject>

class TTagBase;
class TTagID3v1;
class TTagID3v2;
class TTagVorbis;
class TTagWave;
class TTaggedFile;

// The JSON forms of the tags that `dump --json` prints. The layout is a public interface: fields
// are only ever added.
namespace Cli {

// "title", "artist", "album", "comment", "year", "track", "genre" (the index) and "genreString".
void addCommonFields(QJsonObject &object, const TTagBase &tag);

QJsonObject id3v1Json(const TTagID3v1 &tag);

// The header flags, every frame list in file order, comments, lyrics, pictures (size and SHA-256
// of the bytes), unknown frames (identifier and size) and the common fields.
QJsonObject id3v2Json(const TTagID3v2 &tag);

// "exists", "fileFormat" (vffUnknown, vffOgg, vffNativeFlac, vffOpus), "vendor", "stringTags" as [name,
// value] pairs in list order, and the common fields.
QJsonObject vorbisJson(const TTagVorbis &tag);

// "exists", "entries" as [identifier, value] pairs in file order, "coding" (acPCM, acMuLaw, acMP3,
// acUnknown), "channels", "samplingRate", "bitsPerSample", and the common fields.
QJsonObject waveJson(const TTagWave &tag);

// One loaded file: "file", "id3v1", "id3v2", "vorbis", "wave" and "stream" (the file's stream
// information lines as [name, value] pairs).
QJsonObject taggedFileJson(const TTaggedFile &file);

} // namespace Cli
