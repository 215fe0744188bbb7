/*
 * Implements the "set" verb, which writes NAME=VALUE assignments into the tags of the files given,
 * without loading a folder. runSet sorts the arguments into options, files and assignments. It
 * then sends them by --tag to the ID3v1 path, the ID3v2 path or the named-field path used for
 * Vorbis and WAV. Each path first checks every assignment and turns it into an edit, and the first
 * bad one ends the run before any file is opened. Each file is then checked for writability,
 * loaded, edited and saved. Failures gather in a FailureList, whose finish gives the exit status.
 */
#include "CliSupport.h"
#include "Commands.h"

#include "session/TagEditing.h"
#include "tags/Genres.h"
#include "tags/NumberText.h"
#include "tags/TaggedFile.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/vorbis/VorbisCommentBody.h"
#include "tags/wav/TagWave.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <vector>

namespace Cli {
namespace {

using Id3v1Edit = std::function<void(TTagID3v1 &)>;

// The name is the text before the first '=' and the value everything after it, so a value may
// contain '='.
struct Assignment
{
    QString name;
    QString value;
};

// NAME=VALUE, where NAME is a field name or a frame identifier with an optional description.
bool looksLikeAssignment(const QString &argument)
{
    // The name starts with a letter and has letters and digits after it, with an optional
    // ":description" that holds no '='. "TXXX:Mood=calm" matches and "my song=1" does not. An
    // existing file whose name matches is still taken as a file.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9]*(:[^=]*)?="));
    return pattern.match(argument).hasMatch() && !QFileInfo::exists(argument);
}

// Vorbis field names and WAV identifiers may hold any printable ASCII, so for them every NAME=VALUE
// that is not a file counts: a bad name then gets an error instead of being taken for a missing file.
bool looksLikeNamedFieldAssignment(const QString &argument)
{
    // The '=' must not be the first character, so "=x" is taken as a file.
    return argument.indexOf(u'=') > 0 && !QFileInfo::exists(argument);
}

std::optional<quint32> parseNumber(const QString &text, quint32 maximum)
{
    // A text that is not a number, is negative or is above the maximum gives nothing. With maximum
    // 255, "300" and "-1" both fail and " 12 " gives 12.
    const auto number = ParseDecimal(text.trimmed());
    if (!number || *number < 0 || quint32(*number) > maximum)
        return std::nullopt;
    return quint32(*number);
}

// The order is an index from 0 to 255 first, then TryGenreNameToIndex, then a case-insensitive
// match against the ID3v1 name table. So "17" is always read as index 17 and never as a name.
std::optional<quint8> parseGenre(const QString &text)
{
    if (const auto index = parseNumber(text, 255))
        return quint8(*index);
    quint8 index = 0;
    if (TryGenreNameToIndex(text, index))
        return index;
    for (int i = 0; i < ID3v1GenreCount; ++i)
        if (text.compare(QLatin1StringView(ID3v1GenreNames[size_t(i)]), Qt::CaseInsensitive) == 0)
            return quint8(i);
    return std::nullopt;
}

// Turns the assignments into edits of an ID3v1 tag, or explains the first one that is wrong.
std::optional<QString> id3v1Edits(const QList<Assignment> &assignments, std::vector<Id3v1Edit> &edits)
{
    for (const Assignment &assignment : assignments) {
        // Field names are matched in lower case, so "Title=" and "TITLE=" do the same thing.
        const QString field = assignment.name.toLower();
        const QString value = assignment.value;
        if (field == u"title") {
            edits.push_back([value](TTagID3v1 &tag) { tag.SetTitle(value); });
        } else if (field == u"artist") {
            edits.push_back([value](TTagID3v1 &tag) { tag.SetArtist(value); });
        } else if (field == u"album") {
            edits.push_back([value](TTagID3v1 &tag) { tag.SetAlbum(value); });
        } else if (field == u"comment") {
            edits.push_back([value](TTagID3v1 &tag) { tag.SetComment(value); });
        } else if (field == u"year") {
            // An empty value sets the year to 0 instead of failing.
            const auto year = value.isEmpty() ? std::optional<quint32>(0) : parseNumber(value, 9999);
            if (!year)
                return QStringLiteral("year \"%1\" is not a number from 0 to 9999").arg(value);
            // The parsed number is captured, so parsing happens once and not again for every file.
            edits.push_back([year = *year](TTagID3v1 &tag) { tag.SetYear(year); });
        } else if (field == u"track") {
            const auto track = value.isEmpty() ? std::optional<quint32>(0) : parseNumber(value, 255);
            if (!track)
                return QStringLiteral("track \"%1\" is not a number from 0 to 255").arg(value);
            edits.push_back([track = *track](TTagID3v1 &tag) { tag.SetTrackNo(track); });
        } else if (field == u"genre") {
            const auto genre = parseGenre(value);
            if (!genre)
                return QStringLiteral("genre \"%1\" is neither a genre index (0-255) nor a genre name").arg(value);
            edits.push_back([genre = *genre](TTagID3v1 &tag) { tag.SetGenre(genre); });
        } else {
            return QStringLiteral("unknown field \"%1\" for an ID3v1 tag (fields: title, artist, album, "
                                  "comment, year, track, genre)")
                .arg(assignment.name);
        }
    }
    return std::nullopt;
}

void saveId3v1(const QString &path, const std::vector<Id3v1Edit> &edits, FailureList &failures)
{
    // Writability is checked before loading, so an unwritable file is reported and never opened
    // for editing.
    if (const auto reason = whyNotWritable(path)) {
        failures.add(path, *reason);
        return;
    }
    TTagID3v1 tag;
    tag.LoadFromFile(path);
    for (const Id3v1Edit &edit : edits)
        edit(tag);
    // An unchanged file that already has a tag is skipped. A file without a tag gets one even when
    // the edits changed nothing.
    if (!tag.Changed() && tag.TagExists())
        return;
    tag.SetTagExists(true);
    if (!tag.SaveToFile(path))
        failures.add(path, tag.LastError());
}

using Id3v2Edit = std::function<void(TTagID3v2 &)>;

// Common fields, frame identifiers (TPUB=..., WOAR=...) and TXXX:description= / WXXX:description=.
std::optional<QString> id3v2Edits(const QList<Assignment> &assignments, std::vector<Id3v2Edit> &edits)
{
    // Four characters: an upper-case letter followed by three upper-case letters or digits, such
    // as TPUB.
    static const QRegularExpression frameId(QStringLiteral("^[A-Z][A-Z0-9]{3}$"));
    for (const Assignment &assignment : assignments) {
        const QString name = assignment.name;
        const QString field = name.toLower();
        const QString value = assignment.value;
        if (field == u"title") {
            edits.push_back([value](TTagID3v2 &tag) { tag.SetTitle(value); });
        } else if (field == u"artist") {
            edits.push_back([value](TTagID3v2 &tag) { tag.SetArtist(value); });
        } else if (field == u"album") {
            edits.push_back([value](TTagID3v2 &tag) { tag.SetAlbum(value); });
        } else if (field == u"comment") {
            edits.push_back([value](TTagID3v2 &tag) { TagEditing::SetID3v2Comment(tag, value); });
        } else if (field == u"year") {
            // The version's own year frame: "TDRC" in ID3v2.4, "TYER" before.
            if (value.isEmpty()) {
                // Clearing the year removes both year frames, whatever version the tag has.
                edits.push_back([](TTagID3v2 &tag) {
                    tag.UpdateStringTag(QStringLiteral("TYER"), QString());
                    tag.UpdateStringTag(QStringLiteral("TDRC"), QString());
                });
            } else if (const auto year = parseNumber(value, 9999)) {
                edits.push_back([year = *year](TTagID3v2 &tag) { tag.SetYear(year); });
            } else {
                return QStringLiteral("year \"%1\" is not a number from 0 to 9999").arg(value);
            }
        } else if (field == u"track") {
            // The track is stored as text without parsing, so "3/12" is written as given.
            edits.push_back([value](TTagID3v2 &tag) { tag.UpdateStringTag(QStringLiteral("TRCK"), value); });
        } else if (field == u"genre") {
            edits.push_back([value](TTagID3v2 &tag) { tag.SetGenreString(value); });
        } else if (name.startsWith(u"TXXX:") || name.startsWith(u"WXXX:")) {
            // The text after "TXXX:" or "WXXX:" is the description, and it may be empty, as in
            // "TXXX:=v".
            const QString descriptor = name.mid(5);
            if (name.startsWith(u"TXXX"))
                edits.push_back([descriptor, value](TTagID3v2 &tag) { tag.UpdateUserStringTag(descriptor, value); });
            else
                edits.push_back([descriptor, value](TTagID3v2 &tag) { tag.UpdateUserURLTag(descriptor, value); });
        } else if (frameId.match(name).hasMatch() && name.startsWith(u'T') && name != u"TXXX") {
            edits.push_back([name, value](TTagID3v2 &tag) { tag.UpdateStringTag(name, value); });
        } else if (frameId.match(name).hasMatch() && name.startsWith(u'W') && name != u"WXXX") {
            edits.push_back([name, value](TTagID3v2 &tag) { tag.UpdateURLTag(name, value); });
        } else {
            return QStringLiteral("unknown field \"%1\" for an ID3v2 tag (fields: title, artist, album, comment, "
                                  "year, track, genre, a text or URL frame such as TPUB or WOAR, TXXX:description, "
                                  "WXXX:description)")
                .arg(name);
        }
    }
    return std::nullopt;
}

// FILE[:TYPE[:DESCRIPTION]] of --picture.
std::optional<QString> pictureEdit(const QString &argument, std::vector<Id3v2Edit> &edits)
{
    // A part is cut at every ':', and everything after the second one goes back together as the
    // description. Example: "c.jpg:4:Back: side" gives file c.jpg, type 4 and description "Back:
    // side".
    const QStringList parts = argument.split(u':');
    const QString file = parts.value(0);
    if (!QFileInfo(file).isFile())
        return QStringLiteral("picture \"%1\" is not a readable file").arg(file);
    // Used when TYPE is missing or empty.
    quint8 type = 3;
    if (parts.size() > 1 && !parts[1].isEmpty()) {
        const auto number = parseNumber(parts[1], 20);
        if (!number)
            return QStringLiteral("picture type \"%1\" is not a number from 0 to 20").arg(parts[1]);
        type = quint8(*number);
    }
    const QString description = parts.size() > 2 ? parts.mid(2).join(u':') : QString();
    // The MIME type is worked out once from the path. The lambda captures the values, and the
    // picture file is read each time the edit is applied to a target.
    const QString mime = TagEditing::PictureMimeType(file);
    edits.push_back([=](TTagID3v2 &tag) {
        tag.AddPictureFromFile(type, mime, description, file);
        tag.SetTagExists(true);
    });
    return std::nullopt;
}

void saveId3v2(
    const QString &path, const std::vector<Id3v2Edit> &edits, TTagID3v2Version version, FailureList &failures)
{
    if (const auto reason = whyNotWritable(path)) {
        failures.add(path, *reason);
        return;
    }
    TTagID3v2 tag;
    tag.LoadFromFile(path);
    // Edits of a tag that was not read in full would write over what was not read.
    if (!tag.ReadRefusal().isEmpty()) {
        failures.add(path,
            QStringLiteral("the ID3v2 tag was not changed: %1, and Orlenta writes over no tag it cannot read in "
                           "full. The file was left as it is.")
                .arg(tag.ReadRefusal()));
        return;
    }
    for (const Id3v2Edit &edit : edits)
        edit(tag);
    // The version change comes after the edits, so the edited frames are converted along with the
    // rest.
    if (version != id3v2Unknown)
        tag.AutoChangeTagToPreferredVersion(version);
    // A file without a tag gets an ID3v2.4 tag unless a version was asked for.
    if (tag.ID3v2Version() == id3v2Unknown)
        tag.AutoChangeTagToPreferredVersion(id3v24);
    if (!tag.Changed() && tag.TagExists())
        return;
    tag.SetTagExists(true);
    if (!tag.SaveToFile(path))
        failures.add(path, tag.LastError());
    else if (tag.ReadVersion() == id3v22) // front ends tell the user that the version changed
        out() << path << QStringLiteral(": the ID3v2.2 tag was written as ") << tag.GetTagDescription() << Qt::endl;
}

int runSetId3v2(const QStringList &files, const QList<Assignment> &assignments, const QString &versionText,
    const QStringList &pictures)
{
    // A --version alone is enough: it converts the tag without changing any field.
    if (files.isEmpty() || (assignments.isEmpty() && pictures.isEmpty() && versionText.isEmpty())) {
        printError(QStringLiteral("set: usage: orlenta-cli set --tag id3v2 [--version 2.3|2.4] [--picture "
                                  "FILE[:TYPE[:DESCRIPTION]]] FILE... NAME=VALUE..."));
        return UsageError;
    }
    TTagID3v2Version version = id3v2Unknown;
    if (versionText == u"2.3")
        version = id3v23;
    else if (versionText == u"2.4")
        version = id3v24;
    else if (!versionText.isEmpty()) {
        printError(QStringLiteral("set: --version \"%1\" is not 2.3 or 2.4; no file was changed").arg(versionText));
        return UsageError;
    }
    std::vector<Id3v2Edit> edits;
    std::optional<QString> problem = id3v2Edits(assignments, edits);
    // Pictures are checked only while no problem has been found, so the first problem is the one
    // reported.
    for (const QString &picture : pictures)
        if (!problem)
            problem = pictureEdit(picture, edits);
    if (problem) {
        printError(QStringLiteral("set: ") + *problem + QStringLiteral("; no file was changed"));
        return UsageError;
    }
    FailureList failures;
    for (const QString &path : files)
        saveId3v2(path, edits, version, failures);
    return failures.finish(files.size());
}

// NAME=value of Vorbis comments and WAV INFO entries: each sets one field of the file's tag of
// that kind, an empty value removes it. The save is the file's own, as in the window.
enum class NamedFieldTag { vorbis, wave };

// Every name is checked before any file is opened, so one bad name leaves all the files unchanged.
std::optional<QString> namedFieldProblem(NamedFieldTag kind, const QList<Assignment> &assignments)
{
    for (const Assignment &assignment : assignments) {
        if (kind == NamedFieldTag::vorbis && !TVorbisCommentBody::isValidFieldName(assignment.name))
            return QStringLiteral("\"%1\" is not a valid Vorbis field name (printable ASCII other than \"=\" and "
                                  "\"~\")")
                .arg(assignment.name);
        if (kind == NamedFieldTag::wave && !TTagWave::IsValidIdentifier(assignment.name))
            return QStringLiteral("\"%1\" is not a WAV INFO identifier (up to four printable ASCII characters, "
                                  "such as INAM or IART)")
                .arg(assignment.name);
    }
    return std::nullopt;
}

void saveNamedFields(
    const QString &path, NamedFieldTag kind, const QList<Assignment> &assignments, FailureList &failures)
{
    if (const auto reason = whyNotWritable(path)) {
        failures.add(path, *reason);
        return;
    }
    TTaggedFile file;
    // ReadTags reads the file's tags before the edits. Vorbis names are upper-cased and WAV
    // identifiers are used as given.
    file.ReadTags(path);
    for (const Assignment &assignment : assignments) {
        if (kind == NamedFieldTag::vorbis)
            file.TagVorbis().UpdateStringTag(assignment.name.toUpper(), assignment.value);
        else
            file.TagWave().SetEntry(assignment.name, assignment.value);
    }
    // SaveChanges leaves its errors on the file, and they are collected from there.
    file.SaveChanges();
    for (const QString &error : file.Errors())
        failures.add(path, error);
}

int runSetNamedFields(NamedFieldTag kind, const QStringList &files, const QList<Assignment> &assignments)
{
    const QString kindName = kind == NamedFieldTag::vorbis ? QStringLiteral("vorbis") : QStringLiteral("wave");
    if (files.isEmpty() || assignments.isEmpty()) {
        printError(QStringLiteral("set: usage: orlenta-cli set --tag %1 FILE... NAME=VALUE...").arg(kindName));
        return UsageError;
    }
    if (const auto problem = namedFieldProblem(kind, assignments)) {
        printError(QStringLiteral("set: ") + *problem + QStringLiteral("; no file was changed"));
        return UsageError;
    }
    FailureList failures;
    for (const QString &path : files)
        saveNamedFields(path, kind, assignments, failures);
    return failures.finish(files.size());
}

} // namespace

int runSet(TSession &, const QStringList &arguments)
{
    QString tagKind;
    QString versionText;
    QStringList pictures;
    QStringList positional;
    // Options may appear anywhere. Only arguments starting with "--" count as options, so "-x"
    // becomes a positional argument.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--tag") {
            if (++i == arguments.size()) {
                printError(QStringLiteral("set: --tag needs a tag kind (id3v1, id3v2, vorbis, wave)"));
                return UsageError;
            }
            tagKind = arguments.at(i).toLower();
        } else if (argument == u"--version" || argument == u"--picture") {
            if (++i == arguments.size()) {
                printError(QStringLiteral("set: %1 needs a value").arg(argument));
                return UsageError;
            }
            if (argument == u"--version")
                versionText = arguments.at(i);
            else
                pictures.append(arguments.at(i));
        } else if (argument.startsWith(u"--")) {
            printError(QStringLiteral("set: unknown option \"%1\"").arg(argument));
            return UsageError;
        } else {
            positional.append(argument);
        }
    }
    // Which arguments are assignments depends on the tag kind, which may come last.
    const bool vorbis = tagKind == u"vorbis";
    const bool namedFields = vorbis || tagKind == u"wave";
    QStringList files;
    QList<Assignment> assignments;
    for (const QString &argument : positional) {
        // With vorbis or wave any NAME=VALUE counts. For "--tag vorbis a.ogg ARTIST=X", a.ogg is a
        // file and ARTIST=X is an assignment.
        if (namedFields ? looksLikeNamedFieldAssignment(argument) : looksLikeAssignment(argument)) {
            const qsizetype split = argument.indexOf(u'=');
            assignments.append({argument.left(split), argument.mid(split + 1)});
        } else {
            files.append(argument);
        }
    }
    if (tagKind == u"id3v2")
        return runSetId3v2(files, assignments, versionText, pictures);
    // Named-field tags have no version or pictures, so these options fail there instead of being
    // ignored.
    if (namedFields && !(versionText.isEmpty() && pictures.isEmpty())) {
        printError(QStringLiteral("set: --version and --picture are for --tag id3v2 only; no file was changed"));
        return UsageError;
    }
    if (namedFields)
        return runSetNamedFields(vorbis ? NamedFieldTag::vorbis : NamedFieldTag::wave, files, assignments);
    // Any tag kind other than id3v1 that is still unhandled here, including an empty one, ends as
    // a usage error.
    if (tagKind != u"id3v1") {
        printError(tagKind.isEmpty()
                ? QStringLiteral("set: say which tag to change with --tag id3v1")
                : QStringLiteral("set: unknown tag kind \"%1\" (known: id3v1, id3v2, vorbis, wave)").arg(tagKind));
        return UsageError;
    }
    if (files.isEmpty() || assignments.isEmpty()) {
        printError(QStringLiteral("set: usage: orlenta-cli set --tag id3v1 FILE... FIELD=VALUE..."));
        return UsageError;
    }

    std::vector<Id3v1Edit> edits;
    // Every assignment is turned into an edit before the first file is touched.
    if (const auto problem = id3v1Edits(assignments, edits)) {
        printError(QStringLiteral("set: ") + *problem + QStringLiteral("; no file was changed"));
        return UsageError;
    }
    FailureList failures;
    for (const QString &path : files)
        saveId3v1(path, edits, failures);
    return failures.finish(files.size());
}

} // namespace Cli
