#include "TagJson.h"

#include "tags/id3v1/TagID3v1.h"

namespace Cli {

void addCommonFields(QJsonObject &object, const TTagBase &tag)
{
    object.insert(QStringLiteral("title"), tag.GetTitle());
    object.insert(QStringLiteral("artist"), tag.GetArtist());
    object.insert(QStringLiteral("album"), tag.GetAlbum());
    object.insert(QStringLiteral("comment"), tag.GetComment());
    object.insert(QStringLiteral("year"), qint64(tag.GetYear()));
    object.insert(QStringLiteral("track"), qint64(tag.GetTrackNo()));
    object.insert(QStringLiteral("genre"), int(tag.GetGenre()));
    object.insert(QStringLiteral("genreString"), tag.GetGenreString());
}

QJsonObject id3v1Json(const TTagID3v1 &tag)
{
    QJsonObject object;
    object.insert(QStringLiteral("exists"), tag.TagExists());
    object.insert(QStringLiteral("description"), tag.GetTagDescription());
    addCommonFields(object, tag);
    return object;
}

} // namespace Cli
