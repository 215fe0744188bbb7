#pragma once

#include <QJsonObject>

class TTagBase;
class TTagID3v1;

// The JSON forms of the tags that `dump --json` prints. The layout is a public interface: fields
// are only ever added.
namespace Cli {

// "title", "artist", "album", "comment", "year", "track", "genre" (the index) and "genreString".
void addCommonFields(QJsonObject &object, const TTagBase &tag);

QJsonObject id3v1Json(const TTagID3v1 &tag);

} // namespace Cli
