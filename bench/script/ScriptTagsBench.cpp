// A script over a loaded folder against the load itself:
//   bench_script_tags DIR [SCRIPT]   loads DIR (recursively, as the window does), then runs a script that
//                           upper-cases the ID3v2 title of every file (or runs SCRIPT), and
//                           compares the medians.
// Target: the script takes less than a tenth of the load. Exit status 1 when it does not.
#include "platform/MessageHooks.h"
#include "scripting/binding/TagBinding.h"
#include "scripting/engine/ScriptEngine.h"
#include "tags/TaggedFileList.h"
#include "tags/id3v2/TagID3v2.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const char *const UpperCaseTitles = R"(
var i: Integer; T: TTagID3v2;
begin
  for i := 0 to Files.Count - 1 do begin
    T := Files[i].TagID3v2;
    T.Title := AnsiUpperCase(T.Title);
  end;
end.)";

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The processor time of this thread: the script runs on it alone, so this is its time without
// what other programs on a busy machine take from it.
double threadMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: bench_script_tags DIR [SCRIPT]\n");
        return 2;
    }
    const QCoreApplication application(argc, argv);
    const QString root = QFile::decodeName(argv[1]);
    const MessageHooks::TScopedHooks quiet({.showMessage = [](MessageHooks::TMessageKind, const QString &) {}});
    constexpr int Rounds = 9;
    std::vector<double> loads;
    std::vector<double> scripts;
    std::vector<double> scriptsCpu;
    int files = 0;
    for (int round = 0; round < Rounds; ++round) {
        QTemporaryDir databases;
        TTaggedFileList list(databases.path());
        list.Recursive = true;
        QElapsedTimer timer;
        timer.start();
        list.LoadFromPath(root);
        loads.push_back(msSince(timer));
        files = list.Count();

        Script::ScriptEngine engine;
        TagScript::TScriptHost host(engine, {&list, {}, {}});
        QString source = QString::fromUtf8(UpperCaseTitles);
        if (argc == 3) {
            QFile file(QFile::decodeName(argv[2]));
            if (!file.open(QIODevice::ReadOnly))
                return 2;
            source = QString::fromUtf8(file.readAll());
        }
        if (!engine.compile(source)) {
            std::fprintf(stderr, "%s\n", qPrintable(engine.messageLines().join(u'\n')));
            return 1;
        }
        const double cpuBefore = threadMs();
        timer.restart();
        if (!engine.execute()) {
            std::fprintf(stderr, "%s\n", qPrintable(engine.errorMessage()));
            return 1;
        }
        scripts.push_back(msSince(timer));
        scriptsCpu.push_back(threadMs() - cpuBefore);
        // The script did its work: every title is upper case now.
        for (int i = 0; i < list.Count() && argc == 2; ++i) {
            const QString title = list.Item(i).TagID3v2().GetTitle();
            if (title != title.toUpper()) {
                std::fprintf(stderr, "file %d kept the title \"%s\"\n", i, qPrintable(title));
                return 1;
            }
        }
    }
    const double load = median(loads);
    const double script = median(scripts);
    std::printf("script_tags: %d files; medians of %d rounds: load %.1f ms, upper-case script %.1f ms (%.1f%% of "
                "the load; target < 10%%); the script's own processor time %.1f ms; fastest rounds: load %.1f ms, "
                "script %.1f ms\n",
        files, Rounds, load, script, 100.0 * script / load, median(scriptsCpu),
        *std::min_element(loads.begin(), loads.end()), *std::min_element(scripts.begin(), scripts.end()));
    return script < load / 10 ? 0 : 1;
}
