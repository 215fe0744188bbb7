#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

// Restores the default legacy code page after each test.
class CodePageTest : public ::testing::Test
{
protected:
    void TearDown() override { CodePage::setLegacyCodePage(CodePage::DefaultLegacyCodePage); }
};

TEST_F(CodePageTest, Windows1252RoundTripsEveryByte)
{
    QByteArray all;
    for (int byte = 1; byte < 256; ++byte)
        all.append(char(byte));
    const QString text = CodePage::fromLegacy(all);
    ASSERT_EQ(text.size(), all.size());
    EXPECT_EQ(text.at(0x80 - 1), QChar(0x20AC)); // euro sign
    EXPECT_EQ(text.at(0xE9 - 1), QChar(0xE9)); // e acute
    // The bytes Windows-1252 leaves undefined decode to the C1 controls of the same value.
    for (int hole : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text.at(hole - 1).unicode(), hole) << hole;
    bool lossless = false;
    EXPECT_EQ(CodePage::toLegacy(text, &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST_F(CodePageTest, UnmappableCharactersBecomeQuestionMarks)
{
    bool lossless = true;
    EXPECT_EQ(CodePage::toLegacy(QStringLiteral("Ä€Ж😀x"), &lossless), QByteArray("\xC4\x80??x"));
    EXPECT_FALSE(lossless);
}

TEST_F(CodePageTest, SelectsCodePagesByNameOrNumber)
{
    EXPECT_FALSE(CodePage::setLegacyCodePage("NO-SUCH-CODE-PAGE"));
    EXPECT_EQ(CodePage::legacyCodePage(), QByteArray("WINDOWS-1252"));
    ASSERT_TRUE(CodePage::setLegacyCodePage("1251"));
    EXPECT_EQ(CodePage::fromLegacy("\xCF\xF0\xE8\xE2\xE5\xF2"), QStringLiteral("Привет"));
    EXPECT_EQ(CodePage::toLegacy(QStringLiteral("Привет")), QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2"));
}

TEST_F(CodePageTest, MultiByteCodePage932)
{
    ASSERT_TRUE(CodePage::setLegacyCodePage("932"));
    const QByteArray shiftJis("\x93\xFA\x96\x7B\x8C\xEA"); // 日本語
    EXPECT_EQ(CodePage::fromLegacy(shiftJis), QStringLiteral("日本語"));
    EXPECT_EQ(CodePage::toLegacy(QStringLiteral("日本語")), shiftJis);
    // A lead byte cut off at the end of a field decodes to a replacement character, not a crash.
    EXPECT_EQ(CodePage::fromLegacy(QByteArray("A\x93")), QStringLiteral("A\uFFFD"));
}

TEST_F(CodePageTest, TextFilesAreUtf8WhenValidElseLegacy)
{
    EXPECT_EQ(CodePage::fromUtf8OrLegacy("Caf\xC3\xA9"), QStringLiteral("Café"));
    EXPECT_EQ(CodePage::fromUtf8OrLegacy("Caf\xE9"), QStringLiteral("Café"));
}

} // namespace
