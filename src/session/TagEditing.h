#pragma once

#include <QString>

class TTagID3v2;

// Edits that a front end makes on behalf of the user, the same from every front end.
namespace TagEditing {

// The comment the user sees as the tag's comment is the one without a description. An empty
// `text` removes it; otherwise it is replaced, or added in English. Marks the tag changed and
// existing either way.
void SetID3v2Comment(TTagID3v2 &tag, const QString &text);

// The MIME type of a picture file, by its name's extension: PNG and GIF by name (letter case
// ignored), JPEG for everything else.
QString PictureMimeType(const QString &fileName);

} // namespace TagEditing
