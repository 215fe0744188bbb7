#pragma once

#include "Lifetime.h"
#include "TagTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class TTaggedFileList;
class TTagBase;
class TTagID3v1;
class TTagID3v2;
class TTagVorbis;
class TTagWave;

// Asked when a loaded file carries artist data the databases do not know yet; the handler sets
// `store` to keep it.
using TOnUnknownValueDetected
    = std::function<void(const QString &field, const QString &value, const QString &info, bool &store)>;

// One audio file of the loaded folder: its name on disk and the name it is to get, one tag object
// of each kind, the stream information lines, and the pending changes.
class TTaggedFile
{
public:
    explicit TTaggedFile(TTaggedFileList *owner = nullptr);
    ~TTaggedFile();
    TTaggedFile(const TTaggedFile &) = delete;
    TTaggedFile &operator=(const TTaggedFile &) = delete;

    TTaggedFileList *Owner() const { return m_owner; }
    // Expires when this object is destroyed.
    std::weak_ptr<const void> LifetimeToken() const { return m_lifetime.Token(); }
    const TLifetime &Lifetime() const { return m_lifetime; }

    // Copies the owner list, the two ID3 tags and the file name of `source`.
    void Assign(const TTaggedFile &source);
    void Clear();

    // Reads every tag kind of the file, its stream information and looks for unknown artist data.
    void LoadFromFile(const QString &fileName);
    // The reading half of LoadFromFile: touches nothing but this file's own data, so several
    // files can be read at once on different threads.
    void ReadTags(const QString &fileName);
    // Why the last ReadTags could not open the file ("Permission denied"); empty when it could.
    // Such a file is neither corrected nor saved: its tags here are not the file's.
    const QString &ReadError() const { return m_readError; }
    // What a tag reader of the last ReadTags could not make sense of ("ID3v2: ...", "WAV: ..."):
    // that tag is shown as it could be read (or not at all), and the front end tells the user.
    const QStringList &ReadProblems() const { return m_readProblems; }
    // Writes the changed ID3 tags under the current name, then renames or moves the file when its
    // name changed. Every failure is kept in Errors (LastError is the last of them), each headed by
    // the step that failed ("ID3v1: ", "ID3v2: ", "rename: "); the other steps still run. Changes of tags this program
    // cannot write yet (Vorbis comments, WAV INFO) stay in memory and are reported there as not written.
    void SaveChanges();

    const QString &Filename() const { return m_filename; }
    void SetFilename(const QString &value);
    const QString &DiskFilename() const { return m_diskFilename; }
    QString FilenameOnly() const;
    void SetFilenameOnly(const QString &value);
    // The folder of Filename with its trailing separator.
    QString FilePath() const;
    // FilePath without as many leading characters as the owner list's BasePath has.
    QString FilePathRelative() const;
    const QString &Extension() const { return m_extension; }
    bool HasMP3Extension() const;
    bool HasVorbisExtension() const;

    bool RemoveInvalidFilenameChars() const { return m_removeInvalidFilenameChars; }
    void SetRemoveInvalidFilenameChars(bool value) { m_removeInvalidFilenameChars = value; }
    QString CleanFilepath(const QString &path) const;
    QString CleanFilename(const QString &name) const;

    bool TagOrFileChanged() const;
    bool FileChanged() const { return m_fileChanged; }
    bool TarOrFileError() const { return !m_errors.isEmpty(); }
    // What went wrong in the last SaveChanges, in the order met.
    const QStringList &Errors() const { return m_errors; }
    const QString &LastError() const { return m_lastError; }
    // What the last SaveChanges did that the user did not ask for and should hear of, such as a
    // tag written in another version than it was read in.
    const QStringList &SaveNotices() const { return m_saveNotices; }

    // Set by the list for a file it found under a symbolic link (or that a link in the loaded
    // tree points at). Such a file is read and written under its real name, and keeps that name:
    // moving it would leave the link dangling, and moving the link would move no file.
    bool ReachedThroughLink() const { return m_reachedThroughLink; }
    void SetReachedThroughLink(bool value) { m_reachedThroughLink = value; }
    // Device and inode of the file as it was read (or found, when it could not be opened);
    // nothing when it is not there.
    std::optional<std::pair<quint64, quint64>> FileIdentity() const { return m_identity; }
    // Device and inode of the file a name leads to (following links); nothing when there is none.
    static std::optional<std::pair<quint64, quint64>> IdentityOf(const QString &fileName);
    QStringList &StreamInformation() { return m_streamInformation; }
    const QStringList &StreamInformation() const { return m_streamInformation; }

    TTagID3v1 &TagID3v1() { return *m_tagID3v1; }
    const TTagID3v1 &TagID3v1() const { return *m_tagID3v1; }
    TTagID3v2 &TagID3v2() { return *m_tagID3v2; }
    const TTagID3v2 &TagID3v2() const { return *m_tagID3v2; }
    TTagVorbis &TagVorbis() { return *m_tagVorbis; }
    const TTagVorbis &TagVorbis() const { return *m_tagVorbis; }
    TTagWave &TagWave() { return *m_tagWave; }
    const TTagWave &TagWave() const { return *m_tagWave; }

    // "1.1/2.3", "2.4", "Wave", "Vorbis" and the like.
    QString TagsAvailable() const;
    quint16 TagCount() const;

    // The values of the first tag that exists, in the order Vorbis, ID3v2, WAV, else ID3v1.
    const TTagBase &PreferredTag() const;
    QString PreferredAlbum() const;
    QString PreferredArtist() const;
    QString PreferredGenreString() const;
    QString PreferredTitle() const;
    QString PreferredTrackString() const;
    quint32 PreferredTrackNo() const;
    quint32 PreferredYear() const;

    TOnUnknownValueDetected OnUnknownArtistURLDetected;
    TOnUnknownValueDetected OnUnknownArtistGenreDetected;
    void ParseForUnknownData();

    // The per-file corrections; each passes its setting of the owner list to the tag rules.
    void AutoCorrect();
    // AutoCorrect in two parts, for a caller that corrects files while a load still lists more:
    // the rules before the first that compares the file with the other listed files, and then,
    // once every file is listed, that rule and the ones after it.
    void AutoCorrectWhileListing();
    void AutoCorrectOnceListed();
    void AutoAddTrackLength();
    void AutoChangeTagToPreferredVersion();
    void AutoCorrectFirstCharUp();
    void AutoAddBandURLs();
    void AutoAddAlbumArt();
    void AutoAddBandLogo();
    void AutoAddMissingTag();
    void AutoRemoveUnwantedText();
    void AutoCorrectArtistGenres();
    void AutoCorrectDatesFromAlbum();
    void AutoCorrectFilenameByTag();
    void AutoCorrectURLs();
    void AutoCorrectEncoderField();
    void AutoAddTaggingTime();
    void AutoAddPublisher();
    void AutoCorrectOriginalFilename();

private:
    friend class TTaggedFileList;
    // Every change of m_filename goes through here: the list holding the file indexes its names.
    void changeFilename(const QString &value);
    void fail(const QString &message);
    // Whether a correction may create an ID3 tag here (MP3 files only), and whether it may run on
    // `tag`: one the file has, or one it may gain.
    bool mayAddID3Tags() const;
    bool mayCorrect(const TTagBase &tag) const;
    // Runs `rule` on the ID3v1 and then the ID3v2 tag, each where mayCorrect allows, and then on
    // the Vorbis comments when the file has them.
    template <typename Rule>
    void correctTextTags(Rule rule);
    void refreshIdentity();
    // The file is now `name` on disk; what reads it later follows.
    void movedOnDisk(const QString &name);
    // For the list's save: moves the file on disk to a free temporary name in its folder, so that
    // another file can take its name first (a swap). stepBack, after this file's own save, takes
    // the old name back when the rename to the new one failed.
    bool stepAside();
    void stepBack();
    // The switched-on per-file rules of the table's first part (before the first rule that looks
    // at the other listed files) or of its second part.
    void runCorrections(bool firstPart);

    TTaggedFileList *m_owner;
    TLifetime m_lifetime;
    // The list whose files this is, set when it joins; files being read on a loading thread, and
    // files of no list, have none.
    TTaggedFileList *m_listedIn = nullptr;
    QString m_filename;
    QString m_diskFilename;
    QString m_steppedFrom; // the disk name before stepAside, until the save is done
    std::unique_ptr<TTagID3v1> m_tagID3v1;
    std::unique_ptr<TTagID3v2> m_tagID3v2;
    std::unique_ptr<TTagVorbis> m_tagVorbis;
    std::unique_ptr<TTagWave> m_tagWave;
    bool m_fileChanged = false;
    bool m_reachedThroughLink = false;
    std::optional<std::pair<quint64, quint64>> m_identity;
    QString m_readError;
    QStringList m_readProblems;
    QStringList m_errors;
    QStringList m_saveNotices;
    bool m_removeInvalidFilenameChars = false;
    QString m_extension;
    QStringList m_streamInformation;
    QString m_lastError;
};

// The one tagged file of the program that stands for several selected files at once: the values
// they share are built into it. It belongs to no list and lives for the whole run.
TTaggedFile &MultiSelectionTaggedFile();
