#pragma once

#include "tags/TagBase.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class WindowedReader;

// The identification header of an Ogg Vorbis stream (the packet after its type byte and "vorbis").
struct TVorbisIdentification
{
    quint32 Version = 0;
    quint8 Channels = 0;
    quint32 SampleRate = 0;
    qint32 BitrateMaximum = 0;
    qint32 BitrateNominal = 0;
    qint32 BitrateMinimum = 0;
    quint8 BlockSizes = 0;
    quint8 Framing = 0;
};

// The identification header of an Ogg Opus stream (OpusHead), with the length the last page gives.
struct TOpusIdentification
{
    quint8 Version = 0;
    quint8 Channels = 0;
    quint16 PreSkip = 0; // samples at 48 kHz dropped at the start
    quint32 InputSampleRate = 0;
    qint16 OutputGain = 0; // dB in 1/256 steps
    quint8 MappingFamily = 0;
    quint64 Samples = 0; // at 48 kHz, after the pre-skip
};

// The STREAMINFO block of a native FLAC file.
struct TNaticeFlacStreamInformation
{
    quint16 MinimumBlockSize = 0;
    quint16 MaximumBlockSize = 0;
    quint32 MinimumFrameSize = 0;
    quint32 MaximumFrameSize = 0;
    quint32 SampleRate = 0;
    quint8 Channels = 0;
    quint8 BitsPerSample = 0;
    quint64 TotalSamples = 0;
    QString MD5; // 32 upper-case hexadecimal digits
};

// What a FLAC PICTURE block or a METADATA_BLOCK_PICTURE comment says of its picture, for showing;
// the picture itself stays in the file.
struct TVorbisPicture
{
    quint32 Type = 0;
    QString Mime;
    QString Description;
    qint64 Size = 0;
    QString Sha256; // of the picture data, lower-case hexadecimal

    // Parses a PICTURE block body; nothing when a length runs past it.
    static std::optional<TVorbisPicture> parse(QByteArrayView block);
};

// A recommended Vorbis field name with its meaning, offered when a field is added.
struct TVorbisTagInfo
{
    const char *Name;
    const char *Hint;
};
extern const std::array<TVorbisTagInfo, 15> VorbisTagInfos;

// Vorbis comments of an Ogg Vorbis, Ogg Opus or native FLAC file, with the stream properties stored next to
// them. The comments are held as NAME=value lines (names upper-cased) and mapped onto the common
// properties. A save writes them back; comments the user did not change go back byte for byte.
class TTagVorbis : public TTagBase
{
public:
    static constexpr const char *TitleField = "TITLE";
    static constexpr const char *ArtistField = "ARTIST";
    static constexpr const char *AlbumField = "ALBUM";
    static constexpr const char *GenreField = "GENRE";
    static constexpr const char *TrackField = "TRACKNUMBER";
    static constexpr const char *DateField = "DATE";

    TTagVorbis();

    // The base Clear, then the comments are emptied.
    void Clear() override;

    const TVorbisIdentification &VorbisIdentification() const { return m_identification; }
    const TOpusIdentification &OpusIdentification() const { return m_opusIdentification; }
    const TNaticeFlacStreamInformation &FlacStreamInformation() const { return m_flacStreamInformation; }
    TVorbisFileFormat FileFormat() const { return m_fileFormat; }
    void SetFileFormat(TVorbisFileFormat value) { m_fileFormat = value; }
    const QString &Vendor() const { return m_vendor; }
    const QStringList &StringTags() const { return m_stringTags; }
    const QString &GenreText() const { return m_genreText; }
    // The pictures of the PICTURE blocks and METADATA_BLOCK_PICTURE comments, in file order.
    const QList<TVorbisPicture> &Pictures() const { return m_pictures; }

    QString GetAlbum() const override;
    QString GetArtist() const override;
    QString GetGenreString() const override;
    QString GetTagDescription() const override;
    QString GetTitle() const override;
    quint32 GetTrackNo() const override;
    QString GetTrackString() const override;
    quint32 GetYear() const override;

    void SetAlbum(const QString &value) override;
    void SetArtist(const QString &value) override;
    void SetGenre(quint8 value) override;
    void SetGenreString(const QString &value) override;
    void SetTitle(const QString &value) override;
    void SetTrackCount(quint32 value) override;
    void SetTrackNo(quint32 value) override;
    void SetTrackString(const QString &value) override;
    void SetYear(quint32 value) override;

    // Sets comment `tag` to `value` (the empty value deletes it) and records the change. Returns
    // the index of the line after the change, or -1 when nothing changed or the line was deleted.
    int UpdateStringTag(const QString &tag, const QString &value);

    // The automatic corrections on the comments that hold free text (see VorbisCorrections.cpp).
    // A DATE the album or file name gives a year for keeps its day when the year stays.
    void AutoCorrectFirstCharUp() override;
    void AutoCorrectDatesFromAlbum() override;
    void AutoRemoveUnwantedText(const QStringList &unwantedText) override;
    void AutoCorrectArtistGenres(const TArtistGenreDatabase &database);

    // Reads the comments of an Ogg Vorbis or Opus file (first logical stream) or of a native FLAC file,
    // which may begin with ID3v2 tags. TagExists becomes the result.
    bool LoadFromStream(QIODevice &stream) override;
    // Writes the comments into a FLAC or Ogg file (see FlacWriter, OggWriter) and clears Changed.
    // Anything else is refused: false with LastError saying why, the stream untouched.
    bool SaveToStream(QIODevice &stream) override;

    // Where the Ogg or FLAC stream begins (after any ID3v2 tags in front of a FLAC stream); nothing
    // when the file holds neither.
    static std::optional<qint64> StreamStart(WindowedReader &reader);

    // The comments under a "[ Vorbis ]" heading, for the command line.
    void WriteToConsole(QTextStream &out, int width) const override;

    // Sets the Container line and the stream properties of the file format in a name=value list.
    void AddStreamInformation(QStringList &lines) const;

    // Reads a comment block (vendor, count, comments) into the vendor and the comments. Returns
    // false, leaving both as they were, when a length or count runs past the block.
    bool ReadCommentBlock(QByteArrayView block);

private:
    bool loadOgg(QIODevice &stream);
    // Reads OpusHead and OpusTags; the length comes from the stream's last granule position.
    bool loadOpus(QByteArrayView head, QByteArrayView tags, qint64 finalGranule);
    bool loadFlac(QIODevice &stream);
    // Sets comment `field` with a change-history line; false when it held `value` already.
    bool updateComment(const char *field, const QString &value);
    // The common setter rule: the base field and the comment.
    void setField(QString &baseField, const char *field, const QString &value);
    // The track text for `number` of `count`, with a leading 0 when the count has two digits.
    static QString trackText(quint32 number, quint32 count);
    // The total after "/" in the track comment; 0 when there is none.
    quint32 trackCountOfComment() const;

    TVorbisIdentification m_identification;
    TOpusIdentification m_opusIdentification;
    TNaticeFlacStreamInformation m_flacStreamInformation;
    QString m_vendor;
    QStringList m_stringTags;
    QString m_genreText;
    QList<TVorbisPicture> m_pictures;
    TVorbisFileFormat m_fileFormat = vffUnknown;
};
