#include "tags/corrections/CorrectionSwitches.h"
#include "FreshSettings.h"
#include "common/TestSupport.h"
#include "tags/TaggedFileList.h"

#include <gtest/gtest.h>

namespace {

using Corrections::CorrectionSwitches;
using Corrections::TCorrectionSwitch;

const QString Key = QStringLiteral("Software\\OrlentaTest\\OpenAutomation");

class CorrectionSwitchesTest : public FreshSettingsTest
{
protected:
    // The lines of one key in the settings file, header included.
    static QString storedKey(const QString &key)
    {
        const QString text = QString::fromUtf8(TestSupport::readFile(settingsFile()));
        const qsizetype start = text.indexOf(QStringLiteral("[HKEY_CURRENT_USER\\%1]").arg(key));
        if (start < 0)
            return QString();
        const qsizetype end = text.indexOf(QStringLiteral("\n["), start);
        return text.mid(start, end < 0 ? -1 : end - start).trimmed();
    }

    // A list with fresh defaults; its databases go to a folder of their own.
    std::unique_ptr<TTaggedFileList> freshList() { return std::make_unique<TTaggedFileList>(m_databases.path()); }

    QTemporaryDir m_databases;
};

// Settings files written by earlier versions must still be read, and theirs by ours: the names
// (two of them differ from the properties), the order and the defaults stay as they are.
TEST_F(CorrectionSwitchesTest, StoredFormatStaysAsItWas)
{
    const auto list = freshList();
    ASSERT_TRUE(list->SaveAutoCorrectSettingsToRegistry(HKEY_CURRENT_USER, Key));
    EXPECT_EQ(storedKey(Key),
        QStringLiteral("[HKEY_CURRENT_USER\\Software\\OrlentaTest\\OpenAutomation]\n"
                       "\"AutoAddMissingTag\"=dword:00000001\n"
                       "\"AutoAddTrackCount\"=dword:00000001\n"
                       "\"AutoAddTrackLength\"=dword:00000000\n"
                       "\"AutoAddBandURLs\"=dword:00000001\n"
                       "\"AutoAddArtistLogo\"=dword:00000001\n"
                       "\"AutoAddCoverArt\"=dword:00000001\n"
                       "\"AutoAddTaggingTime\"=dword:00000001\n"
                       "\"AutoCorrectFilenameByTag\"=dword:00000001\n"
                       "\"AutoCorrectDatesFromAlbum\"=dword:00000001\n"
                       "\"AutoCorrectURLs\"=dword:00000001\n"
                       "\"AutoCorrectEncoderField\"=dword:00000001\n"
                       "\"AutoRemoveStrings\"=dword:00000001\n"
                       "\"AutoUppercaseFirstChar\"=dword:00000001\n"
                       "\"AutoCorrectArtistGenres\"=dword:00000001\n"
                       "\"AutoAddPublisher\"=dword:00000001"));
    // The one switch that is not stored is off by default.
    EXPECT_FALSE(list->AutoChangeTagToPreferredVersion);
}

// Each switch alone: flipped, saved, loaded into a fresh list, where exactly that switch differs
// from its default (none for the switch that is not stored).
TEST_F(CorrectionSwitchesTest, EachSwitchAloneTravelsThroughTheSettings)
{
    for (const TCorrectionSwitch &flipped : CorrectionSwitches()) {
        SCOPED_TRACE(flipped.cliName ? flipped.cliName : flipped.registryName);
        const auto saved = freshList();
        (*saved).*flipped.setting = !flipped.defaultValue;
        ASSERT_TRUE(saved->SaveAutoCorrectSettingsToRegistry(HKEY_CURRENT_USER, Key));
        const auto loaded = freshList();
        ASSERT_TRUE(loaded->LoadAutoCorrectSettingsFromRegistry(HKEY_CURRENT_USER, Key));
        for (const TCorrectionSwitch &entry : CorrectionSwitches()) {
            const bool changed = &entry == &flipped && entry.registryName;
            EXPECT_EQ((*loaded).*entry.setting, changed != entry.defaultValue)
                << (entry.registryName ? entry.registryName : entry.cliName);
        }
    }
}

// `--only NAME` turns on exactly that correction, whatever the stored settings said, and leaves
// alone what the command line does not offer.
TEST_F(CorrectionSwitchesTest, OnlyTurnsOnExactlyTheNamedCorrection)
{
    for (const TCorrectionSwitch &named : CorrectionSwitches()) {
        if (!named.cliName)
            continue;
        const QString name = QString::fromLatin1(named.cliName).toLower(); // letter case is free
        EXPECT_EQ(Corrections::FindCorrectionSwitchByCliName(name), &named) << named.cliName;
        for (const bool before : {false, true}) {
            const auto list = freshList();
            for (const TCorrectionSwitch &entry : CorrectionSwitches())
                (*list).*entry.setting = before;
            Corrections::EnableOnlyCorrections(*list, {name});
            for (const TCorrectionSwitch &entry : CorrectionSwitches()) {
                const bool expected = entry.cliName ? &entry == &named : before;
                EXPECT_EQ((*list).*entry.setting, expected) << named.cliName << " / " << entry.registryName;
            }
        }
    }
    EXPECT_EQ(Corrections::FindCorrectionSwitchByCliName(QStringLiteral("AutoAddPublishers")), nullptr);
}

// The rule names users type must not change; the command line takes them, in the order the
// corrections run, from the table.
TEST_F(CorrectionSwitchesTest, CommandLineTakesItsRuleNamesFromTheTable)
{
    const QStringList names {"AutoAddTrackLength", "AutoChangeTagToPreferredVersion", "AutoUppercaseFirstChar",
        "AutoAddArtistURLs", "AutoAddCoverArt", "AutoAddArtistLogo", "AutoAddMissingTag", "AutoRemoveStrings",
        "AutoCorrectArtistGenres", "AutoCorrectDatesFromAlbum", "AutoCorrectFilenameByTag", "AutoCorrectURLs",
        "AutoCorrectEncoderField", "AutoAddTaggingTime", "AutoAddTrackCount"};
    EXPECT_EQ(Corrections::CorrectionSwitchCliNames(), names);

    const TestSupport::CliRun run
        = TestSupport::runCli({"autocorrect", m_databases.path(), "--only", "AutoAddCoverArt,Teleport"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("(rules: %1)").arg(names.join(QStringLiteral(", ")))))
        << run.err.toStdString();
}

} // namespace
