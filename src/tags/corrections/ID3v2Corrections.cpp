// The automatic corrections of ID3v2 tags: they see every frame, not only the common values.
#include "CorrectionRules.h"
#include "ImageFiles.h"
#include "platform/Exceptions.h"
#include "platform/NameValueList.h"
#include "tags/artists/ArtistDatabases.h"
#include "tags/artists/DatabaseText.h"
#include "tags/id3v2/ID3v2Tables.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/patterns/FilenameCleaning.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

using namespace Corrections;

namespace {

// In the ID3v2 picture-type list, 3 is the front cover and 19 the band logotype.
constexpr quint8 FrontCoverType = 3;
constexpr quint8 ArtistLogoType = 19;
const QString JpegMimeType = QStringLiteral("image/jpeg");

// A URL frame identifier: "W" and three capitals or digits, but not the user frame "WXXX". Any
// other link type names a user URL frame, so no invalid frame identifier reaches a file.
bool isURLFrameIdentifier(const QString &linkType)
{
    // Anchored at both ends, so "WOARX" or lower-case "woar" fall through to a user URL frame.
    static const QRegularExpression identifier(QStringLiteral("^W[A-Z0-9]{3}$"));
    return linkType != QStringLiteral("WXXX") && identifier.match(linkType).hasMatch();
}

// The folder part of a path and the path without its extension ("/" separated).
QString folderOf(const QString &path)
{
    // "/m/a/x.mp3" gives "/m/a". The callers first check that the path contains a "/".
    return path.left(path.lastIndexOf(u'/'));
}

QString withoutExtension(const QString &path)
{
    // The dot must come after the last slash: "/m/a.b/x" is returned whole, while "/m/a/x.mp3"
    // gives "/m/a/x".
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > path.lastIndexOf(u'/') ? path.left(dot) : path;
}

QString cutAt(const QString &text, const QString &marker)
{
    // Cuts at the first occurrence of the marker. Text without the marker is returned unchanged.
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? text : text.left(at);
}

QString findImage(const QString &path, TFolderListings *listings)
{
    // Goes through the given folder listings, or through the free FindFileIgnoringCase when there
    // are none. An empty result means no file was found.
    return listings ? listings->FindFileIgnoringCase(path) : FindFileIgnoringCase(path);
}

} // namespace

void TTagID3v2::AutoCorrectFirstCharUp()
{
    // A language code and a file name are not words of a sentence.
    static const QStringList untouched = {QStringLiteral("TLAN"), QStringLiteral("TOFN")};
    // Works on a copy, so the updates inside the loop do not change the list being walked.
    const QStringList lines = StringTags();
    for (const QString &line : lines) {
        const QString frame = NameValueList::nameOf(line);
        const QString value = NameValueList::valueOf(line);
        if (value.isEmpty() || untouched.contains(frame, Qt::CaseInsensitive))
            continue;
        const auto corrected = FirstCharCorrected(value);
        if (!corrected)
            continue;
        // The genre goes through its setter, which keeps the genre index in step.
        if (frame.compare(QStringLiteral("TCON"), Qt::CaseInsensitive) == 0)
            SetGenreString(*corrected);
        else
            UpdateStringTag(frame, *corrected);
    }
}

void TTagID3v2::AutoCorrectDatesFromAlbum()
{
    // The base rule runs first, so GetYear below already holds any year it set from the album or
    // the path.
    TTagBase::AutoCorrectDatesFromAlbum();

    // A date in the album comes before one in the file name.
    auto date = FindIsoDate(GetAlbum());
    if (!date)
        date = FindIsoDate(GetFilename());
    if (!date || !date->isValid())
        return;

    // Day then month, two digits each: the seventh of May gives "0705". The frame is written only
    // while its value is empty.
    if (NameValueList::value(StringTags(), u"TDAT").isEmpty())
        UpdateStringTag(QStringLiteral("TDAT"), date->toString(QStringLiteral("ddMM")));
    // Unlike TDAT, an existing but empty TRDA line also blocks the update.
    if (NameValueList::indexOfName(StringTags(), u"TRDA") < 0) {
        // The year has a frame of its own, so it is taken out of the long date.
        QString text = QLocale::system().toString(*date, QLocale::LongFormat);
        const QString year = QString::number(GetYear());
        // With year 0 nothing is removed, because the "0" could otherwise match a digit of the
        // day. Only the first occurrence of the year is taken out.
        const qsizetype at = GetYear() == 0 ? -1 : text.indexOf(year);
        if (at >= 0)
            text.remove(at, year.size());
        UpdateStringTag(QStringLiteral("TRDA"), TrimControls(text));
    }
}

void TTagID3v2::AutoRemoveUnwantedText(const QStringList &unwantedText)
{
    // One generic helper for the line lists and the user-frame lists. Before each entry is
    // removed, its name and old value go to the change history and the tag is marked changed.
    auto remove = [&](auto &list, const QString &text, auto nameOf, auto valueOf) {
        RemoveEntriesWithValue(list, text, valueOf, [&](const auto &entry) {
            AddChangeHistory(nameOf(entry), valueOf(entry), QString());
            SetChanged(true);
        });
    };
    auto lineName = [](const QString &line) { return NameValueList::nameOf(line); };
    auto lineValue = [](const QString &line) { return NameValueList::valueOf(line); };
    auto frameName = [](const ID3v2UserFrame &frame) { return frame.description; };
    auto frameValue = [](const ID3v2UserFrame &frame) { return frame.value; };
    for (const QString &text : unwantedText) {
        // Each unwanted text is matched exactly, letter case included, against all four frame
        // lists.
        remove(StringTags(), text, lineName, lineValue);
        remove(UserStringTags(), text, frameName, frameValue);
        remove(URLTags(), text, lineName, lineValue);
        remove(UserURLTags(), text, frameName, frameValue);
    }
}

void TTagID3v2::AutoCorrectArtistGenres(const TArtistGenreDatabase &database)
{
    const TArtistGenre *entry = ArtistGenreEntry(database, GetArtist());
    if (!entry)
        return;
    // Goes through SetGenreString so that the genre index stays in step, and only when
    // WithArtistGenres appended something.
    if (const auto genres = WithArtistGenres(GetGenreString(), *entry))
        SetGenreString(*genres);
}

void TTagID3v2::AutoAddBandURLs(const TArtistLinkDatabase &database)
{
    const QString artist = GetArtist();
    if (artist.isEmpty())
        return;
    // Each database entry for the artist is tried in database order. Because known collects every
    // address of the same artist and link type, the presence test is per link type, not per
    // address.
    for (const auto &link : database) {
        if (!DatabaseText::sameText(link->Artist, artist))
            continue;
        // Every address the database has for this artist and link type: a frame holding any of
        // them is left alone, so a second run changes nothing.
        QStringList known;
        for (const auto &other : database) {
            if (other->LinkType == link->LinkType && DatabaseText::sameText(other->Artist, artist))
                known.append(other->Address);
        }
        // Standard URL frames are found by identifier in URLTags. Any other link type is the
        // description of a user URL frame.
        const bool urlFrame = isURLFrameIdentifier(link->LinkType);
        bool present = false;
        auto check = [&](const QString &name, const QString &value) {
            // Both the frame name and the address match without regard to letter case.
            if (name.compare(link->LinkType, Qt::CaseInsensitive) == 0 && known.contains(value, Qt::CaseInsensitive))
                present = true;
        };
        if (urlFrame) {
            for (const QString &line : URLTags())
                check(NameValueList::nameOf(line), NameValueList::valueOf(line));
        } else {
            for (const ID3v2UserFrame &frame : UserURLTags())
                check(frame.description, frame.value);
        }
        if (present)
            continue;
        if (urlFrame)
            UpdateURLTag(link->LinkType, link->Address);
        else
            UpdateUserURLTag(link->LinkType, link->Address);
    }
}

void TTagID3v2::AutoAddAlbumArt(const QStringList &brackets, TFolderListings *listings)
{
    // One comma-separated word list per picture type, indexed by type.
    if (brackets.size() != ID3v2PictureTypeCount)
        throw Exception(
            QStringLiteral("TTagID3v2.AutoAddCoverArt: List of possible extensions has to have 21 entries!"));
    const QString fileName = GetFilename();
    // A bare file name has no folder to look in, so nothing is added.
    if (!fileName.contains(u'/'))
        return;
    const QString folder = folderOf(fileName) + u'/';
    // The album folder, taken for all discs of a multi-disc album.
    const QString albumFolder = cutAt(folderOf(fileName), QStringLiteral(" (CD "));
    // The file name, taken for both sides of a record.
    const QString baseName = cutAt(cutAt(withoutExtension(fileName), QStringLiteral(" (A)")), QStringLiteral(" (B)"));
    const QString folderImage = folder + QStringLiteral("folder.jpg");

    for (quint8 type = 0; type < ID3v2PictureTypeCount; ++type) {
        if (brackets.at(type).isEmpty())
            continue;
        for (QString word : brackets.at(type).split(u',')) {
            word = word.trimmed();
            if (word.isEmpty())
                continue;
            // Per word, the order is the album image, then for the front cover the plain album
            // image and folder.jpg, then the file-name image, then for the front cover the plain
            // file-name image and folder.jpg again.
            QStringList candidates = {albumFolder + QStringLiteral(" (") + word + QStringLiteral(").jpg")};
            if (type == FrontCoverType)
                candidates << albumFolder + QStringLiteral(".jpg") << folderImage;
            candidates << baseName + QStringLiteral(" (") + word + QStringLiteral(").jpg");
            if (type == FrontCoverType)
                candidates << baseName + QStringLiteral(".jpg") << folderImage;
            for (const QString &candidate : std::as_const(candidates)) {
                const QString found = findImage(candidate, listings);
                if (found.isEmpty())
                    continue;
                // The first candidate found ends the search for this word. A picture is added only
                // if the tag has none of this type yet, so later words and reruns add nothing.
                if (!Pictures().FindPictureType(type))
                    AddPictureFromFile(type, JpegMimeType, ID3v2ImageType(type), found);
                break;
            }
        }
    }
}

void TTagID3v2::AutoAddBandLogo(const QString &logoFolder, bool removeInvalidChars, TFolderListings *listings)
{
    const QString artist = GetArtist();
    const QString fileName = GetFilename();
    if (artist.isEmpty() || !fileName.contains(u'/'))
        return;
    // The artist becomes part of a path: cleaned, it can name no other folder ("../").
    const QString artistFile = FilenameCleaning::CleanFilename(artist, removeInvalidChars) + QStringLiteral(".jpg");
    QString logos = logoFolder;
    if (!logos.isEmpty() && !logos.endsWith(u'/'))
        logos += u'/';
    // The parent of the file's folder: "/m/Artist/Album/x.mp3" gives "/m/Artist/". The candidates
    // are tried as the logo folder, then Artist.jpg, then the cleaned artist name.
    const QString parent = folderOf(folderOf(fileName)) + u'/';

    QStringList candidates;
    if (!logos.isEmpty())
        candidates << logos + artistFile;
    candidates << parent + QStringLiteral("Artist.jpg") << parent + artistFile;
    for (const QString &candidate : std::as_const(candidates)) {
        const QString found = findImage(candidate, listings);
        if (found.isEmpty())
            continue;
        const QString description = artist + QStringLiteral(" logo");
        // The description check keeps a rerun from adding a second logo. Once any candidate is
        // found, the search stops.
        if (!Pictures().FindDescription(description))
            AddPictureFromFile(ArtistLogoType, JpegMimeType, description, found);
        return;
    }
}

void TTagID3v2::AutoAddPublisher(const QStringList &publishersByArtist)
{
    // A file without a tag gets no publisher. Lines without "=" are skipped.
    if (!TagExists())
        return;
    const QString artist = GetArtist();
    // The last matching line wins; only it is applied, so nothing flips back and forth.
    QString publisher;
    bool found = false;
    for (const QString &line : publishersByArtist) {
        if (!line.contains(u'=') || !DatabaseText::sameText(NameValueList::nameOf(line), artist))
            continue;
        publisher = NameValueList::valueOf(line);
        found = true;
    }
    if (found)
        UpdateStringTag(QStringLiteral("TPUB"), publisher);
}

void TTagID3v2::AutoAddTaggingTime(const QDateTime &time)
{
    // Written in yyyy-MM-ddTHH:mm:ss form with a 24-hour clock and no time zone.
    UpdateStringTag(QStringLiteral("TDTG"), time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
}

void TTagID3v2::AutoCorrectURLs()
{
    // The corrected URL, or nothing when the rule leaves it alone.
    auto corrected = [](const QString &url) -> std::optional<QString> {
        if (!url.startsWith(QStringLiteral("www.")))
            return std::nullopt;
        return QStringLiteral("http://") + url + (url.contains(u'/') ? QString() : QStringLiteral("/"));
    };
    // Records the change history, writes through the reference, and marks the tag changed and
    // present.
    auto correct = [this](const QString &frame, QString &url, const QString &fixed) {
        AddChangeHistory(frame, url, fixed);
        url = fixed;
        SetChanged(true);
        SetTagExists(true);
    };
    for (QString &line : URLTags()) {
        QString url = NameValueList::valueOf(line);
        if (const auto fixed = corrected(url)) {
            const QString frame = NameValueList::nameOf(line);
            correct(frame, url, *fixed);
            // url is a copy of the value, so the "name=value" line has to be rebuilt.
            line = frame + u'=' + url;
        }
    }
    // User frames are edited in place through the reference.
    for (ID3v2UserFrame &frame : UserURLTags())
        if (const auto fixed = corrected(frame.value))
            correct(frame.description, frame.value, *fixed);
}

void TTagID3v2::AutoCorrectEncoderField(const QStringList &encoderPrograms)
{
    const QString encodedBy = NameValueList::value(StringTags(), u"TENC");
    // A case-sensitive substring test. Empty entries are skipped because an empty string is
    // contained in every text.
    const bool isProgram = std::any_of(encoderPrograms.begin(), encoderPrograms.end(),
        [&](const QString &program) { return !program.isEmpty() && encodedBy.contains(program); });
    // Encoder settings already in "TSSE" are worth more than a program name: they stay.
    if (!isProgram || !NameValueList::value(StringTags(), u"TSSE").isEmpty())
        return;
    // The program name moves from TENC to TSSE, and TENC is cleared.
    UpdateStringTag(QStringLiteral("TSSE"), encodedBy);
    UpdateStringTag(QStringLiteral("TENC"), QString());
}

void TTagID3v2::AutoCorrectOriginalFilename(const QString &fileName)
{
    // A tag with no file name gets an empty TOFN instead of the given name.
    UpdateStringTag(QStringLiteral("TOFN"), GetFilename().isEmpty() ? QString() : fileName);
}
