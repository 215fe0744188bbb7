/*
 * Holds the fields every tag format shares, along with the logic on top of them. That covers text
 * and number setters, track strings like "3/12", and setting values by pattern letter or
 * quick-edit field. LoadFromFile and SaveToFile open the file and hand it to the virtual
 * LoadFromStream and SaveToStream, which here only return false. Errors of type Exception are
 * caught and kept in m_lastError instead of escaping. On saving, std::bad_alloc is the one
 * exception passed on to the caller. The base class also writes the shared fields as debug lines
 * and lays out console blocks.
 */
#include "TagBase.h"

#include "Genres.h"
#include "NumberText.h"
#include "platform/Exceptions.h"
#include "platform/ReadOnlyFile.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <new>

TTagBase::TTagBase() = default;
TTagBase::~TTagBase() = default;

void TTagBase::Assign(const TTagBase &source)
{
    // Without this check, copying onto itself would be a pointless field-by-field copy.
    if (&source == this)
        return;
    m_album = source.m_album;
    m_artist = source.m_artist;
    m_comment = source.m_comment;
    m_filename = source.m_filename;
    m_tagExists = source.m_tagExists;
    m_title = source.m_title;
    // m_trackCount, m_changed and the change history are not copied and keep the values this tag
    // already had.
    m_trackNo = source.m_trackNo;
    m_year = source.m_year;
    m_genre = source.m_genre;
}

void TTagBase::Clear()
{
    m_album.clear();
    m_artist.clear();
    m_comment.clear();
    m_title.clear();
    m_tagExists = false;
    m_trackNo = 0;
    m_year = 0;
    // m_filename is kept, so a cleared tag still knows its file.
    m_changeHistory.clear();
}

QString TTagBase::GetAlbum() const
{
    return m_album;
}
QString TTagBase::GetArtist() const
{
    return m_artist;
}
QString TTagBase::GetFilename() const
{
    return m_filename;
}
quint8 TTagBase::GetGenre() const
{
    return m_genre;
}
QString TTagBase::GetGenreString() const
{
    return GenreName(GetGenre());
}
QString TTagBase::GetTagDescription() const
{
    return QStringLiteral("?");
}
QString TTagBase::GetTitle() const
{
    return m_title;
}
quint32 TTagBase::GetTrackCount() const
{
    return m_trackCount;
}
quint32 TTagBase::GetTrackNo() const
{
    return m_trackNo;
}
quint32 TTagBase::GetYear() const
{
    return m_year;
}

QString TTagBase::GetTrackString() const
{
    // A count of 0 means none was given. Track 3 of 12 gives "3/12", and track 3 with no count
    // gives "3".
    const quint32 count = GetTrackCount();
    const QString number = QString::number(GetTrackNo());
    return count == 0 ? number : number + u'/' + QString::number(count);
}

void TTagBase::SetAlbum(const QString &value)
{
    setIfChanged(m_album, value);
}
void TTagBase::SetArtist(const QString &value)
{
    setIfChanged(m_artist, value);
}
void TTagBase::SetComment(const QString &value)
{
    setIfChanged(m_comment, value);
}
void TTagBase::SetGenre(quint8 value)
{
    setIfChanged(m_genre, value);
}
void TTagBase::SetTitle(const QString &value)
{
    setIfChanged(m_title, value);
}
void TTagBase::SetTrackCount(quint32 value)
{
    m_trackCount = value;
}
void TTagBase::SetTrackNo(quint32 value)
{
    setIfChanged(m_trackNo, value);
}
void TTagBase::SetYear(quint32 value)
{
    setIfChanged(m_year, value);
}

void TTagBase::SetGenreString(const QString &value)
{
    // The check compares names, not indexes, so setting the name already shown does nothing.
    if (value == GetGenreString())
        return;
    quint8 index = DefaultGenre;
    // On an unknown name, index keeps DefaultGenre. For example, "Rockk" stores 12.
    TryGenreNameToIndex(value, index);
    m_genre = index;
    // The flags are set here directly, so setting a genre also makes the tag exist.
    m_changed = true;
    m_tagExists = true;
}

void TTagBase::SetTrackString(const QString &value)
{
    // Each part sets its field when it is a number; a negative number is a range error.
    auto apply = [](QStringView part, quint32 &field) {
        if (const auto number = ParseDecimal(part)) {
            if (*number < 0)
                throw ERangeError();
            field = static_cast<quint32>(*number);
        }
    };
    // For "3/12" the slash is at 1, giving "3" for the track and "12" for the count. For "3/x" the
    // track is set and the count is kept.
    const qsizetype slash = value.indexOf(u'/');
    if (slash < 0) {
        apply(value, m_trackNo);
        return;
    }
    apply(QStringView(value).left(slash), m_trackNo);
    apply(QStringView(value).mid(slash + 1), m_trackCount);
}

bool TTagBase::LoadFromStream(QIODevice &)
{
    return false;
}
bool TTagBase::SaveToStream(QIODevice &)
{
    return false;
}

bool TTagBase::LoadFromFile(const QString &fileName)
{
    // The name is recorded before opening, so it is set even when the open fails.
    SetFilename(fileName);
    ReadOnlyFile file(fileName);
    return file.open() && LoadFromFile(file);
}

bool TTagBase::LoadFromFile(ReadOnlyFile &file)
{
    SetFilename(file.fileName());
    // This clears any old error, so a successful load leaves no stale message.
    m_lastError.clear();
    // A reader's error becomes this tag's LastError; running out of memory is not a reading
    // problem and goes on to the caller.
    try {
        // Rewinding means the reader starts at the beginning even if the file was read before.
        return file.seek(0) && LoadFromStream(file);
    } catch (const Exception &error) {
        m_lastError = error.message();
        return false;
    }
}

bool TTagBase::SaveToFile(const QString &fileName)
{
    // A tag that does not exist has nothing to write, and that counts as success.
    if (!m_tagExists)
        return true;
    SetFilename(fileName);
    m_lastError.clear();
    try {
        QFile file(fileName);
        // ExistingOnly keeps a missing file from being created. ReadWrite lets SaveToStream both
        // read the existing contents and write.
        if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
            m_lastError = QStringLiteral("Cannot open \"%1\" for writing: %2").arg(fileName, file.errorString());
            return false;
        }
        if (SaveToStream(file) && file.flush())
            return true;
        // A message already set while SaveToStream ran is more specific, so it is kept.
        if (m_lastError.isEmpty()) {
            // A device error is reported with its own text. Otherwise the format itself refused to
            // write.
            m_lastError = file.error() != QFileDevice::NoError
                ? QStringLiteral("Cannot write to \"%1\": %2").arg(fileName, file.errorString())
                : QStringLiteral("The %1 tag could not be written to \"%2\".").arg(GetTagDescription(), fileName);
        }
        return false;
    } catch (const Exception &error) {
        m_lastError = error.message();
    } catch (const std::bad_alloc &) {
        throw; // not a fault of this file: the caller decides
    } catch (const std::exception &error) {
        m_lastError = QString::fromUtf8(error.what());
    }
    return false;
}

void TTagBase::BaseCopyFrom(const TTagBase &source, bool withGenre)
{
    // A tag made by the copy is a change even when every value it gets is empty.
    if (!m_tagExists)
        m_changed = true;
    m_tagExists = true;
    // m_tagExists is already true before these setters run. The track count is not copied, and the
    // genre is copied only when withGenre is set.
    SetAlbum(source.GetAlbum());
    SetArtist(source.GetArtist());
    SetComment(source.GetComment());
    SetFilename(source.GetFilename());
    SetTitle(source.GetTitle());
    SetTrackNo(source.GetTrackNo());
    SetYear(source.GetYear());
    if (withGenre)
        SetGenre(source.GetGenre());
}

void TTagBase::ToDebugLines(QStringList &lines) const
{
    if (!m_tagExists) {
        lines.append(QStringLiteral("tagexists=false"));
        return;
    }
    lines.append(QStringLiteral("tagexists=true"));
    lines.append(QStringLiteral("title=") + GetTitle());
    lines.append(QStringLiteral("artist=") + GetArtist());
    lines.append(QStringLiteral("album=") + GetAlbum());
    lines.append(QStringLiteral("comment=") + GetComment());
    lines.append(QStringLiteral("trackno=") + QString::number(GetTrackNo()));
    lines.append(QStringLiteral("year=") + QString::number(GetYear()));
    lines.append(QStringLiteral("genre=") + QString::number(GetGenre()));
}

void TTagBase::SetValueByLetter(QStringView letter, const QString &value)
{
    // Only non-negative decimal text counts as a number. For example, "07" gives 7, while "-1" or
    // "7a" leave the field unchanged.
    auto number = [&value]() -> std::optional<quint32> {
        const auto parsed = ParseDecimal(value);
        if (!parsed || *parsed < 0)
            return std::nullopt;
        return static_cast<quint32>(*parsed);
    };
    // A letter not handled below is ignored.
    if (letter == u"A") {
        SetArtist(value);
    } else if (letter == u"B") {
        SetAlbum(value);
    } else if (letter == u"T") {
        SetTitle(value);
    } else if (letter == u"G") {
        SetGenreString(value);
    } else if (letter == u"K") {
        if (const auto track = number())
            SetTrackNo(*track);
    } else if (letter == u"Y") {
        if (const auto year = number())
            SetYear(*year);
    }
}

void TTagBase::SetValueByField(TQuickDataField field, const QString &value)
{
    // The value is parsed once for the three numeric fields.
    const auto parsed = ParseDecimal(value);
    const bool isNumber = parsed && *parsed >= 0;
    switch (field) {
    case qdfArtist:
        // Text fields are cut to 30 characters and the comment to 28, counted in QString units.
        SetArtist(value.left(30));
        break;
    case qdfTitle:
        SetTitle(value.left(30));
        break;
    case qdfAlbum:
        SetAlbum(value.left(30));
        break;
    case qdfComment:
        SetComment(value.left(28));
        break;
    case qdfTrackNo:
        if (isNumber)
            SetTrackNo(static_cast<quint32>(*parsed));
        break;
    case qdfYear:
        if (isNumber)
            SetYear(static_cast<quint32>(*parsed));
        break;
    case qdfGenre:
        // A number from 0 to 255 is stored as the index directly, even above 147. Other text is
        // looked up as a name, so "Jazz" gives 8 and "300" gives DefaultGenre.
        if (isNumber && *parsed <= 255)
            SetGenre(static_cast<quint8>(*parsed));
        else
            SetGenreString(value);
        break;
    }
}

void TTagBase::AddChangeHistory(const QString &key, const QString &oldValue, const QString &newValue)
{
    // Prepending puts the newest entry first. Each entry reads like "title=Old=>New".
    m_changeHistory.prepend(key + u'=' + oldValue + QStringLiteral("=>") + newValue);
}

void TTagBase::WriteToConsole(QTextStream &out, int) const
{
    out << "This should never happen. BAD tag implementation!\n";
}

void TTagBase::WriteConsoleBlock(
    QTextStream &out, int width, const QString &heading, const QList<std::pair<QString, QString>> &values)
{
    const QString title = QStringLiteral("[ ") + heading + QStringLiteral(" ]");
    // The title is centred. With width 40, "[ ID3v1 ]" (9 characters) gets an indent of 15. A
    // title wider than the width gets no indent.
    const qsizetype indent = std::max<qsizetype>(0, (width - title.size()) / 2);
    out << QString(indent, u' ') << title << '\n';
    qsizetype nameWidth = 0;
    for (const auto &[name, value] : values)
        nameWidth = std::max(nameWidth, name.size());
    for (const auto &[name, value] : values)
        out << name.leftJustified(nameWidth + 2, u' ') << value << '\n';
}
