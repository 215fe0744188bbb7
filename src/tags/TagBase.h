#pragma once

#include "Lifetime.h"
#include "TagTypes.h"

#include <QString>
#include <QStringList>

#include <utility>

class QIODevice;
class QTextStream;
class ReadOnlyFile;
class TArtistGenreDatabase;

// The common part of every tag format: title, artist, album, comment, genre, track and year, the
// change tracking that marks a tag as changed, a change history and the text of the last failed
// read or save. ID3v1, ID3v2, Vorbis and WAV tags derive from it.
//
// Texts that are 8-bit strings by nature (LastError, TagDescription, debug lines) are UTF-8 here,
// so they are held as QString without loss.
class TTagBase
{
public:
    TTagBase();
    virtual ~TTagBase();
    TTagBase(const TTagBase &) = delete;
    TTagBase &operator=(const TTagBase &) = delete;

    // Copies the common fields as they are (no setters, no flags); TrackCount, Changed,
    // ChangeHistory and LastError stay. Subclasses copy their own fields after this.
    virtual void Assign(const TTagBase &source);

    // Empties the texts, TrackNo and Year and the change history; TagExists becomes false.
    // Genre, TrackCount, Changed, Filename and LastError stay.
    virtual void Clear();

    virtual QString GetAlbum() const;
    virtual QString GetArtist() const;
    QString GetComment() const { return m_comment; }
    virtual QString GetFilename() const;
    virtual quint8 GetGenre() const;
    virtual QString GetGenreString() const;
    virtual QString GetTagDescription() const;
    virtual QString GetTitle() const;
    virtual quint32 GetTrackCount() const;
    virtual quint32 GetTrackNo() const;
    virtual QString GetTrackString() const;
    virtual quint32 GetYear() const;

    virtual void SetAlbum(const QString &value);
    virtual void SetArtist(const QString &value);
    virtual void SetComment(const QString &value);
    void SetFilename(const QString &value) { m_filename = value; }
    virtual void SetGenre(quint8 value);
    virtual void SetGenreString(const QString &value);
    virtual void SetTitle(const QString &value);
    virtual void SetTrackCount(quint32 value);
    virtual void SetTrackNo(quint32 value);
    // "n" or "n/m"; a part that is not a number keeps its field; a negative number throws
    // ERangeError. Sets neither Changed nor TagExists.
    virtual void SetTrackString(const QString &value);
    virtual void SetYear(quint32 value);

    // Expires when this object is destroyed.
    std::weak_ptr<const void> LifetimeToken() const { return m_lifetime.Token(); }
    const TLifetime &Lifetime() const { return m_lifetime; }

    bool Changed() const { return m_changed; }
    void SetChanged(bool value) { m_changed = value; }
    bool TagExists() const { return m_tagExists; }
    void SetTagExists(bool value) { m_tagExists = value; }
    const QStringList &ChangeHistory() const { return m_changeHistory; }
    QStringList &ChangeHistory() { return m_changeHistory; }
    const QString &LastError() const { return m_lastError; }

    // The format readers and writers. The base reads and writes nothing.
    virtual bool LoadFromStream(QIODevice &stream);
    virtual bool SaveToStream(QIODevice &stream);

    // Opens the file for reading and runs LoadFromStream. LastError is cleared first; an error the
    // reader raises is kept there (and false returned). std::bad_alloc is not caught.
    bool LoadFromFile(const QString &fileName);
    // The same on a file that is already open for reading (several tags read one open file).
    bool LoadFromFile(ReadOnlyFile &file);
    // Writes the tag into an existing file; a tag without TagExists counts as saved and the file
    // is not opened. On failure LastError says why.
    bool SaveToFile(const QString &fileName);

    // Copies the common values through this tag's own setters, so its limits and flags apply; a
    // tag that did not exist comes into existence as changed, whatever the values.
    // Without `withGenre` the genre is left as it is (the source has none to give).
    void BaseCopyFrom(const TTagBase &source, bool withGenre = true);

    // Appends "name=value" lines of the tag's values; a format adds its own after the common ones.
    virtual void ToDebugLines(QStringList &lines) const;

    // Sets the property a pattern letter names: A artist, B album, T title, K track, Y year,
    // G genre name. K and Y take decimal numbers of at least 0; anything else is ignored.
    void SetValueByLetter(QStringView letter, const QString &value);
    void SetValueByField(TQuickDataField field, const QString &value);

    // File-name patterns ("<A>\<B>\<K>. <T>"; "\" and "/" are folder boundaries). SolvePattern
    // builds a name from this tag's values, uncleaned; SolveFilename sets the values that the
    // pattern's placeholders cover in `fileName` (its extension ignored) through the setters.
    QString SolvePattern(const QString &pattern) const;
    void SolveFilename(const QString &fileName, const QString &pattern);
    // The pattern letters and the parts of `fileName` that SolveFilename hands to
    // SetValueByLetter, in pattern order.
    static QList<std::pair<QString, QString>> ParseFilename(const QString &fileName, const QString &pattern);

    // Automatic corrections. The base rules work on the common values through the accessors
    // and setters; formats with richer tags override them.
    // First letters of artist, album, title and comment upper case ("und " at the start of an
    // album or title stays lower case, "Und " is lowered).
    virtual void AutoCorrectFirstCharUp();
    // Year from a four-digit or apostrophe year in the album, else in the file path (which only
    // fills a year that is 0).
    virtual void AutoCorrectDatesFromAlbum();
    // Clears artist, album, title and comment that equal one of the texts exactly.
    virtual void AutoRemoveUnwantedText(const QStringList &unwantedText);
    // The genre index of the artist's database entry, unless it is "Other".
    void AutoCorrectArtistGenres(const TArtistGenreDatabase &database);

    // Writes a heading and the tag's values as text, for the command line.
    virtual void WriteToConsole(QTextStream &out, int width) const;

protected:
    // The common setter rule: store and flag only a real change.
    template <typename T>
    void setIfChanged(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        m_changed = true;
        m_tagExists = true;
    }

    // Records key=old=>new as the newest change.
    void AddChangeHistory(const QString &key, const QString &oldValue, const QString &newValue);

    void setLastError(const QString &message) { m_lastError = message; }

    // "[ heading ]" centred in `width`, then one "name  value" line per pair.
    static void WriteConsoleBlock(
        QTextStream &out, int width, const QString &heading, const QList<std::pair<QString, QString>> &values);

    QString m_album;
    QString m_artist;
    bool m_changed = false;
    QStringList m_changeHistory;
    QString m_comment;
    QString m_filename;
    quint8 m_genre = 0;
    QString m_lastError;
    QString m_title;
    quint32 m_trackCount = 0;
    quint32 m_trackNo = 0;
    quint32 m_year = 0;
    bool m_tagExists = false;
    TLifetime m_lifetime;
};
