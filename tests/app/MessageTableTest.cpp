/*
 * Tests the fixed message table and the free FormatMessage function that fills in message
 * placeholders. The table keeps 21 keyed messages in a set order, and an unknown key in a lookup
 * throws Exception. Raw text keeps %0D%0A line breaks on one line, while MessageText decodes them
 * into newlines. FormatMessage replaces numbered and plain placeholders in a single pass.
 */
#include "app/MessageTable.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

TEST(MessageTableTest, HoldsTheTwentyOneMessagesInOrder)
{
    const TMessageTable table;
    ASSERT_EQ(table.Entries().size(), 21);
    EXPECT_EQ(table.Entries().first().key, QStringLiteral("TagEditNoFileSelected"));
    EXPECT_EQ(table.Entries()[13].key, QStringLiteral("ConfirmationRemoveDSScript"));
    EXPECT_EQ(table.Entries().last().key, QStringLiteral("DialogArtistURLDefaultHTML"));
    EXPECT_EQ(table.MessageText(QStringLiteral("ConfirmationFileRename")),
        QStringLiteral("Do you want to rename \"%0:s\" to \"%1:s\"?"));
    EXPECT_EQ(table.MessageText(QStringLiteral("LoadingFilesWait")),
        QStringLiteral("Please wait while Orlenta is looking for files..."));
    // Looking up an unknown key throws rather than returning empty text.
    EXPECT_THROW(table.MessageText(QStringLiteral("NoSuchMessage")), Exception);
}

TEST(MessageTableTest, EncodedLineBreaksBecomeLineBreaks)
{
    TMessageTable table;
    EXPECT_EQ(table.MessageText(QStringLiteral("ConfirmationDBGenreRemoval")),
        QStringLiteral("Do you really want to remove the following default genres for artist %0:s?\n\n%1:s"));
    // A translation keeps its text on one line the same way.
    table.SetRawText(QStringLiteral("TagImageNew"), QStringLiteral("Neues%0D%0ABild"));
    // RawText returns the stored encoded form unchanged; only MessageText decodes the %0D%0A pair
    // into "\n".
    EXPECT_EQ(table.RawText(QStringLiteral("TagImageNew")), QStringLiteral("Neues%0D%0ABild"));
    EXPECT_EQ(table.MessageText(QStringLiteral("TagImageNew")), QStringLiteral("Neues\nBild"));
    // Setting text for an unknown key adds no entry, so the count stays 21.
    table.SetRawText(QStringLiteral("NoSuchMessage"), QStringLiteral("ignored"));
    EXPECT_EQ(table.Entries().size(), 21);
}

TEST(MessageTableTest, FormatsPlaceholdersOnce)
{
    struct Case
    {
        const char *format;
        QStringList arguments;
        const char *expected;
    };
    // Each case gives a format, its arguments and the expected text; the failure message names the
    // format.
    const Case cases[] = {
        {"add %0:s as a %1:s link for %2:s", {"http://a", "WOAR", "Band"}, "add http://a as a WOAR link for Band"},
        {"remove (%1:s) for %0:s", {"Band", "WPUB"}, "remove (WPUB) for Band"},
        {"name \"%s\" exists", {"x"}, "name \"x\" exists"},
        // A plain placeholder takes the argument after the one used last.
        {"%1:s then %s", {"a", "b", "c"}, "b then c"},
        // A value is never expanded again, whatever it holds.
        {"rename %0:s to %1:s", {"%1:s", "%s"}, "rename %1:s to %s"},
        {"100%% of %s", {"it"}, "100% of it"},
        // Without an argument a placeholder stays as written, and so does a lone "%".
        {"%0:s and %3:s", {"one"}, "one and %3:s"},
        {"50% off %", {}, "50% off %"},
    };
    for (const Case &each : cases)
        EXPECT_EQ(FormatMessage(QString::fromUtf8(each.format), each.arguments), QString::fromUtf8(each.expected))
            << each.format;
}
