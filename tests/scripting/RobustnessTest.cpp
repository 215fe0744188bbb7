// Hostile and faulty scripts end with a run-time error, never by harming the host.
#include "ScriptHarness.h"

#include "scripting/engine/StandardClasses.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A script and the exact run-time error text it must end with.
struct Case
{
    const char *source;
    const char *error;
};

TEST(ScriptRobustness, FaultsBecomeRuntimeErrors)
{
    const Case cases[] = {
        {"procedure R(N: Integer); begin R(N + 1); end; begin R(0); end.", "Out Of Stack Range"},
        {"var A, B: Integer; begin B := 0; A := 1 div B; end.", "divide by Zero"},
        {"var A, B: Integer; begin B := 0; A := 1 mod B; end.", "divide by Zero"},
        {"var X: Double; begin X := 0; X := 1 / X; end.", "divide by Zero"},
        {"var L: TStringList; begin L.Add('x'); end.", "Null Pointer Exception"},
        {"var L: TStringList; begin L := TStringList.Create; L.Free; L.Add('x'); end.", "Null Pointer Exception"},
        {"var O: TObject; L: TStringList; begin O := TObject.Create; L := O as TStringList; end.",
            "Cannot cast an object"},
        {"var S: string; C: Char; begin S := 'ab'; C := S[3]; end.", "Out of string range"},
        {"var A: array[1..3] of Integer; I: Integer; begin I := 4; A[I] := 1; end.", "Out Of Range"},
        {"var L: TStringList; begin L := TStringList.Create; L.Delete(0); end.",
            "Exception: List index out of bounds (0)"},
        {"begin Files.Free; end.", "Exception: A script cannot free an object of the host"},
        {"var V: Variant; I: Integer; begin V := 'abc'; I := V; end.", "Type Mismatch"},
        {"begin RaiseException(erException, 'm'); end.", "Exception: m"},
    };
    for (const Case &c : cases) {
        const ScriptHarness::Result r = ScriptHarness::runScript(QString::fromLatin1(c.source));
        // Compiling must succeed so the failure is known to come from the run; errorRow above 0
        // checks that the error is placed in the source.
        ASSERT_TRUE(r.compiled) << c.source << "\n" << r.messages.join(u'\n').toStdString();
        EXPECT_FALSE(r.ran) << c.source;
        EXPECT_EQ(r.error.toStdString(), c.error) << c.source;
        EXPECT_GT(r.errorRow, 0) << c.source;
    }
}

TEST(ScriptRobustness, InterruptFlagStopsAnEndlessLoop)
{
    ScriptHarness::Host host;
    std::atomic<bool> stop {false};
    host.engine().setInterruptFlag(&stop);
    // The flag is set from another thread after 100 ms, so the loop can only end through the flag
    // given to setInterruptFlag.
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.store(true);
    });
    // The except part must not swallow the interrupt.
    const auto r = host.run(QStringLiteral("begin repeat try while True do ; except end; until False; end."));
    // Joined before the checks so the thread has finished whatever the outcome.
    stopper.join();
    EXPECT_FALSE(r.ran);
    EXPECT_EQ(r.error, QStringLiteral("Script interrupted"));
}

TEST(ScriptRobustness, UnboundHostMemberFailsTheLoadByName)
{
    ScriptHarness::Host host;
    // Declared but never bound with bindRoutine, so compiling succeeds and the failure shows up
    // only when the program is loaded to run.
    host.engine().declarations().addRoutine(QStringLiteral("procedure NobodyBindsMe;"));
    const auto r = host.run(QStringLiteral("begin WriteLn('before'); NobodyBindsMe; end."));
    EXPECT_TRUE(r.compiled);
    EXPECT_FALSE(r.ran);
    // WriteLn('before') comes first, yet output stays empty: the missing binding is found before
    // any statement runs.
    EXPECT_TRUE(r.output.isEmpty()); // nothing runs when loading fails
    EXPECT_EQ(r.error, QStringLiteral("Cannot Import NobodyBindsMe"));
}

// Builds term followed by operators copies of op and term, e.g. ("I", " + ", 2) gives "I + I + I";
// the reserve covers operators + 1 copies of both strings, more than the result needs.
QString operatorChain(const QString &term, const QString &op, int operators)
{
    QString chain = term;
    chain.reserve((term.size() + op.size()) * (operators + 1));
    for (int i = 0; i < operators; ++i)
        chain += op + term;
    return chain;
}

TEST(ScriptRobustness, ExpressionSizeIsBounded)
{
    // At the limit, operators and selectors of everything nested in one statement together.
    const int limit = Script::MaxExpressionSize;
    // The first chain repeats " * 2 + I" limit / 2 times, each adding two operators; with I = 1
    // every "I * 2" adds 2, so the sum is limit / 2 * 2 + 1. The second joins limit strings 'a'
    // with limit - 1 pluses, so Length gives limit.
    const auto atLimit
        = ScriptHarness::runScript(QStringLiteral("var I: Integer; S: string; A: array of Integer;\n"
                                                  "begin I := 1; S := 'a'; SetLength(A, 1);\n"
                                                  "WriteLn(IntToStr(%1));\n"
                                                  "A[0] := Length(%2);\n"
                                                  "WriteLn(IntToStr(A[0]));\n"
                                                  "end.")
                                       .arg(operatorChain(QStringLiteral("I"), QStringLiteral(" * 2 + "), limit / 2),
                                           operatorChain(QStringLiteral("S"), QStringLiteral(" + "), limit - 1)));
    ASSERT_TRUE(atLimit.compiled) << atLimit.messages.join(u'\n').toStdString();
    EXPECT_TRUE(atLimit.ran) << atLimit.error.toStdString();
    EXPECT_EQ(atLimit.output, QStringList({QString::number(limit / 2 * 2 + 1), QString::number(limit)}));

    // Far beyond it, a compile error at the first operator past the limit instead of a stack overflow.
    const struct
    {
        const char *before, *term, *op, *after;
    } cases[] = {
        {"var I: Integer; begin I := ", "I", " + ", "; end."},
        {"var B: Boolean; begin B := ", "B", " or ", "; end."},
        {"var S: string; begin WriteLn(", "S", " + ", "); end."},
        {"const C = ", "1", " - ", "; begin end."},
    };
    for (const auto &c : cases) {
        const QString before = QString::fromLatin1(c.before), term = QString::fromLatin1(c.term),
                      op = QString::fromLatin1(c.op);
        // 400000 operators is far past the limit, so the compiler must stop at the operator that
        // crosses it.
        const auto r = ScriptHarness::runScript(before + operatorChain(term, op, 400000) + QLatin1StringView(c.after));
        // The 1-based column of that operator: prefix, first term, limit pairs of operator and
        // term, then 2 to step past the space onto the operator; for "var I: Integer; begin I := "
        // (27 characters) with " + " and "I" it is 27 + 1 + limit * 4 + 2.
        const qsizetype column = before.size() + term.size() + qsizetype(limit) * (op.size() + term.size()) + 2;
        EXPECT_FALSE(r.compiled) << c.before;
        EXPECT_EQ(
            r.messages, QStringList(QStringLiteral("[Error] (1:%1): Internal error (expression too long)").arg(column)))
            << c.before;
    }
}

TEST(ScriptRobustness, LoadFromFileReadsOnlyRegularFilesOfBoundedSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString list = dir.filePath(QStringLiteral("list.txt")), fifo = dir.filePath(QStringLiteral("fifo")),
                  big = dir.filePath(QStringLiteral("big.txt"));
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("one\ntwo\n");
        QFile sparse(big);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // resize makes a file one byte over MaxLoadFileSize without writing its data; the block
        // ends so both files are closed before any script opens them.
        ASSERT_TRUE(sparse.resize(Script::MaxLoadFileSize + 1));
    }
    // A named pipe with no writer; opening it for reading would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct
    {
        QString path;
        QString reason; // empty: loads
    } cases[] = {
        {list, {}},
        {fifo, QStringLiteral("Not a regular file")}, // would wait for a writer forever
        {QStringLiteral("/dev/zero"), QStringLiteral("Not a regular file")}, // would never end
        {dir.path(), QStringLiteral("Not a regular file")},
        {big, QStringLiteral("Larger than %1 bytes").arg(Script::MaxLoadFileSize)},
        {dir.filePath(QStringLiteral("missing.txt")), QStringLiteral("No such file or directory")},
    };
    // The same script runs for each path; L[1] is the second line, so the list file must give "2
    // two".
    for (const auto &c : cases) {
        const auto r = ScriptHarness::runScript(
            QStringLiteral("var L: TStringList; begin L := TStringList.Create;\n"
                           "try L.LoadFromFile('%1'); WriteLn(IntToStr(L.Count) + ' ' + L[1]); finally L.Free; end;\n"
                           "end.")
                .arg(c.path));
        ASSERT_TRUE(r.compiled) << r.messages.join(u'\n').toStdString();
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(r.ran) << r.error.toStdString();
            EXPECT_EQ(r.output, QStringList(QStringLiteral("2 two")));
        } else {
            EXPECT_FALSE(r.ran) << c.path.toStdString();
            EXPECT_EQ(r.error, QStringLiteral("Exception: Cannot open file \"%1\". %2").arg(c.path, c.reason));
            // Row 2 is the LoadFromFile line, since the script's first line only declares and
            // creates the list.
            EXPECT_EQ(r.errorRow, 2);
        }
    }
}

TEST(ScriptRobustness, FuzzRegressionsCompile)
{
    // Hostile sources and inputs that once broke the compiler: each compiles, or fails with an
    // error message that says where, without harm.
    const QDir dir(QStringLiteral(SCRIPT_REGRESSION_DIR));
    const QStringList inputs = dir.entryList(QDir::Files);
    ASSERT_FALSE(inputs.isEmpty()) << "no inputs in " << dir.path().toStdString();
    // A located error begins with [Error] and a (row:column) position followed by non-space text.
    static const QRegularExpression error(QStringLiteral("^\\[Error\\] \\(\\d+:\\d+\\): \\S"));
    for (const QString &name : inputs) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // A fresh Host per input keeps one hostile source's declarations and state out of the
        // next.
        ScriptHarness::Host host;
        const bool compiled = host.engine().compile(QString::fromUtf8(file.readAll()));
        const QStringList messages = host.engine().messageLines();
        const bool errorShown = std::any_of(
            messages.begin(), messages.end(), [](const QString &line) { return error.match(line).hasMatch(); });
        // Exactly one must hold: a compiled source shows no located error, and a failed one shows
        // at least one.
        EXPECT_NE(compiled, errorShown) << name.toStdString() << ": " << messages.join(u'|').toStdString();
    }
}

} // namespace
