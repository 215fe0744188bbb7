// The acceptance programs of the language reference: each file holds the program and, in the
// comment after "end.", the exact output, compiler messages or run-time error expected.
#include "ScriptHarness.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct Expectation
{
    QStringList output;
    QStringList compile;
    QString runtime;
    int runtimeRow = 0;
};

QString readProgram(const QString &name)
{
    QFile file(QStringLiteral(SCRIPT_ACCEPTANCE_DIR "/") + name + QStringLiteral(".pas"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

Expectation expectationOf(const QString &program)
{
    Expectation e;
    const QString tail = program.mid(program.lastIndexOf(QStringLiteral("end.")));
    static const QRegularExpression out(QStringLiteral("\\bout: (.*)$"), QRegularExpression::MultilineOption);
    static const QRegularExpression compile(QStringLiteral("\\bcompile: (.*)$"), QRegularExpression::MultilineOption);
    static const QRegularExpression runtime(QStringLiteral("\\bruntime: (.*) @ row (\\d+)"));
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

class Acceptance : public testing::TestWithParam<int>
{
};

TEST_P(Acceptance, MatchesTheReference)
{
    const QString name = QStringLiteral("T%1").arg(GetParam(), 2, 10, QLatin1Char('0'));
    const QString program = readProgram(name);
    ASSERT_FALSE(program.isEmpty()) << name.toStdString();
    const Expectation expected = expectationOf(program);
    const ScriptHarness::Result result = ScriptHarness::runScript(program);

    EXPECT_EQ(result.messages, expected.compile) << name.toStdString();
    const bool compileFails = expected.compile.join(QString()).contains(QStringLiteral("[Error]"));
    EXPECT_EQ(result.compiled, !compileFails) << name.toStdString();
    EXPECT_EQ(result.output, expected.output) << name.toStdString() << "\n" << result.output.join(u'|').toStdString();
    if (expected.runtime.isEmpty()) {
        EXPECT_TRUE(result.ran || !result.compiled) << name.toStdString() << ": " << result.error.toStdString();
    } else {
        EXPECT_FALSE(result.ran);
        EXPECT_EQ(result.error, expected.runtime) << name.toStdString();
        EXPECT_EQ(result.errorRow, expected.runtimeRow) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Acceptance, testing::Range(1, 26),
    [](const testing::TestParamInfo<int> &info) { return "T" + std::to_string(info.param); });

} // namespace
