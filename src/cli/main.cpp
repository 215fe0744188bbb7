/*
 * Entry point of the command-line tool. It creates one session whose front-end hooks never wait
 * for a person, takes the first argument as the command name, and runs the matching entry of the
 * verbs table with the remaining arguments. The command's status becomes the exit code. With no
 * arguments the usage goes to standard error with a usage-error status. "--help", "-h" or "help"
 * print it to standard output with 0. "VERB --help" prints that verb's usage alone, and an unknown
 * name is reported as a usage error.
 */
#include "CliSupport.h"
#include "Commands.h"

#include "session/Session.h"

#include <QCoreApplication>

#include <array>

namespace {

// One command. run receives the session and the arguments after the command name and returns the
// exit status. usage is printed both in the full help and for "VERB --help"; its continuation
// lines are indented to sit under the two-space prefix.
struct Verb
{
    const char *name;
    int (*run)(TSession &, const QStringList &);
    const char *usage;
};

// The help lists the verbs in this order. Lookup stops at the first exact name match, so a second
// entry with the same name would never run.
const std::array verbs = {
    Verb {"dump", Cli::runDump,
        "dump [--json] FILE...\n"
        "      Shows the tags of each file; --json prints one JSON object per line."},
    Verb {"set", Cli::runSet,
        "set --tag id3v1 FILE... FIELD=VALUE...\n"
        "      Sets fields (title, artist, album, comment, year, track, genre) and saves.\n"
        "  set --tag id3v2 [--version 2.3|2.4] [--picture FILE[:TYPE[:DESCRIPTION]]] FILE... NAME=VALUE...\n"
        "      Sets the fields above, text and URL frames (TPUB=Label, WOAR=URL) and user frames\n"
        "      (TXXX:description=value, WXXX:description=url) and saves; --version writes the tag\n"
        "      as ID3v2.3 or ID3v2.4, --picture adds a picture (TYPE 0-20, 3 the front cover).\n"
        "  set --tag vorbis FILE... NAME=VALUE...\n"
        "      Sets Vorbis comments of FLAC and Ogg files (TITLE=Song, REPLAYGAIN_TRACK_GAIN=...) and saves.\n"
        "  set --tag wave FILE... ID=VALUE...\n"
        "      Sets entries of a WAV file's INFO list (INAM=Song, IART=Band) and saves.\n"
        "      For both an empty value removes the field."},
    Verb {"list", Cli::runList,
        "list DIR [-r] [--autocorrect] [--json] [--accept-artist-data] [--threads N]\n"
        "      Loads the audio files of a folder and prints one row per file. The folder\n"
        "      commands read files on N threads (--threads; one per processor by default)."},
    Verb {"autocorrect", Cli::runAutocorrect,
        "autocorrect DIR [-r] [--save] [--only RULE,...] [--accept-artist-data] [--threads N]\n"
        "      Runs the automatic corrections and shows what they change."},
    Verb {"rename", Cli::runRename,
        "rename DIR PATTERN [-r] [--target DIR] [--tag 1|2|3] [--save] [--threads N]\n"
        "      Renames (and with a folder boundary in PATTERN moves) files from their tags."},
    Verb {"fromname", Cli::runFromName,
        "fromname DIR PATTERN [-r] [--id3v1] [--id3v2] [--vorbis] [--save] [--threads N]\n"
        "      Fills tags from the file names (and paths) by PATTERN."},
    Verb {"musicbrainz", Cli::runMusicBrainz,
        "musicbrainz artists NAME [--json]\n"
        "  musicbrainz releases ARTIST_ID [TITLE] [--json]\n"
        "      Searches MusicBrainz (ORLENTA_MUSICBRAINZ_HOST overrides https://musicbrainz.org) and\n"
        "      prints one row per artist or release, or with --json one JSON object per line."},
    Verb {"fetch", Cli::runFetch,
        "fetch URL [-o FILE]\n"
        "      Downloads an http, https or ftp address or a local file to standard output or FILE."},
    Verb {"script", Cli::runScript,
        "script run FILE.trpas [--folder DIR] [-r] [--autocorrect] [--save]\n"
        "      Compiles and runs a Pascal Script with Files bound to the files of DIR (loaded as list\n"
        "      does; none without --folder). ShowMessage and WriteLn print a line. Files are written\n"
        "      when the script calls SaveChanges, and at the end with --save; otherwise the changes\n"
        "      are printed. A run-time error writes nothing more and exits with 1."},
};

// What the core would show in a box goes to standard error, so that standard output stays the
// command's result. Nobody is there to answer: questions get "no" and input queries are cancelled,
// so a run changes nothing it was not asked to.
TSession::TFrontEndHooks commandLineHooks()
{
    TSession::TFrontEndHooks hooks;
    // The three callables fill the message hooks in order: showing a message, answering a yes/no
    // question, and answering an input query. Information messages go to standard error as plain
    // text; every other kind goes through printError.
    hooks.messages = {[](MessageHooks::TMessageKind kind, const QString &text) {
                          if (kind == MessageHooks::TMessageKind::Information)
                              Cli::err() << text << Qt::endl;
                          else
                              Cli::printError(text);
                      },
        [](const QString &text, bool) {
            // The second argument is ignored and the answer is always no, so a question never
            // starts a change.
            Cli::err() << text << " [answered no]" << Qt::endl;
            return false;
        },
        [](const QString &caption, const QString &prompt, QString &) {
            // The input string is left untouched and false reports the query as cancelled.
            Cli::err() << caption << ": " << prompt << " [cancelled]" << Qt::endl;
            return false;
        }};
    return hooks;
}

void printUsage(QTextStream &stream)
{
    stream << "Usage: orlenta-cli COMMAND [OPTIONS] ...\n\n"
              "Reads and edits the tags of MP3, Ogg, FLAC and WAV files.\n\nCommands:\n";
    for (const Verb &verb : verbs)
        stream << "  " << verb.usage << '\n';
    stream << "\n  --help  Shows this text.\n";
    // Flushed here because main returns right after printing the usage.
    stream.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    // Created first, because QCoreApplication::arguments needs a live application instance.
    QCoreApplication app(argc, argv);
    TSession session(commandLineHooks());
    // mid(1) drops the program name. For "orlenta-cli dump a.mp3" this leaves ["dump", "a.mp3"].
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        printUsage(Cli::err());
        return Cli::UsageError;
    }
    // takeFirst removes the command name, so each verb sees only its own options and files.
    const QString verbName = arguments.takeFirst();
    if (verbName == u"--help" || verbName == u"-h" || verbName == u"help") {
        printUsage(Cli::out());
        return 0;
    }
    for (const Verb &verb : verbs) {
        if (verbName == QLatin1StringView(verb.name)) {
            // Only an exact "--help" in the first place is caught here; "-h" is passed on to the
            // verb. value(0) gives an empty string when nothing follows, so a bare verb still
            // runs.
            if (arguments.value(0) == u"--help") {
                Cli::out() << "Usage: orlenta-cli " << verb.usage << Qt::endl;
                return 0;
            }
            const int status = verb.run(session, arguments);
            // Both streams are flushed before the status is returned, so any text a verb left
            // buffered is written before the process ends.
            Cli::out().flush();
            Cli::err().flush();
            return status;
        }
    }
    // The unknown name is quoted back to the user, and the status matches the one for a missing
    // command.
    Cli::printError(QStringLiteral("unknown command \"%1\" (see orlenta-cli --help)").arg(verbName));
    return Cli::UsageError;
}
