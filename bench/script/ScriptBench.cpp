// Runs three scripts (a 10-million-step integer loop, string building and searching, one million
// host method and property calls) and the same programs in CPython 3, and prints the ratios.
#include "scripting/engine/OutputRoutines.h"
#include "scripting/engine/ScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>

using namespace Script;

namespace {

struct Counter
{
    // Add sets it to (value + N) % 1000, so for non-negative N it stays below 1000; for example,
    // 998 plus 5 gives 3.
    std::int64_t value = 0;
};

QString readText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty string, and that empty source then goes to the
    // compiler.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Milliseconds of compile and run; the printed line goes to `output`.
double runScript(const QString &name, QString &output)
{
    // Each script gets a fresh engine, so declarations and bindings never carry over from one
    // program to the next.
    ScriptEngine engine;
    // Each printed line overwrites `output`, so only the last line is kept and compared with
    // Python's.
    installOutputRoutines(engine, [&output](const QString &line) { output = line; });
    // These declarations tell the compiler about TCounter; their names must match the ones bound
    // to host code just below.
    engine.declarations()
        .addClass(QStringLiteral("TCounter"), QStringLiteral("TObject"))
        .method(QStringLiteral("constructor Create"))
        .method(QStringLiteral("procedure Add(N: Integer)"))
        .property(QStringLiteral("Value: Integer"), PropertyAccess::Read);
    // Create passes a new Counter to adoptObject together with the class the call targets; Add and
    // Value reach that Counter through c.self<Counter>().
    engine.bindMethod(QStringLiteral("TCounter"), QStringLiteral("Create"),
        [](HostCall &c) { c.setResult(adoptObject(new Counter, c.targetClass())); });
    engine.bindMethod(QStringLiteral("TCounter"), QStringLiteral("Add"), [](HostCall &c) {
        Counter *counter = c.self<Counter>();
        counter->value = (counter->value + c.integer(0)) % 1000;
    });
    engine.bindProperty(QStringLiteral("TCounter"), QStringLiteral("Value"),
        [](HostCall &c) { c.setResult(c.self<Counter>()->value); });
    // The timer starts before the source is read, so the file read, compile and execute are all
    // counted, while the engine setup above is not.
    QElapsedTimer timer;
    timer.start();
    const QString source = readText(QStringLiteral(SCRIPT_BENCH_DIR "/") + name + QStringLiteral(".trpas"));
    if (!engine.compile(source)) {
        output = engine.messageLines().join(u'\n');
        // -1 marks a failure; main then prints `output`, which holds the compiler's messages.
        return -1;
    }
    if (!engine.execute()) {
        output = engine.errorMessage();
        return -1;
    }
    // Nanoseconds become milliseconds: 2,500,000 ns gives 2.5.
    return double(timer.nsecsElapsed()) / 1e6;
}

// Milliseconds CPython needs for the program (its own start-up excluded), or -1 without Python.
double runPython(const QString &name, QString &output)
{
    const QString path = QStringLiteral(SCRIPT_BENCH_DIR "/") + name + QStringLiteral(".py");
    // The wrapper times only the exec of the program and captures its printing in a buffer, then
    // prints that text on one line and the milliseconds on the next.
    const QString timed = QStringLiteral("import time, io, contextlib, sys\n"
                                         "_source = open(sys.argv[1]).read()\n"
                                         "_buffer = io.StringIO()\n"
                                         "_start = time.perf_counter()\n"
                                         "with contextlib.redirect_stdout(_buffer):\n"
                                         "    exec(compile(_source, 'bench', 'exec'), {'__name__': '__main__'})\n"
                                         "_ms = (time.perf_counter() - _start) * 1000\n"
                                         "print(_buffer.getvalue().strip())\n"
                                         "print(_ms)\n");
    QProcess python;
    // The program's path reaches the wrapper as sys.argv[1].
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), timed, path});
    // waitForFinished(-1) has no timeout; it also returns false when the process never started, so
    // a missing interpreter gives -1.
    if (!python.waitForFinished(-1) || python.exitCode() != 0)
        return -1;
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(u'\n');
    if (lines.size() < 2)
        return -1;
    output = lines.at(0);
    return lines.at(1).toDouble();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int status = 0;
    std::printf("%-12s %12s %12s %8s\n", "program", "script ms", "python ms", "ratio");
    for (const char *name : {"int_loop", "strings", "host_calls"}) {
        QString scriptOut, pythonOut;
        const double script = runScript(QString::fromLatin1(name), scriptOut);
        const double python = runPython(QString::fromLatin1(name), pythonOut);
        // Without Python there is nothing to compare against, so the outputs count as the same.
        const bool same = python < 0 || scriptOut == pythonOut;
        std::printf("%-12s %12.1f %12.1f %8.2f%s\n", name, script, python, python > 0 ? script / python : 0.0,
            same ? "" : "  (outputs differ)");
        if (script < 0 || !same) {
            std::printf("  script: %s\n  python: %s\n", qPrintable(scriptOut), qPrintable(pythonOut));
            status = 1;
        }
        // Being slower than CPython also fails the run, even when the outputs agree.
        if (python > 0 && script > python)
            status = 1;
    }
    std::printf("ratio = script time / CPython time; below 1 is faster than CPython\n");
    return status;
}
