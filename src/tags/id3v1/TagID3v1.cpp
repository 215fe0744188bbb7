/*
 * Reads and writes the fixed 128-byte ID3v1 record at the end of a stream. LoadFromStream reads
 * the last 128 bytes, checks for "TAG", and decodes each field at its fixed offset. BuildRecord
 * encodes the fields with putField and fails on the first one that does not fit. SaveToStream
 * overwrites an existing record or appends a new one. The flag m_id3v11 ties these together:
 * loading sets it, SetTrackNo flips it, and BuildRecord uses it to choose a 28- or 30-byte
 * comment.
 */
#include "TagID3v1.h"

#include "platform/CodePage.h"
#include "platform/MessageHooks.h"
#include "platform/ReadOnlyFile.h"
#include "tags/DisplayTables.h"
#include "tags/NumberText.h"

#include <QIODevice>
#include <QTextStream>

namespace {

// Offsets into the record after the three bytes of "TAG". Title, artist and album take 30 bytes
// each (3+30=33, 33+30=63, 63+30=93), the year takes 4 (93+4=97), and the comment runs up to the
// genre, the last byte. The track marker and track bytes are the comment's last two (97+28=125).
constexpr qsizetype TitleOffset = 3;
constexpr qsizetype ArtistOffset = 33;
constexpr qsizetype AlbumOffset = 63;
constexpr qsizetype YearOffset = 93;
constexpr qsizetype YearLength = 4;
constexpr qsizetype CommentOffset = 97;
constexpr qsizetype TrackMarkerOffset = 125;
constexpr qsizetype TrackOffset = 126;
constexpr qsizetype GenreOffset = 127;

// A field's text: trailing blanks and zero bytes go, then the text ends at its first zero byte.
QString decodeField(QByteArrayView field)
{
    // Trailing padding goes first, then the text is cut at any zero left inside. "Abc\0\0 "
    // becomes "Abc", and "Abc\0xy" also becomes "Abc".
    while (!field.isEmpty() && (field.back() == ' ' || field.back() == '\0'))
        field.chop(1);
    const qsizetype zero = field.indexOf('\0');
    if (zero >= 0)
        field.truncate(zero);
    return CodePage::fromLegacy(field);
}

// Copies `text` in the legacy code page into its field, or explains why it does not fit. A text
// with characters the code page has no place for is written with "?" in their place and listed.
bool putField(QByteArray &record, qsizetype offset, qsizetype length, const QString &text, const char *name,
    QString *error, QList<TTagID3v1::TReplacedText> *replaced)
{
    bool lossless = true;
    // lossless is set to false when some characters had no place in the code page and were
    // replaced.
    const QByteArray bytes = CodePage::toLegacy(text, &lossless);
    // The byte count is checked, not the character count. A text within the setters' 30-character
    // limit can still fail here if its encoding takes more bytes than it has characters.
    if (bytes.size() > length) {
        if (error) {
            *error = QStringLiteral("The %1 \"%2\" takes %3 bytes in the code page %4; an ID3v1 tag holds at most %5.")
                         .arg(QLatin1StringView(name), text)
                         .arg(bytes.size())
                         .arg(QString::fromLatin1(CodePage::legacyCodePage()))
                         .arg(length);
        }
        return false;
    }
    // The same number of bytes is replaced as inserted, so the record stays 128 bytes. The rest of
    // the field keeps the zeros from BuildRecord.
    record.replace(offset, bytes.size(), bytes);
    if (!lossless && replaced)
        replaced->append({QString::fromLatin1(name), text, CodePage::fromLegacy(bytes)});
    return true;
}

void warnAboutReplacedText(const QString &fileName, const TTagID3v1::TReplacedText &replaced)
{
    MessageHooks::showMessage(MessageHooks::TMessageKind::Warning,
        QStringLiteral("%1: the ID3v1 %2 \"%3\" was written as \"%4\": the code page %5 has no place for some of "
                       "its characters")
            .arg(fileName, replaced.field, replaced.text, replaced.written,
                QString::fromLatin1(CodePage::legacyCodePage())));
}

} // namespace

TTagID3v1::TTagID3v1()
{
    // Starts without a genre, since a zero byte would read as a real genre.
    m_genre = NoGenre;
}

void TTagID3v1::Assign(const TTagBase &source)
{
    TTagBase::Assign(source);
    // Only another ID3v1 source carries the flag across. From any other tag, m_id3v11 keeps its
    // current value.
    if (const auto *other = dynamic_cast<const TTagID3v1 *>(&source))
        m_id3v11 = other->m_id3v11;
}

void TTagID3v1::Clear()
{
    TTagBase::Clear();
    m_id3v11 = false;
}

QString TTagID3v1::GetStringValue(TQuickDataField field) const
{
    switch (field) {
    case qdfArtist:
        return GetArtist();
    case qdfTitle:
        return GetTitle();
    case qdfAlbum:
        return GetAlbum();
    case qdfComment:
        return GetComment();
    case qdfTrackNo:
        return QString::number(GetTrackNo());
    case qdfYear:
        return QString::number(GetYear());
    case qdfGenre:
        return QString::number(GetGenre());
    }
    return {};
}

QString TTagID3v1::GetTagDescription() const
{
    return ID3v11() ? QStringLiteral("ID3v1.1") : QStringLiteral("ID3v1.0");
}

void TTagID3v1::SetAlbum(const QString &value)
{
    TTagBase::SetAlbum(value.left(TextFieldLength));
}
void TTagID3v1::SetArtist(const QString &value)
{
    TTagBase::SetArtist(value.left(TextFieldLength));
}
void TTagID3v1::SetComment(const QString &value)
{
    TTagBase::SetComment(value.left(CommentLengthV11));
}
void TTagID3v1::SetTitle(const QString &value)
{
    TTagBase::SetTitle(value.left(TextFieldLength));
}

void TTagID3v1::SetTrackNo(quint32 value)
{
    TTagBase::SetTrackNo(value);
    // The flag changes only when the value's zero-ness disagrees with it. Setting 5 on a v1.0 tag
    // switches it to v1.1 and marks it changed. Setting 0 on a v1.1 tag switches it back. Setting
    // 7 on a v1.1 tag leaves the flag alone.
    if ((value == 0) == m_id3v11) {
        m_id3v11 = value != 0;
        m_changed = true;
    }
}

bool TTagID3v1::LoadFromStream(QIODevice &stream)
{
    m_tagExists = false;
    m_id3v11 = false;
    const qint64 size = stream.size();
    // A stream shorter than a record, or one that cannot seek, has no tag; m_tagExists is already
    // false.
    if (size < RecordSize || !stream.seek(size - RecordSize))
        return false;
    const QByteArray record = stream.read(RecordSize);
    if (record.size() != RecordSize || !record.startsWith("TAG"))
        return false;

    const QByteArrayView bytes(record);
    SetAlbum(decodeField(bytes.sliced(AlbumOffset, TextFieldLength)));
    SetArtist(decodeField(bytes.sliced(ArtistOffset, TextFieldLength)));
    // An ID3v1.0 comment keeps all 30 characters; only comments set later are limited to 28.
    TTagBase::SetComment(decodeField(bytes.sliced(CommentOffset, TextFieldLength)));
    SetTitle(decodeField(bytes.sliced(TitleOffset, TextFieldLength)));
    SetGenre(static_cast<quint8>(record[GenreOffset]));
    // v1.1 is recognized by a zero at byte 125 and a nonzero byte at 126. A zero track byte leaves
    // the record as v1.0.
    if (record[TrackMarkerOffset] == '\0' && record[TrackOffset] != '\0') {
        m_id3v11 = true;
        m_trackNo = static_cast<quint8>(record[TrackOffset]);
    }
    // "2005" gives 2005; a year that is not a number, or is negative, gives 0.
    const auto year = ParseDecimal(decodeField(bytes.sliced(YearOffset, YearLength)));
    m_year = year && *year >= 0 ? static_cast<quint32>(*year) : 0;

    m_tagExists = true;
    // The setters above may have marked the tag changed; loading is not a change.
    m_changed = false;
    return true;
}

QByteArray TTagID3v1::BuildRecord(QString *error, QList<TReplacedText> *replaced) const
{
    // Zero-filled, so unused field bytes are zero padding.
    QByteArray record(RecordSize, '\0');
    record.replace(0, 3, "TAG");
    // A track number takes the last two bytes of the comment; one above 255 cannot be stored and
    // is left out rather than written modulo 256.
    const bool withTrack = m_id3v11;
    // In v1.1 the comment's last two bytes hold the marker and track, so only 28 characters fit.
    const QString comment = withTrack ? GetComment().left(CommentLengthV11) : GetComment();
    const qsizetype commentLength = withTrack ? CommentLengthV11 : TextFieldLength;
    // The first field that does not fit stops the build with an empty result. A year above 9999
    // fails here as well.
    if (!putField(record, AlbumOffset, TextFieldLength, GetAlbum(), "album", error, replaced)
        || !putField(record, ArtistOffset, TextFieldLength, GetArtist(), "artist", error, replaced)
        || !putField(record, CommentOffset, commentLength, comment, "comment", error, replaced)
        || !putField(record, TitleOffset, TextFieldLength, GetTitle(), "title", error, replaced)
        || !putField(record, YearOffset, YearLength, QString::number(GetYear()), "year", error, replaced))
        return {};
    // A tag without a genre writes NoGenre (255).
    record[GenreOffset] = static_cast<char>(GetGenre());
    if (withTrack) {
        record[TrackMarkerOffset] = '\0';
        // A track above 255 is written as 0. LoadFromStream then reads the record back as v1.0
        // without a track.
        record[TrackOffset] = GetTrackNo() <= 255 ? static_cast<char>(GetTrackNo()) : '\0';
    }
    return record;
}

bool TTagID3v1::SaveToStream(QIODevice &stream)
{
    const qint64 size = stream.size();
    if (size < RecordSize) {
        setLastError(QStringLiteral("The file is shorter than an ID3v1 tag (128 bytes)."));
        return false;
    }
    QString error;
    QList<TReplacedText> replaced;
    const QByteArray record = BuildRecord(&error, &replaced);
    if (record.isEmpty()) {
        setLastError(error);
        return false;
    }
    if (!stream.seek(size - RecordSize))
        return false;
    const QByteArray existing = stream.read(RecordSize);
    if (existing.size() != RecordSize)
        return false;
    // The existing bytes decide between overwriting and appending. If they start with "TAG", the
    // old record is overwritten; otherwise the new one goes at the end.
    if (!stream.seek(existing.startsWith("TAG") ? size - RecordSize : size))
        return false;
    if (stream.write(record) != RecordSize)
        return false;
    // Cleared only once the whole record is written.
    m_changeHistory.clear();
    m_tagExists = true;
    // The stream's own file name is preferred, and the tag's file name is used when the stream has
    // none.
    const QString fileName = ReadOnlyFile::fileNameOf(stream);
    for (const TReplacedText &text : replaced)
        warnAboutReplacedText(fileName.isEmpty() ? GetFilename() : fileName, text);
    return true;
}

void TTagID3v1::WriteToConsole(QTextStream &out, int width) const
{
    QList<std::pair<QString, QString>> values;
    // One line per quick field, in the enum's order.
    for (int field = 0; field < QuickDataFieldCount; ++field)
        values.append({DataFieldName(TQuickDataField(field)), GetStringValue(TQuickDataField(field))});
    WriteConsoleBlock(out, width, GetTagDescription(), values);
}
