#pragma once

#include "ID3v2Entries.h"
#include "ID3v2UserFrames.h"
#include "tags/TagBase.h"
#include "tags/mpeg/MpegStreamInfo.h"

#include <QSet>
#include <QStringList>

#include <vector>

class QDateTime;
class QFile;
class ID3v2FrameArea;
class TArtistGenreDatabase;
class TArtistLinkDatabase;
namespace Corrections {
class TFolderListings;
}

// An ID3v2.3 or ID3v2.4 tag at the start of a file, with every frame in memory (the image bytes of
// large pictures excepted, see TID3v2Picture): text and URL frames as name=value lists, comments,
// lyrics, pictures and all other frames as entries. Reading also scans the audio behind the tag for
// its first MPEG frame (StreamInfo).
class TTagID3v2 : public TTagBase
{
public:
    TTagID3v2();
    ~TTagID3v2() override;

    void Assign(const TTagBase &source) override;
    void Clear() override;

    TTagID3v2Version ID3v2Version() const { return m_version; }
    // The version of the tag the file held when it was last read (id3v2Unknown: none); it stays
    // after a save, so that a front end can tell that an ID3v2.2 tag was written in a newer one.
    TTagID3v2Version ReadVersion() const { return m_readVersion; }
    // The major version byte the tag is written with (2, 3 or 4), 0 when unknown.
    quint8 MajorVersion() const;

    QStringList &StringTags() { return m_stringTags; }
    const QStringList &StringTags() const { return m_stringTags; }
    QStringList &URLTags() { return m_urlTags; }
    const QStringList &URLTags() const { return m_urlTags; }
    ID3v2UserFrameList &UserStringTags() { return m_userStringTags; }
    const ID3v2UserFrameList &UserStringTags() const { return m_userStringTags; }
    ID3v2UserFrameList &UserURLTags() { return m_userUrlTags; }
    const ID3v2UserFrameList &UserURLTags() const { return m_userUrlTags; }
    TID3v2TextList &Comments() { return m_comments; }
    const TID3v2TextList &Comments() const { return m_comments; }
    TID3v2TextList &UnsyncLyrics() { return m_unsyncLyrics; }
    const TID3v2TextList &UnsyncLyrics() const { return m_unsyncLyrics; }
    TID3v2PictureList &Pictures() { return m_pictures; }
    const TID3v2PictureList &Pictures() const { return m_pictures; }
    TID3v2UnknownDataList &UnknownData() { return m_unknownData; }
    const TID3v2UnknownDataList &UnknownData() const { return m_unknownData; }

    quint32 TagOffset() const { return m_tagOffset; }
    quint32 TagSize() const { return m_tagSize; }
    bool HeaderUnsynchronisation() const { return m_headerUnsync; }
    bool HeaderExtended() const { return m_headerExtended; }
    bool HeaderExperimental() const { return m_headerExperimental; }
    bool HeaderFooter() const { return m_headerFooter; }
    bool ExtendedHeaderCrc() const { return m_extendedHeaderCrc; }
    const TMpegStreamInfo &StreamInfo() const { return m_streamInfo; }
    const QString &GenreText() const { return m_genreText; }
    // The "TCON" value as the file stored it, before it was turned into the display form.
    const QString &StoredGenreAsRead() const { return m_storedGenreAsRead; }
    // Why the ID3v2 tag at the start of the file last read was not read, or not all of it (an
    // unknown version, a damaged extended header, a frame that is cut short or does not
    // decompress...); empty when the file had no tag or it was read whole. A save never writes
    // over such a tag.
    const QString &ReadRefusal() const { return m_readRefusal; }

    QString GetAlbum() const override;
    QString GetArtist() const override;
    QString GetTitle() const override;
    QString GetGenreString() const override;
    QString GetTagDescription() const override;
    quint32 GetTrackCount() const override;
    quint32 GetTrackNo() const override;
    QString GetTrackString() const override;
    // The year of "TYER", else of the first four digits of "TDRC" (the ID3v2.4 recording time).
    quint32 GetYear() const override;

    void SetAlbum(const QString &value) override;
    void SetArtist(const QString &value) override;
    void SetTitle(const QString &value) override;
    void SetGenre(quint8 value) override;
    void SetGenreString(const QString &value) override;
    void SetTrackCount(quint32 value) override;
    void SetTrackNo(quint32 value) override;
    void SetTrackString(const QString &value) override;
    // "TDRC" in an ID3v2.4 tag (kept when it is a fuller date of the same year), else "TYER".
    void SetYear(quint32 value) override;

    QString Language() const;
    void SetLanguage(const QString &value);

    // Set a frame's value by name, or a user frame's value by description (the empty value deletes
    // it). -1 when nothing changed or the frame was deleted, else the frame's index. Each change is
    // recorded in ChangeHistory.
    qsizetype UpdateStringTag(const QString &tag, const QString &value);
    qsizetype UpdateURLTag(const QString &tag, const QString &value);
    qsizetype UpdateUserStringTag(const QString &tag, const QString &value);
    qsizetype UpdateUserURLTag(const QString &tag, const QString &value);

    void AddPictureFromFile(
        quint8 pictureType, const QString &mimeType, const QString &description, const QString &fileName);
    // The same with image bytes already read, so that one read serves many tags.
    void AddPicture(quint8 pictureType, const QString &mimeType, const QString &description, const QByteArray &data);
    // Changing between ID3v2.3 and ID3v2.4 also moves the date: "TYER", "TDAT" and "TIME" become
    // "TDRC" and back.
    void AutoChangeTagToPreferredVersion(TTagID3v2Version version);

    // Automatic corrections that see every frame (bodies with the other corrections).
    // First letters of every text frame upper case, except "TLAN" and "TOFN", values beginning
    // with "iTunes" or "und ", and "ITunes" or "Und " made lower case.
    void AutoCorrectFirstCharUp() override;
    // The common year rule, then "TDAT" (ddmm) and "TRDA" (the long date without its year) from
    // a yyyy-mm-dd date in the album or the file path, when they are not set.
    void AutoCorrectDatesFromAlbum() override;
    // Removes every text, user text, URL and user URL frame whose whole value is one of the texts.
    void AutoRemoveUnwantedText(const QStringList &unwantedText) override;
    // Appends the artist's database genres that the genre text lacks.
    void AutoCorrectArtistGenres(const TArtistGenreDatabase &database);
    // The artist's links: to the URL frame the link type names ("W" and three capitals or
    // digits), else to the user URL frame it describes. A frame that holds one of the artist's
    // addresses for that type stays as it is.
    void AutoAddBandURLs(const TArtistLinkDatabase &database);
    // Pictures from JPEG files named after the album folder or the file, one bracket line of
    // comma-separated words per picture type. Throws Exception unless there are 21 lines.
    // `listings`, when given, are those of the correction run under way.
    void AutoAddAlbumArt(const QStringList &brackets, Corrections::TFolderListings *listings = nullptr);
    // The artist logo from the logo folder or the folder above the album.
    void AutoAddBandLogo(
        const QString &logoFolder, bool removeInvalidChars = false, Corrections::TFolderListings *listings = nullptr);
    // "TPUB" from the last artist=publisher line of the artist, when the tag exists.
    void AutoAddPublisher(const QStringList &publishersByArtist);
    // "TDTG" as yyyy-mm-ddThh:nn:ss.
    void AutoAddTaggingTime(const QDateTime &time);
    // "http://" in front of URL frames beginning with "www.", and "/" behind a bare host.
    void AutoCorrectURLs();
    // Moves an encoding program's name from "TENC" to an empty "TSSE".
    void AutoCorrectEncoderField(const QStringList &encoderPrograms);
    // "TOFN" = `fileName` when the tag has a file name, else removed.
    void AutoCorrectOriginalFilename(const QString &fileName);

    bool LoadFromStream(QIODevice &stream) override;
    bool SaveToStream(QIODevice &stream) override;

    void ToDebugLines(QStringList &lines) const override;
    void WriteToConsole(QTextStream &out, int width) const override;

    // The tag exactly as a save would write it (header and frames, no padding), or an empty array
    // with the reason in `error`.
    QByteArray BuildTag(QString *error = nullptr);

    // Lets entries record history in their tag.
    void RecordChange(const QString &key, const QString &oldValue, const QString &newValue)
    {
        AddChangeHistory(key, oldValue, newValue);
    }

private:
    struct FrameSource;
    // Reads the tag at the start of `stream`; returns where the audio behind it starts, or -1 when
    // that is not known.
    qint64 readTag(QIODevice &stream);
    // The bytes of the extended header at the start of the area, 0 when a frame stands there
    // instead, -1 when it is damaged.
    qint64 extendedHeaderSize(ID3v2FrameArea &area, quint8 major);
    void readFrames(ID3v2FrameArea &area, const FrameSource &source);
    // The header of the frame at `at`, or empty where the frames end: at padding, at bytes that
    // are no frame (refused), or when the file cannot be read.
    QByteArrayView frameHeaderAt(ID3v2FrameArea &area, qint64 at, qint64 headerSize, qsizetype idLength);
    // The six-byte frame headers of ID3v2.2, each frame read as its ID3v2.3 successor.
    void readV22Frames(ID3v2FrameArea &area, const FrameSource &source);
    void refuse(const QString &reason);
    // The bytes the tag at the start of `stream` occupies, or -1 with `refusal` saying why a save
    // must leave it alone. It is read the way a load reads it.
    static qint64 replaceableTagExtent(QIODevice &stream, QString &refusal);
    // A large picture described from its first and last bytes, its image left unread in the file;
    // false when the frame has to be read whole.
    bool readPictureInFile(const QByteArray &id, const TID3v2FrameFlags &flags, ID3v2FrameArea &area, qint64 at,
        qint64 length, const FrameSource &source);
    // One frame's body; `bodyOffset` is where it starts in the file (-1 when it is not there as
    // read), `cutShort` says the tag ended before the frame did.
    void readFrame(const QByteArray &id, QByteArrayView body, const TID3v2FrameFlags &flags, const FrameSource &source,
        qint64 bodyOffset, bool cutShort);
    void keepUnknown(const QByteArray &id, QByteArrayView body, const TID3v2FrameFlags &flags);
    void readTextFrame(const QByteArray &id, QByteArrayView body);
    void readUserFrame(QByteArrayView body, ID3v2UserFrameList &frames, bool isUrl);
    void applyGenreAfterRead();
    bool rewriteFile(QFile &original, const QByteArray &tag, qint64 oldExtent);
    template <typename List>
    qsizetype updateEntry(List &list, const QString &tag, const QString &value);
    void changeVersion(TTagID3v2Version version);
    void setFrameByRule(QString &field, const char *frame, const QString &value);
    QString trackText(quint32 number, quint32 count) const;

    TTagID3v2Version m_version = id3v2Unknown;
    TTagID3v2Version m_readVersion = id3v2Unknown;
    QStringList m_stringTags;
    // Text frames read with one empty text. An empty value is otherwise written as no text at all
    // (most readers skip such a frame), the way frames of size 0 or 1 are read.
    QSet<QString> m_emptyTextFrames;
    QStringList m_urlTags;
    ID3v2UserFrameList m_userStringTags;
    ID3v2UserFrameList m_userUrlTags;
    quint32 m_tagOffset = 0;
    quint32 m_tagSize = 0;
    quint32 m_id3TrackCount = 0;
    QString m_genreText;
    QString m_storedGenreAsRead;
    QString m_readRefusal;
    // Set on the probe a save reads the file's own tag with: padding that holds the start of the
    // audio must not be written over.
    bool m_checkPaddingForAudio = false;
    TID3v2PictureList m_pictures;
    TID3v2TextList m_unsyncLyrics;
    TID3v2UnknownDataList m_unknownData;
    TID3v2TextList m_comments;
    TMpegStreamInfo m_streamInfo;
    bool m_headerUnsync = false;
    bool m_headerExtended = false;
    bool m_headerExperimental = false;
    bool m_headerFooter = false;
    bool m_extendedHeaderCrc = false;
    // Where BuildTag put each picture's bytes, from the start of the tag.
    std::vector<qint64> m_pictureDataOffsets;
};
