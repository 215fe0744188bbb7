// The verbs that work on a whole folder: list, autocorrect, rename, fromname.
#include "CliSupport.h"
#include "Commands.h"
#include "FolderSupport.h"
#include "TagJson.h"

#include "session/Session.h"
#include "tags/PatternOperations.h"
#include "tags/TaggedFileList.h"
#include "tags/TaggedFileListEvents.h"
#include "tags/corrections/CorrectionSwitches.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <map>

namespace Cli {
namespace {

// Why `name` names no folder the verbs can work on.
QString whyNoFolder(const QString &name, const QFileInfo &folder)
{
    // Checked first: an existing path that is not a directory gets this answer whatever its name
    // holds.
    if (folder.exists())
        return QStringLiteral("is not a folder");
    // The arguments reach us decoded: bytes that are not UTF-8 became U+FFFD, so the name leads
    // nowhere although the folder may well be there.
    if (name.contains(QChar::ReplacementCharacter))
        return QStringLiteral("the name is not valid UTF-8; give the folder a UTF-8 name to work on it");
    return QStringLiteral("no such folder");
}

// Parses the options a verb allows (`allowed` lists them); the positional arguments are the
// folder and, when `withPattern`, the pattern.
std::optional<FolderOptions> parseOptions(
    const QString &verb, const QStringList &arguments, const QStringList &allowed, bool withPattern)
{
    FolderOptions options;
    QStringList positional;
    // Prints the message prefixed with the verb and yields nullopt, so each failure can be
    // returned directly.
    auto fail = [&verb](const QString &message) {
        printError(verb + QStringLiteral(": ") + message);
        return std::nullopt;
    };
    // Options and their values are read in one pass, and an error in any option ends parsing at
    // once.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" counts as a positional argument, not an option.
        if (!argument.startsWith(u'-') || argument == u"-") {
            positional << argument;
            continue;
        }
        // Each verb passes its own allowed list, so an option valid for another verb is refused
        // here as unknown.
        if (!allowed.contains(argument))
            return fail(QStringLiteral("unknown option \"%1\"").arg(argument));
        // Consumes the next argument as the option's value by advancing i, so it is not also taken
        // as positional; yields nullopt when the option is the last argument.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 == arguments.size())
                return std::nullopt;
            return arguments.at(++i);
        };
        if (argument == u"-r" || argument == u"--recursive") {
            options.recursive = true;
        } else if (argument == u"--json") {
            options.json = true;
        } else if (argument == u"--autocorrect") {
            options.autocorrect = true;
        } else if (argument == u"--save") {
            options.save = true;
        } else if (argument == u"--accept-artist-data") {
            options.acceptArtistData = true;
        } else if (argument == u"--id3v1") {
            options.id3v1 = true;
        } else if (argument == u"--id3v2") {
            options.id3v2 = true;
        } else if (argument == u"--vorbis") {
            options.vorbis = true;
        } else if (argument == u"--only") {
            const auto rules = value();
            if (!rules)
                return fail(QStringLiteral("--only needs a list of rules"));
            // Empty items are dropped, so "a,,b," gives the two rules a and b; the verb checks the
            // names later.
            options.only = rules->split(u',', Qt::SkipEmptyParts);
        } else if (argument == u"--target") {
            const auto target = value();
            // The target must already exist and is stored as an absolute path.
            if (!target || !QFileInfo(*target).isDir())
                return fail(QStringLiteral("--target needs an existing folder"));
            options.target = QFileInfo(*target).absoluteFilePath();
        } else if (argument == u"--threads") {
            const auto count = value();
            bool ok = false;
            // A missing value leaves ok false; "0", "65" and non-numbers such as "four" are
            // refused as well.
            const uint threads = count ? count->toUInt(&ok) : 0;
            if (!ok || threads < 1 || threads > 64)
                return fail(QStringLiteral("--threads takes a number from 1 to 64"));
            options.threads = threads;
        } else if (argument == u"--tag") {
            const auto tag = value();
            if (!tag || (*tag != u"1" && *tag != u"2" && *tag != u"3"))
                return fail(QStringLiteral("--tag takes 1 (ID3v1), 2 (ID3v2) or 3 (Vorbis)"));
            // Only "1", "2" and "3" reach this cast, so TagChoice gets one of those three numbers.
            options.tag = PatternOperations::TagChoice(tag->toInt());
        }
    }
    // Counted after all options, so options may come before, between or after the folder and the
    // pattern.
    if (positional.size() != (withPattern ? 2 : 1))
        return fail(withPattern ? QStringLiteral("give a folder and a pattern") : QStringLiteral("give one folder"));
    const QFileInfo folder(positional.at(0));
    // A name that is not a folder gets its reason from whyNoFolder, e.g. "music.mp3: is not a
    // folder" for an existing file.
    if (!folder.isDir())
        return fail(QStringLiteral("%1: %2").arg(positional.at(0), whyNoFolder(positional.at(0), folder)));
    options.folder = folder.absoluteFilePath();
    if (withPattern)
        options.pattern = positional.at(1);
    // Without --target, the target defaults to the folder being worked on.
    if (options.target.isEmpty())
        options.target = options.folder;
    return options;
}

// 1 when the load had to leave folders or files out (the message hook has said which), else 0.
int loadStatus(const TTaggedFileList &list)
{
    // Based only on whether LoadProblems is empty; the problems themselves are not printed here.
    return list.LoadProblems().isEmpty() ? 0 : 1;
}

// The files a rename leaves as they are, and why.
void printSkippedRenames(const std::vector<PatternOperations::TRenamePlanItem> &plan)
{
    using PatternOperations::TRenameOutcome;
    for (const PatternOperations::TRenamePlanItem &item : plan) {
        QString why;
        // Only the three outcomes with a reason to give are printed; BadTarget, Renamed and
        // Unchanged are passed over by continue.
        switch (item.outcome) {
        case TRenameOutcome::NoTag:
            why = QStringLiteral("the chosen tag is not in the file");
            break;
        case TRenameOutcome::EmptyName:
            why = QStringLiteral("the pattern gives an empty name or folder");
            break;
        case TRenameOutcome::LeavesTarget:
            why = QStringLiteral("a folder on the way is a symbolic link that leads out of the target folder");
            break;
        case TRenameOutcome::BadTarget:
        case TRenameOutcome::Renamed:
        case TRenameOutcome::Unchanged:
            continue;
        }
        out() << "skipped " << item.oldName << ": " << why << '\n';
    }
}

// Shared end of the changing verbs: prints each change against the snapshot taken before it, then
// either reports that nothing was written or saves.
int finish(TTaggedFileList &list, const FolderOptions &options, const std::vector<Snapshot> &before)
{
    printChanges(list, before);
    if (!options.save) {
        out() << "Nothing was written (use --save to write the changes).\n";
        return loadStatus(list);
    }
    // max keeps the higher of the save status and the load status, so a load problem is not hidden
    // by a successful save.
    return std::max(saveAll(list), loadStatus(list));
}

} // namespace

int runList(TSession &session, const QStringList &arguments)
{
    // list accepts no --save and never saves, so with --autocorrect it only shows the corrected
    // values.
    const auto options = parseOptions(QStringLiteral("list"), arguments,
        {"-r", "--recursive", "--json", "--autocorrect", "--accept-artist-data", "--threads"}, false);
    if (!options)
        return UsageError;
    TTaggedFileList &list = loadFolder(session, *options);
    if (options->autocorrect)
        list.AutoCorrect();
    QTextStream &stream = out();
    // Each file gives either a compact JSON object, extended with its relative path, tags, changed
    // state and preferred values, or one tab-separated line of nine fields.
    for (int i = 0; i < list.Count(); ++i) {
        const TTaggedFile &file = list.Item(i);
        if (options->json) {
            QJsonObject object = taggedFileJson(file);
            object.insert(QStringLiteral("relativePath"), file.FilePathRelative());
            object.insert(QStringLiteral("tagsAvailable"), file.TagsAvailable());
            object.insert(QStringLiteral("changed"), file.TagOrFileChanged());
            object.insert(QStringLiteral("preferred"),
                QJsonObject {{QStringLiteral("track"), file.PreferredTrackString()},
                    {QStringLiteral("title"), file.PreferredTitle()},
                    {QStringLiteral("artist"), file.PreferredArtist()},
                    {QStringLiteral("album"), file.PreferredAlbum()},
                    {QStringLiteral("year"), qint64(file.PreferredYear())},
                    {QStringLiteral("genre"), file.PreferredGenreString()}});
            stream << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
        } else {
            stream << QStringList {file.FilenameOnly(), file.FilePathRelative(), file.TagsAvailable(),
                file.PreferredTrackString(), file.PreferredTitle(), file.PreferredArtist(), file.PreferredAlbum(),
                QString::number(file.PreferredYear()), file.PreferredGenreString()}
                          .join(u'\t')
                   << '\n';
        }
    }
    // The files are printed even when the load had problems; only the exit status reports them.
    return loadStatus(list);
}

int runAutocorrect(TSession &session, const QStringList &arguments)
{
    const auto options = parseOptions(QStringLiteral("autocorrect"), arguments,
        {"-r", "--recursive", "--save", "--only", "--accept-artist-data", "--threads"}, false);
    if (!options)
        return UsageError;
    // Rule names are checked before the folder is loaded, so a misspelt rule fails at once with
    // the usage status and the list of known names.
    for (const QString &rule : options->only) {
        if (!Corrections::FindCorrectionSwitchByCliName(rule)) {
            printError(QStringLiteral("autocorrect: unknown rule \"%1\" (rules: %2)")
                           .arg(rule, Corrections::CorrectionSwitchCliNames().join(QStringLiteral(", "))));
            return UsageError;
        }
    }
    TTaggedFileList &list = loadFolder(session, *options);
    // With --only, just the named corrections stay enabled; otherwise AutoCorrect runs with the
    // switches as they are.
    if (!options->only.isEmpty())
        Corrections::EnableOnlyCorrections(list, options->only);
    // Taken before AutoCorrect so finish can print what it changed.
    const auto before = snapshot(list);
    list.AutoCorrect();
    return finish(list, *options, before);
}

int runRename(TSession &session, const QStringList &arguments)
{
    const auto options = parseOptions(
        QStringLiteral("rename"), arguments, {"-r", "--recursive", "--target", "--tag", "--save", "--threads"}, true);
    if (!options)
        return UsageError;
    TTaggedFileList &list = loadFolder(session, *options);
    const auto before = snapshot(list);
    // Every loaded file is offered to the plan, and PlanRenames decides for each whether it is
    // renamed or skipped.
    QList<TTaggedFile *> files;
    for (int i = 0; i < list.Count(); ++i)
        files.append(&list.Item(i));
    // The tag choice selects which tag's values fill the pattern; without --tag the option's
    // default value is passed.
    const auto plan = PatternOperations::PlanRenames(list, files, options->pattern, options->target, options->tag);
    // The whole plan is computed first, so skipped files are reported before any rename is
    // applied.
    printSkippedRenames(plan);
    PatternOperations::ApplyRenames(plan);
    return finish(list, *options, before);
}

int runFromName(TSession &session, const QStringList &arguments)
{
    auto options = parseOptions(QStringLiteral("fromname"), arguments,
        {"-r", "--recursive", "--id3v1", "--id3v2", "--vorbis", "--save", "--threads"}, true);
    if (!options)
        return UsageError;
    // Naming no tag type means all three: fromname without --id3v1, --id3v2 or --vorbis fills
    // every tag.
    if (!options->id3v1 && !options->id3v2 && !options->vorbis)
        options->id3v1 = options->id3v2 = options->vorbis = true;
    TTaggedFileList &list = loadFolder(session, *options);
    const auto before = snapshot(list);
    PatternOperations::FillTagsFromNames(list, options->pattern, options->id3v1, options->id3v2, options->vorbis);
    return finish(list, *options, before);
}

} // namespace Cli
