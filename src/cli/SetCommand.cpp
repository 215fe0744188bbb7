#include "CliSupport.h"
#include "Commands.h"

#include "tags/Genres.h"
#include "tags/NumberText.h"
#include "tags/id3v1/TagID3v1.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <vector>

namespace Cli {
namespace {

using Id3v1Edit = std::function<void(TTagID3v1 &)>;

struct Assignment
{
    QString name;
    QString value;
};

// NAME=VALUE, where NAME is a field name or a frame identifier with an optional description.
bool looksLikeAssignment(const QString &argument)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9]*(:[^=]*)?="));
    return pattern.match(argument).hasMatch() && !QFileInfo::exists(argument);
}

std::optional<quint32> parseNumber(const QString &text, quint32 maximum)
{
    const auto number = ParseDecimal(text.trimmed());
    if (!number || *number < 0 || quint32(*number) > maximum)
        return std::nullopt;
    return quint32(*number);
}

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
            const auto year = value.isEmpty() ? std::optional<quint32>(0) : parseNumber(value, 9999);
            if (!year)
                return QStringLiteral("year \"%1\" is not a number from 0 to 9999").arg(value);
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
    if (const auto reason = whyNotWritable(path)) {
        failures.add(path, *reason);
        return;
    }
    TTagID3v1 tag;
    tag.LoadFromFile(path);
    for (const Id3v1Edit &edit : edits)
        edit(tag);
    if (!tag.Changed() && tag.TagExists())
        return;
    tag.SetTagExists(true);
    if (!tag.SaveToFile(path))
        failures.add(path, tag.LastError());
}

} // namespace

int runSet(const QStringList &arguments)
{
    QString tagKind;
    QStringList files;
    QList<Assignment> assignments;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--tag") {
            if (++i == arguments.size()) {
                printError(QStringLiteral("set: --tag needs a tag kind (id3v1)"));
                return UsageError;
            }
            tagKind = arguments.at(i).toLower();
        } else if (argument.startsWith(u"--")) {
            printError(QStringLiteral("set: unknown option \"%1\"").arg(argument));
            return UsageError;
        } else if (looksLikeAssignment(argument)) {
            const qsizetype split = argument.indexOf(u'=');
            assignments.append({argument.left(split), argument.mid(split + 1)});
        } else {
            files.append(argument);
        }
    }
    if (tagKind != u"id3v1") {
        printError(tagKind.isEmpty() ? QStringLiteral("set: say which tag to change with --tag id3v1")
                                     : QStringLiteral("set: unknown tag kind \"%1\" (known: id3v1)").arg(tagKind));
        return UsageError;
    }
    if (files.isEmpty() || assignments.isEmpty()) {
        printError(QStringLiteral("set: usage: orlenta-cli set --tag id3v1 FILE... FIELD=VALUE..."));
        return UsageError;
    }

    std::vector<Id3v1Edit> edits;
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
