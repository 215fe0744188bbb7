#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The body of a Vorbis comment block (FLAC stores it bare, Ogg Vorbis after "\x03vorbis" with a
// framing bit, Opus after "OpusTags"): the vendor string and the comments in file order, kept as
// the bytes they were read as. The editor shows them as NAME=value lines; a save rewrites only the
// comments whose line changed, so everything else (name case, order, duplicates, empty values,
// pictures, text that is not UTF-8) goes back to the file exactly as it came.
struct TVorbisCommentBody
{
    QByteArray vendor;
    QList<QByteArray> comments; // normally NAME=value

    // Reads vendor, count and comments. `used` (when given) gets the bytes they took; what follows
    // (Ogg's framing bit) is the caller's. Nothing when a length or count runs past `block`.
    static std::optional<TVorbisCommentBody> parse(QByteArrayView block, qsizetype *used = nullptr);
    QByteArray render() const;

    // The comments as the editor shows them: names upper-cased, one line per name in the place of
    // its first comment with the value of its last, no empty values, no comments without "=".
    QStringList lines() const;

    // This body with `lines` as its comments: the comments of a name whose line is unchanged stay
    // as they are; a changed name is written once, in the place and spelling of its first comment;
    // a removed name loses its comments; a new one is appended. Nothing, with `error` set, when a
    // name to be written is no valid field name.
    std::optional<TVorbisCommentBody> withLines(const QStringList &lines, QString &error) const;

    // Whether `name` may name a comment: printable ASCII other than "=", at least one character.
    static bool isValidFieldName(QStringView name);
};
