#include "TaggedFile.h"

#include "TaggedFileList.h"
#include "artists/ArtistDatabases.h"
#include "corrections/CorrectionSwitches.h"
#include "corrections/MissingTag.h"
#include "id3v1/TagID3v1.h"
#include "id3v2/TagID3v2.h"
#include "mpeg/MpegStreamInfo.h"
#include "patterns/FilenameCleaning.h"
#include "platform/FileOperations.h"
#include "platform/NameValueList.h"
#include "platform/ReadOnlyFile.h"
#include "vorbis/TagVorbis.h"
#include "wav/TagWave.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The position after the last folder boundary of a path.
qsizetype nameStart(const QString &path)
{
    return path.lastIndexOf(u'/') + 1;
}

} // namespace

TTaggedFile::TTaggedFile(TTaggedFileList *owner)
    : m_owner(owner)
    , m_tagID3v1(std::make_unique<TTagID3v1>())
    , m_tagID3v2(std::make_unique<TTagID3v2>())
    , m_tagVorbis(std::make_unique<TTagVorbis>())
    , m_tagWave(std::make_unique<TTagWave>())
{ }

TTaggedFile::~TTaggedFile() = default;

void TTaggedFile::Assign(const TTaggedFile &source)
{
    if (&source == this)
        return;
    m_owner = source.m_owner;
    m_tagID3v1->Assign(*source.m_tagID3v1);
    m_tagID3v2->Assign(*source.m_tagID3v2);
    changeFilename(source.m_filename);
}

void TTaggedFile::Clear()
{
    m_tagID3v1->Clear();
    m_tagID3v2->Clear();
    m_tagVorbis->Clear();
    changeFilename(QString());
    m_diskFilename.clear();
    m_fileChanged = false;
    m_errors.clear();
    m_readError.clear();
    m_readProblems.clear();
}

void TTaggedFile::LoadFromFile(const QString &fileName)
{
    ReadTags(fileName);
    ParseForUnknownData();
}

void TTaggedFile::ReadTags(const QString &fileName)
{
    m_streamInformation.clear();
    m_diskFilename = fileName;
    changeFilename(fileName);
    // One open file serves every reader.
    ReadOnlyFile file(fileName);
    const bool opened = file.open();
    m_readError = opened ? QString() : file.errorString();
    auto load = [&](TTagBase &tag) {
        if (opened)
            tag.LoadFromFile(file);
        else
            tag.SetFilename(fileName);
    };
    load(*m_tagID3v1);
    load(*m_tagID3v2);
    QStringList mpegLines;
    MpegStream::AddStreamInformation(m_tagID3v2->StreamInfo(), m_tagID3v2->HeaderUnsynchronisation(), mpegLines);
    load(*m_tagVorbis);
    load(*m_tagWave);
    m_readProblems.clear();
    if (!m_tagID3v2->ReadRefusal().isEmpty())
        m_readProblems << QStringLiteral("ID3v2: ") + m_tagID3v2->ReadRefusal();
    for (const auto &[prefix, tag] : {std::pair<const char *, TTagBase *>("ID3v1: ", m_tagID3v1.get()),
             {"ID3v2: ", m_tagID3v2.get()}, {"Vorbis: ", m_tagVorbis.get()}, {"WAV: ", m_tagWave.get()}})
        if (!tag->LastError().isEmpty())
            m_readProblems << QLatin1StringView(prefix) + tag->LastError();
    m_identity = opened ? std::optional(file.identity()) : IdentityOf(fileName);
    file.close();
    // A file the Vorbis or WAV reader knows is not MPEG audio, whatever its bytes look like: 16-bit
    // PCM can hold an MPEG frame sync, so the MPEG lines count only for other files.
    const bool vorbisOrWave = m_tagVorbis->FileFormat() != vffUnknown || m_tagWave->TagExists();
    if (!vorbisOrWave)
        m_streamInformation += mpegLines;
    if (m_tagVorbis->TagExists())
        m_tagVorbis->AddStreamInformation(m_streamInformation);
    if (m_tagWave->TagExists())
        m_tagWave->AddStreamInformation(m_streamInformation);
    const QString name = fileName.mid(nameStart(fileName));
    const qsizetype dot = name.lastIndexOf(u'.');
    m_extension = dot < 0 ? QString() : name.mid(dot);
}

std::optional<std::pair<quint64, quint64>> TTaggedFile::IdentityOf(const QString &fileName)
{
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return std::nullopt;
    return std::pair(quint64(st.st_dev), quint64(st.st_ino));
}

void TTaggedFile::fail(const QString &message)
{
    m_errors.append(message);
    m_lastError = message;
}

void TTaggedFile::refreshIdentity()
{
    if (const auto now = IdentityOf(m_diskFilename))
        m_identity = now;
}

void TTaggedFile::SaveChanges()
{
    m_errors.clear();
    m_saveNotices.clear();
    // What was never read cannot be written back whole: its tags here are empty, not the file's.
    if (!m_readError.isEmpty()) {
        fail(QStringLiteral("Nothing was written: the file could not be read (%1).").arg(m_readError));
        return;
    }
    if (m_tagID3v1->Changed()) {
        if (m_tagID3v1->SaveToFile(m_diskFilename))
            m_tagID3v1->SetChanged(false);
        else
            fail(QStringLiteral("ID3v1: ") + m_tagID3v1->LastError());
    }
    // An ID3v2 tag with changes is written even when the file had none (a picture added to an
    // untagged MP3), in the list's version for new tags when it has none yet.
    if (m_tagID3v2->Changed()) {
        m_tagID3v2->SetTagExists(true);
        // An ID3v2.2 tag is written in the preferred version: it cannot be written as it was read.
        const TTagID3v2Version version = m_tagID3v2->ID3v2Version();
        if ((version == id3v2Unknown || version == id3v22) && m_owner)
            m_tagID3v2->AutoChangeTagToPreferredVersion(m_owner->AutoNewID3v2Tag);
        if (m_tagID3v2->SaveToFile(m_diskFilename)) {
            m_tagID3v2->SetChanged(false);
            if (version == id3v22)
                m_saveNotices.append(
                    QStringLiteral("ID3v2: the ID3v2.2 tag was written as ") + m_tagID3v2->GetTagDescription());
            refreshIdentity(); // a rewrite puts a new file in the old one's place
        } else {
            fail(QStringLiteral("ID3v2: ") + m_tagID3v2->LastError());
        }
    }
    if (m_tagVorbis->Changed()) {
        // Written like a new ID3v2 tag: the writer itself refuses a file without a FLAC or Ogg stream.
        m_tagVorbis->SetTagExists(true);
        if (m_tagVorbis->SaveToFile(m_diskFilename))
            refreshIdentity(); // a rewrite puts a new file in the old one's place
        else
            fail(QStringLiteral("Vorbis: ") + m_tagVorbis->LastError());
    }
    if (m_tagWave->Changed()) {
        m_tagWave->SetTagExists(true); // the writer itself refuses a file that is no RIFF/WAVE file
        if (m_tagWave->SaveToFile(m_diskFilename))
            refreshIdentity();
        else
            fail(QStringLiteral("WAV: ") + m_tagWave->LastError());
    }
    if (!m_fileChanged)
        return;
    if (m_reachedThroughLink) {
        fail(QStringLiteral(
            "rename: \"%1\" was not renamed: it is reached through a symbolic link, which the rename would "
            "leave dangling.")
                 .arg(m_diskFilename));
        return;
    }
    const QString oldFolder = QFileInfo(m_diskFilename).absolutePath();
    const QString newFolder = QFileInfo(m_filename).absolutePath();
    QString error;
    // Folders made for this move go again when the move fails; folders that were there stay.
    QStringList createdFolders;
    if (oldFolder != newFolder && !FileOperations::createFolderPath(newFolder, createdFolders, &error)) {
        FileOperations::removeCreatedFolders(createdFolders);
        fail(QStringLiteral("rename: ") + error);
        return;
    }
    if (!FileOperations::renameWithoutReplacing(m_diskFilename, m_filename, &error)) {
        FileOperations::removeCreatedFolders(createdFolders);
        fail(QStringLiteral("rename: ") + error);
        return;
    }
    movedOnDisk(m_filename);
    m_fileChanged = false;
    m_steppedFrom.clear();
    if (oldFolder != newFolder && m_owner)
        m_owner->NoteFolderLeft(oldFolder);
}

void TTaggedFile::movedOnDisk(const QString &name)
{
    m_diskFilename = name;
    refreshIdentity(); // a move to another file system copies
    m_tagID3v2->SetFilename(name);
    // Large pictures are read back from the file when needed: from its new name now.
    TID3v2PictureList &pictures = m_tagID3v2->Pictures();
    for (int i = 0; i < pictures.Count(); ++i)
        pictures.Items(i).FileMoved(name);
}

bool TTaggedFile::stepAside()
{
    if (m_reachedThroughLink || !m_readError.isEmpty() || !m_steppedFrom.isEmpty())
        return false;
    // A short name no one uses, in the same folder and with the same extension, so that a file
    // left under it (the program was stopped half way) is still listed when the folder is loaded.
    const QString folder = m_diskFilename.left(nameStart(m_diskFilename));
    for (int attempt = 1; attempt <= 100; ++attempt) {
        // One arg call: a "%" in the folder's name is not read as a place for the next value.
        const QString step = QStringLiteral("%1orlenta-step-%2-%3%4")
                                 .arg(folder, QString::number(QCoreApplication::applicationPid()),
                                     QString::number(attempt), m_extension);
        if (QFileInfo(step).isSymLink() || QFileInfo::exists(step))
            continue;
        if (!FileOperations::renameWithoutReplacing(m_diskFilename, step))
            return false;
        m_steppedFrom = m_diskFilename;
        movedOnDisk(step);
        return true;
    }
    return false;
}

void TTaggedFile::stepBack()
{
    if (m_steppedFrom.isEmpty())
        return;
    const QString from = m_steppedFrom;
    m_steppedFrom.clear();
    QString error;
    if (FileOperations::renameWithoutReplacing(m_diskFilename, from, &error))
        movedOnDisk(from);
    else
        fail(QStringLiteral("rename: the file is left as \"%1\": it could not take its old name again (%2)")
                 .arg(m_diskFilename, error));
}

void TTaggedFile::SetFilename(const QString &value)
{
    if (value == m_filename)
        return;
    changeFilename(value);
    m_fileChanged = true;
}

QString TTaggedFile::FilenameOnly() const
{
    return m_filename.mid(nameStart(m_filename));
}

void TTaggedFile::SetFilenameOnly(const QString &value)
{
    if (value == FilenameOnly())
        return;
    changeFilename(FilePath() + value);
    m_fileChanged = true;
}

void TTaggedFile::changeFilename(const QString &value)
{
    if (!m_listedIn) {
        m_filename = value;
        return;
    }
    const QString oldName = FilenameOnly();
    m_filename = value;
    m_listedIn->fileRenamed(*this, oldName);
}

QString TTaggedFile::FilePath() const
{
    return m_filename.left(nameStart(m_filename));
}

QString TTaggedFile::FilePathRelative() const
{
    // BasePath is a prefix of the path, counted in characters.
    const QString path = FilePath();
    const QString base = m_owner ? m_owner->BasePath() : QString();
    return path.startsWith(base) ? path.mid(base.size()) : path;
}

bool TTaggedFile::HasMP3Extension() const
{
    return m_extension.toLower() == u".mp3";
}

bool TTaggedFile::HasVorbisExtension() const
{
    const QString extension = m_extension.toLower();
    return extension == u".ogg" || extension == u".flac";
}

QString TTaggedFile::CleanFilepath(const QString &path) const
{
    return FilenameCleaning::CleanFilepath(path, m_removeInvalidFilenameChars);
}

QString TTaggedFile::CleanFilename(const QString &name) const
{
    return FilenameCleaning::CleanFilename(name, m_removeInvalidFilenameChars);
}

bool TTaggedFile::TagOrFileChanged() const
{
    return m_fileChanged || m_tagID3v1->Changed() || m_tagID3v2->Changed() || m_tagVorbis->Changed()
        || m_tagWave->Changed();
}

QString TTaggedFile::TagsAvailable() const
{
    QString text;
    if (m_tagID3v1->TagExists())
        text = m_tagID3v1->ID3v11() ? QStringLiteral("1.1") : QStringLiteral("1.0");
    if (m_tagID3v2->TagExists()) {
        if (!text.isEmpty())
            text += u'/';
        switch (m_tagID3v2->ID3v2Version()) {
        case id3v22:
            text += QStringLiteral("2.2");
            break; // read, and written as the preferred version
        case id3v23:
            text += QStringLiteral("2.3");
            break;
        case id3v24:
            text += QStringLiteral("2.4");
            break;
        default:
            text += QStringLiteral("2.?");
            break;
        }
    }
    if (m_tagWave->TagExists())
        text = QStringLiteral("Wave");
    if (m_tagVorbis->TagExists()) {
        if (!text.isEmpty())
            text += u'/';
        text += QStringLiteral("Vorbis");
    }
    return text;
}

quint16 TTaggedFile::TagCount() const
{
    return quint16(int(m_tagVorbis->TagExists()) + int(m_tagID3v1->TagExists()) + int(m_tagID3v2->TagExists()));
}

const TTagBase &TTaggedFile::PreferredTag() const
{
    if (m_tagVorbis->TagExists())
        return *m_tagVorbis;
    if (m_tagID3v2->TagExists())
        return *m_tagID3v2;
    if (m_tagWave->TagExists())
        return *m_tagWave;
    return *m_tagID3v1;
}

QString TTaggedFile::PreferredAlbum() const
{
    return PreferredTag().GetAlbum();
}
QString TTaggedFile::PreferredArtist() const
{
    return PreferredTag().GetArtist();
}
QString TTaggedFile::PreferredGenreString() const
{
    return PreferredTag().GetGenreString();
}
QString TTaggedFile::PreferredTitle() const
{
    return PreferredTag().GetTitle();
}
QString TTaggedFile::PreferredTrackString() const
{
    return PreferredTag().GetTrackString();
}
quint32 TTaggedFile::PreferredTrackNo() const
{
    return PreferredTag().GetTrackNo();
}
quint32 TTaggedFile::PreferredYear() const
{
    return PreferredTag().GetYear();
}

void TTaggedFile::ParseForUnknownData()
{
    if (!m_owner)
        return;
    const QString artist = m_tagID3v2->GetArtist();
    // Data without an artist cannot be filed under one.
    if (artist.isEmpty())
        return;
    TArtistLinkDatabase &links = m_owner->AutoAddArtistURLList();
    for (const QString &line : m_tagID3v2->URLTags()) {
        const QString frame = NameValueList::nameOf(line);
        const QString url = NameValueList::valueOf(line);
        const QString fileLine = artist + QStringLiteral("=:") + frame + u':' + url;
        if (links.FindFileLine(fileLine) || !OnUnknownArtistURLDetected)
            continue;
        bool store = false;
        OnUnknownArtistURLDetected(frame, url, artist, store);
        if (store) {
            links.AddLink(artist, frame, url);
            m_owner->SaveArtistURLList();
        }
    }
    const QString genre = m_tagID3v2->GetGenreString();
    TArtistGenreDatabase &genres = m_owner->AutoCorrectArtistGenreList();
    if (m_tagID3v2->TagExists() && !genre.isEmpty() && !genres.FindArtist(artist) && OnUnknownArtistGenreDetected) {
        bool store = false;
        OnUnknownArtistGenreDetected(QStringLiteral("TCON"), genre, artist, store);
        if (store) {
            genres.AddArtist(artist, genre);
            m_owner->SaveArtistGenreList();
        }
    }
}

// --- Automatic corrections -------------------------------------------------------------------

void TTaggedFile::AutoCorrect()
{
    if (!m_owner)
        return;
    // The rules of one file share its folder listings, or those of the caller's run.
    const auto run = m_owner->BeginCorrectionRun();
    runCorrections(true);
    runCorrections(false);
}

void TTaggedFile::AutoCorrectWhileListing()
{
    runCorrections(true);
}

void TTaggedFile::AutoCorrectOnceListed()
{
    runCorrections(false);
}

void TTaggedFile::runCorrections(bool firstPart)
{
    using Corrections::TCorrectionStage;
    // A file that could not be read has empty tags here: corrections would invent them.
    if (!m_owner || !m_readError.isEmpty())
        return;
    const auto run = m_owner->BeginCorrectionRun();
    bool inFirstPart = true;
    for (const Corrections::TCorrectionSwitch &entry : Corrections::CorrectionSwitches()) {
        inFirstPart = inFirstPart && entry.stage != TCorrectionStage::PerFileAmongListed;
        const bool perFile
            = entry.stage == TCorrectionStage::PerFile || entry.stage == TCorrectionStage::PerFileAmongListed;
        if (perFile && inFirstPart == firstPart && (*m_owner).*entry.setting)
            (this->*entry.step)();
    }
}

void TTaggedFile::AutoAddTrackLength()
{
    // Only a frame count (Xing, Info or VBRI header) gives a length worth storing; a guess from the
    // file size is not: a stream without such a header may still vary its bitrate.
    const TMpegStreamInfo &info = m_tagID3v2->StreamInfo();
    if (!m_tagID3v2->TagExists() || info.sampleRate == 0 || !info.frameCount()
        || !NameValueList::value(m_tagID3v2->StringTags(), u"TLEN").isEmpty())
        return;
    m_tagID3v2->UpdateStringTag(QStringLiteral("TLEN"), QString::number(info.exactDurationMs()));
}

void TTaggedFile::AutoChangeTagToPreferredVersion()
{
    // Only a tag the file has can change its version; none is created for that.
    if (m_tagID3v2->TagExists())
        m_tagID3v2->AutoChangeTagToPreferredVersion(id3v23);
}

// ID3 tags may be added to MP3 files only: an ID3v2 tag in front of a WAV, FLAC or Ogg file can
// make it unplayable, and an ID3v1 record at its end is junk to the players of those formats.
bool TTaggedFile::mayAddID3Tags() const
{
    return HasMP3Extension() && m_tagVorbis->FileFormat() == vffUnknown && !m_tagWave->TagExists();
}

bool TTaggedFile::mayCorrect(const TTagBase &tag) const
{
    return tag.TagExists() || mayAddID3Tags();
}

template <typename Rule>
void TTaggedFile::correctTextTags(Rule rule)
{
    if (mayCorrect(*m_tagID3v1))
        rule(*m_tagID3v1);
    if (mayCorrect(*m_tagID3v2))
        rule(*m_tagID3v2);
    // Vorbis comments are corrected where the file has them; none are made for it.
    if (m_tagVorbis->TagExists())
        rule(*m_tagVorbis);
}

void TTaggedFile::AutoCorrectFirstCharUp()
{
    correctTextTags([](auto &tag) { tag.AutoCorrectFirstCharUp(); });
}

void TTaggedFile::AutoAddBandURLs()
{
    if (m_owner && mayAddID3Tags())
        m_tagID3v2->AutoAddBandURLs(m_owner->AutoAddArtistURLList());
}

void TTaggedFile::AutoAddAlbumArt()
{
    if (m_owner && mayAddID3Tags())
        m_tagID3v2->AutoAddAlbumArt(m_owner->AutoAddCoverArtBrackets, m_owner->RunFolderListings());
}

void TTaggedFile::AutoAddBandLogo()
{
    if (m_owner && mayAddID3Tags())
        m_tagID3v2->AutoAddBandLogo(
            m_owner->AutoAddArtistLogoPath, m_removeInvalidFilenameChars, m_owner->RunFolderListings());
}

void TTaggedFile::AutoAddMissingTag()
{
    if (m_owner && mayAddID3Tags())
        Corrections::AutoAddMissingTag(*m_tagID3v1, *m_tagID3v2, m_owner->AutoNewID3v2Tag);
}

void TTaggedFile::AutoRemoveUnwantedText()
{
    if (m_owner)
        correctTextTags([this](auto &tag) { tag.AutoRemoveUnwantedText(m_owner->AutoRemoveStringList); });
}

void TTaggedFile::AutoCorrectArtistGenres()
{
    if (m_owner)
        correctTextTags([this](auto &tag) { tag.AutoCorrectArtistGenres(m_owner->AutoCorrectArtistGenreList()); });
}

void TTaggedFile::AutoCorrectDatesFromAlbum()
{
    correctTextTags([](auto &tag) { tag.AutoCorrectDatesFromAlbum(); });
}

void TTaggedFile::AutoCorrectFilenameByTag()
{
    if (!m_owner)
        return;
    const TTagBase *tag = m_tagID3v2->TagExists() ? static_cast<const TTagBase *>(m_tagID3v2.get())
        : m_tagID3v1->TagExists()                 ? m_tagID3v1.get()
                                                  : nullptr;
    if (!tag)
        return;
    // The file keeps its own extension; a name that cleans down to nothing is no name.
    const QString stem = CleanFilename(tag->SolvePattern(m_owner->AutoFilename));
    bool usable = false;
    for (const QChar c : stem)
        usable = usable || (!c.isSpace() && c != u'.');
    if (!usable)
        return;
    const QString name = stem + m_extension;
    if (name != FilenameOnly() && !m_owner->FindFilenameOnly(name))
        SetFilenameOnly(name);
}

void TTaggedFile::AutoCorrectURLs()
{
    if (mayCorrect(*m_tagID3v2))
        m_tagID3v2->AutoCorrectURLs();
}

void TTaggedFile::AutoCorrectEncoderField()
{
    if (m_owner && mayCorrect(*m_tagID3v2))
        m_tagID3v2->AutoCorrectEncoderField(m_owner->AutoCorrectEncoderFieldSoftware);
}

void TTaggedFile::AutoAddTaggingTime()
{
    if (m_tagID3v2->TagExists() && m_tagID3v2->Changed())
        m_tagID3v2->AutoAddTaggingTime(QDateTime::currentDateTime());
}

void TTaggedFile::AutoAddPublisher()
{
    if (m_owner && m_tagID3v2->TagExists())
        m_tagID3v2->AutoAddPublisher(m_owner->AutoAddPublishersByArtist);
}

void TTaggedFile::AutoCorrectOriginalFilename()
{
    if (mayCorrect(*m_tagID3v2))
        m_tagID3v2->AutoCorrectOriginalFilename(FilenameOnly());
}

TTaggedFile &MultiSelectionTaggedFile()
{
    static TTaggedFile file;
    return file;
}
