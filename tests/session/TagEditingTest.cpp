/*
 * Tests two ID3v2 editing helpers. SetID3v2Comment must add, replace and remove only the comment
 * frame that has no content descriptor, leaving described comments intact. PictureMimeType must
 * pick a MIME type from a file's extension. commentsOf and addComment flatten and build comment
 * frames, so a whole tag's comments can be checked with one EXPECT_EQ.
 */
#include "session/TagEditing.h"
#include "tags/id3v2/TagID3v2.h"

#include <gtest/gtest.h>

namespace {

// Flat copy of one comment frame; the defaulted equality lets whole lists of comments be compared
// in a single assertion.
struct Comment
{
    QByteArray language;
    QString descriptor;
    QString text;
    bool operator==(const Comment &) const = default;
};

// Keeps the order the tag holds, so the assertions also check that a new comment is appended after
// the described one.
QList<Comment> commentsOf(const TTagID3v2 &tag)
{
    QList<Comment> result;
    for (const auto &entry : tag.Comments())
        result.append({entry->Language(), entry->ContentDescriptor(), entry->Text()});
    return result;
}

void addComment(TTagID3v2 &tag, const QByteArray &language, const QString &descriptor, const QString &text)
{
    TID3v2Text &comment = tag.Comments().Add();
    comment.SetLanguage(language);
    comment.SetContentDescriptor(descriptor);
    comment.SetText(text);
}

// Only the comment without a description is the user's comment; described ones (an encoder's
// notes, say) are never touched.
TEST(TagEditingTest, CommentWithoutDescriptionIsAddedReplacedAndRemoved)
{
    TTagID3v2 tag;
    addComment(tag, "deu", QStringLiteral("notes"), QStringLiteral("keep"));
    const Comment described {"deu", QStringLiteral("notes"), QStringLiteral("keep")};

    TagEditing::SetID3v2Comment(tag, QStringLiteral("first"));
    EXPECT_TRUE(tag.Changed());
    EXPECT_TRUE(tag.TagExists());
    // A new comment gets the language eng and an empty descriptor.
    EXPECT_EQ(commentsOf(tag), (QList<Comment> {described, {"eng", QString(), QStringLiteral("first")}}));

    // A replacement keeps the language the comment has.
    tag.Comments().Items(1).SetLanguage("fra");
    // Items(1) is the undescribed comment, since the described one stays at index 0.
    TagEditing::SetID3v2Comment(tag, QStringLiteral("second"));
    EXPECT_EQ(commentsOf(tag), (QList<Comment> {described, {"fra", QString(), QStringLiteral("second")}}));

    // An empty text removes the comment rather than storing an empty one.
    TagEditing::SetID3v2Comment(tag, QString());
    EXPECT_EQ(commentsOf(tag), QList<Comment> {described});
    // Removing what is not there changes no comment.
    TagEditing::SetID3v2Comment(tag, QString());
    EXPECT_EQ(commentsOf(tag), QList<Comment> {described});
}

TEST(TagEditingTest, PictureMimeTypeFollowsTheExtension)
{
    // Only png, gif, jpg and jpeg are told apart, ignoring case; anything else gives image/jpeg.
    // The last case shows the extension is taken from the file name alone, not from the folder
    // pictures.png.
    const std::pair<const char *, const char *> cases[] = {
        {"cover.png", "image/png"},
        {"/a/b/COVER.PNG", "image/png"},
        {"anim.Gif", "image/gif"},
        {"front.jpg", "image/jpeg"},
        {"front.jpeg", "image/jpeg"},
        {"scan.bmp", "image/jpeg"},
        {"no-extension", "image/jpeg"},
        {"/pictures.png/cover", "image/jpeg"},
    };
    for (const auto &[file, mime] : cases)
        EXPECT_EQ(TagEditing::PictureMimeType(QString::fromUtf8(file)), QString::fromLatin1(mime)) << file;
}

} // namespace
