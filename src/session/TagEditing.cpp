/*
 * Applies the user's comment edit to an ID3v2 tag and picks a picture MIME type from a file name's
 * extension.
 */
#include "TagEditing.h"

#include "tags/id3v2/TagID3v2.h"

#include <QFileInfo>

namespace TagEditing {

void SetID3v2Comment(TTagID3v2 &tag, const QString &text)
{
    TID3v2Text *comment = tag.Comments().FindContentDescriptor(QString());
    if (text.isEmpty()) {
        if (comment)
            tag.Comments().Delete(tag.Comments().IndexOf(comment));
    } else {
        if (!comment) {
            comment = &tag.Comments().Add();
            comment->SetLanguage("eng");
        }
        comment->SetText(text);
    }
    // Runs on both branches, so clearing a comment that was never there still marks the tag
    // changed.
    tag.SetChanged(true);
    tag.SetTagExists(true);
}

QString PictureMimeType(const QString &fileName)
{
    // The suffix is the text after the last dot, lowercased: "a.PNG" gives "png".
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"png")
        return QStringLiteral("image/png");
    if (suffix == u"gif")
        return QStringLiteral("image/gif");
    return QStringLiteral("image/jpeg");
}

} // namespace TagEditing
