#pragma once

#include "tags/TagBase.h"

#include <QByteArray>

// The fixed 128-byte ID3v1 record at the end of a file, as ID3v1.0 (30-byte comment) or ID3v1.1
// (28-byte comment, then a zero byte and the track number).
class TTagID3v1 : public TTagBase
{
public:
    static constexpr qint64 RecordSize = 128;
    static constexpr int TextFieldLength = 30;
    static constexpr int CommentLengthV11 = 28;
    // The genre byte of a record whose genre nobody chose: 0 would be "Blues".
    static constexpr quint8 NoGenre = 255;

    TTagID3v1();

    void Assign(const TTagBase &source) override;
    void Clear() override;

    // True when the record carries a track number, or a track number is set.
    bool ID3v11() const { return m_id3v11 || GetTrackNo() != 0; }

    // The field as text: the texts as stored, track, year and genre index as decimal numbers.
    QString GetStringValue(TQuickDataField field) const;
    QString GetTagDescription() const override;

    // The texts keep their first 30 characters (the comment its first 28).
    void SetAlbum(const QString &value) override;
    void SetArtist(const QString &value) override;
    void SetComment(const QString &value) override;
    void SetTitle(const QString &value) override;
    void SetTrackNo(quint32 value) override;

    // The first genre of the artist's database entry that is exactly a genre name other than
    // "Other" (body with the other corrections).
    void AutoCorrectArtistGenres(const TArtistGenreDatabase &database);

    bool LoadFromStream(QIODevice &stream) override;
    // Writes the record; a text the code page cannot hold whole is still written, with a warning
    // through the message hook naming the file and the field.
    bool SaveToStream(QIODevice &stream) override;

    void WriteToConsole(QTextStream &out, int width) const override;

    // A text the legacy code page cannot hold whole: its characters with no place there are
    // written as "?".
    struct TReplacedText
    {
        QString field; // "title", "artist", "album" or "comment"
        QString text;
        QString written; // what a reader of the record gets back
    };

    // The record this tag would write, or an empty array with the reason in `error`. The texts
    // written with replaced characters are added to `replaced`.
    QByteArray BuildRecord(QString *error = nullptr, QList<TReplacedText> *replaced = nullptr) const;

private:
    bool m_id3v11 = false;
};
