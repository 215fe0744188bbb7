// The acceptance programs of the language reference: each file holds the program and, in the
// comment after "end.", the exact output, compiler messages or run-time error expected.
#include "ScriptHarness.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What a program's trailing comment expects: output and compile hold one entry per line, split at
// the two characters backslash and n; runtime and runtimeRow stay empty and 0 when no run-time
// error is expected.
struct Expectation
{
    QStringList output;
    QStringList compile;
    QString runtime;
    int runtimeRow = 0;
};

// The programs by name, without ".pas"; each is named after what it shows.
std::vector<std::string> programNames()
{
    std::vector<std::string> names;
    for (const QString &name :
        QDir(QStringLiteral(SCRIPT_ACCEPTANCE_DIR)).entryList({QStringLiteral("*.pas")}, QDir::Files))
        names.push_back(name.chopped(4).toStdString());
    return names;
}

QString readProgram(const QString &name)
{
    QFile file(QStringLiteral(SCRIPT_ACCEPTANCE_DIR "/") + name + QStringLiteral(".pas"));
    // An unreadable file gives an empty string, which the test reports as a failure with the
    // program's name.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

Expectation expectationOf(const QString &program)
{
    Expectation e;
    // Only the text from the last "end." on is searched, so out:, compile: or runtime: inside the
    // program body are not taken as expectations.
    const QString tail = program.mid(program.lastIndexOf(QStringLiteral("end.")));
    static const QRegularExpression out(QStringLiteral("\\bout: (.*)$"), QRegularExpression::MultilineOption);
    static const QRegularExpression compile(QStringLiteral("\\bcompile: (.*)$"), QRegularExpression::MultilineOption);
    // No end anchor: the message runs up to " @ row " and the row is the digits after it, e.g.
    // "runtime: Out Of Range @ row 7" gives "Out Of Range" and 7.
    static const QRegularExpression runtime(QStringLiteral("\\bruntime: (.*) @ row (\\d+)"));
    // Each key is optional; a missing one leaves its field empty, which then demands no output, no
    // messages or no run-time error.
    if (const auto m = out.match(tail); m.hasMatch())
        e.output = m.captured(1).split(QStringLiteral("\\n"));
    if (const auto m = compile.match(tail); m.hasMatch())
        e.compile = m.captured(1).split(QStringLiteral("\\n"));
    if (const auto m = runtime.match(tail); m.hasMatch()) {
        e.runtime = m.captured(1);
        e.runtimeRow = m.captured(2).toInt();
    }
    return e;
}

class Acceptance : public testing::TestWithParam<std::string>
{
};

// Without programs the suite below would pass by running nothing.
TEST(AcceptancePrograms, AreThere)
{
    EXPECT_FALSE(programNames().empty()) << "no programs in " SCRIPT_ACCEPTANCE_DIR;
}

TEST_P(Acceptance, MatchesTheReference)
{
    const QString name = QString::fromStdString(GetParam());
    const QString program = readProgram(name);
    ASSERT_FALSE(program.isEmpty()) << name.toStdString();
    const Expectation expected = expectationOf(program);
    const ScriptHarness::Result result = ScriptHarness::runScript(program);

    EXPECT_EQ(result.messages, expected.compile) << name.toStdString();
    // Compilation must fail exactly when some expected message carries "[Error]"; warnings or
    // hints alone still expect a compiled program.
    const bool compileFails = expected.compile.join(QString()).contains(QStringLiteral("[Error]"));
    EXPECT_EQ(result.compiled, !compileFails) << name.toStdString();
    EXPECT_EQ(result.output, expected.output) << name.toStdString() << "\n" << result.output.join(u'|').toStdString();
    // Without an expected run-time error the program must have run, unless it was expected not to
    // compile.
    if (expected.runtime.isEmpty()) {
        EXPECT_TRUE(result.ran || !result.compiled) << name.toStdString() << ": " << result.error.toStdString();
    } else {
        EXPECT_FALSE(result.ran);
        EXPECT_EQ(result.error, expected.runtime) << name.toStdString();
        EXPECT_EQ(result.errorRow, expected.runtimeRow) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Acceptance, testing::ValuesIn(programNames()), [](const testing::TestParamInfo<std::string> &info) {
        std::string name = info.param;
        // gtest parameter names allow only letters, digits and underscores, so "case-sensitivity"
        // becomes "case_sensitivity".
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
