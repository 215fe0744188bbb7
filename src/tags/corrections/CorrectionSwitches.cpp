/*
 * Holds the one table of correction switches, plus the views on it that the settings, the
 * corrections and the command line use. The table's row order is the order the corrections run in.
 * StoredCorrectionSwitches reorders the stored rows by registryPosition and builds that list once,
 * on the first call. The command-line lookups match cliName without regard to letter case. A row
 * with a null registryName is left out of the stored list, and one with a null cliName is left out
 * of the command line.
 */
#include "CorrectionSwitches.h"

#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"

#include <algorithm>
#include <array>

namespace Corrections {
namespace {

using List = TTaggedFileList;
using File = TTaggedFile;
// A short alias so the table rows fit on one line each.
constexpr TCorrectionStage PerFile = TCorrectionStage::PerFile;

// clang-format off
const std::array<TCorrectionSwitch, 16> Table = {{
    // setting                               default stage     file step                            registry name               pos  --only name
    {&List::AutoAddTrackLength,              false, PerFile, &File::AutoAddTrackLength,              "AutoAddTrackLength",         2, "AutoAddTrackLength"},
    {&List::AutoChangeTagToPreferredVersion, false, PerFile, &File::AutoChangeTagToPreferredVersion, nullptr,                     -1, "AutoChangeTagToPreferredVersion"},
    {&List::AutoUppercaseFirstChar,          true,  PerFile, &File::AutoCorrectFirstCharUp,          "AutoUppercaseFirstChar",    12, "AutoUppercaseFirstChar"},
    {&List::AutoAddArtistURLs,               true,  PerFile, &File::AutoAddBandURLs,                 "AutoAddBandURLs",            3, "AutoAddArtistURLs"},
    {&List::AutoAddCoverArt,                 true,  PerFile, &File::AutoAddAlbumArt,                 "AutoAddCoverArt",            5, "AutoAddCoverArt"},
    {&List::AutoAddArtistLogo,               true,  PerFile, &File::AutoAddBandLogo,                 "AutoAddArtistLogo",          4, "AutoAddArtistLogo"},
    {&List::AutoAddMissingTag,               true,  PerFile, &File::AutoAddMissingTag,               "AutoAddMissingTag",          0, "AutoAddMissingTag"},
    {&List::AutoRemoveStrings,               true,  PerFile, &File::AutoRemoveUnwantedText,          "AutoRemoveStrings",         11, "AutoRemoveStrings"},
    {&List::AutoCorrectArtistGenres,         true,  PerFile, &File::AutoCorrectArtistGenres,         "AutoCorrectArtistGenres",   13, "AutoCorrectArtistGenres"},
    {&List::AutoCorrectDatesFromAlbum,       true,  PerFile, &File::AutoCorrectDatesFromAlbum,       "AutoCorrectDatesFromAlbum",  8, "AutoCorrectDatesFromAlbum"},
    {&List::AutoCorrectFilenameByTag,        true,  TCorrectionStage::PerFileAmongListed, &File::AutoCorrectFilenameByTag,        "AutoCorrectFilenameByTag",   7, "AutoCorrectFilenameByTag"},
    {&List::AutoCorrectURLs,                 true,  PerFile, &File::AutoCorrectURLs,                 "AutoCorrectURLs",            9, "AutoCorrectURLs"},
    {&List::AutoCorrectEncoderField,         true,  PerFile, &File::AutoCorrectEncoderField,         "AutoCorrectEncoderField",   10, "AutoCorrectEncoderField"},
    {&List::AutoAddTaggingTime,              true,  PerFile, &File::AutoAddTaggingTime,              "AutoAddTaggingTime",         6, "AutoAddTaggingTime"},
    {&List::AutoAddTrackCount,               true,  TCorrectionStage::AfterAllFiles,    nullptr,     "AutoAddTrackCount",          1, "AutoAddTrackCount"},
    {&List::AutoAddPublishers,               true,  TCorrectionStage::SingleActionOnly, nullptr,     "AutoAddPublisher",          14, nullptr},
}};
// clang-format on

} // namespace

// A view of the static table, valid for the whole run.
std::span<const TCorrectionSwitch> CorrectionSwitches()
{
    return Table;
}

const std::vector<const TCorrectionSwitch *> &StoredCorrectionSwitches()
{
    // Built once by a static local initializer. The pointers point into Table, which lives for the
    // whole run. std::sort is not stable, but the stored positions are distinct, so the write
    // order is fixed.
    static const std::vector<const TCorrectionSwitch *> stored = [] {
        std::vector<const TCorrectionSwitch *> result;
        for (const TCorrectionSwitch &entry : Table)
            if (entry.registryName)
                result.push_back(&entry);
        std::sort(result.begin(), result.end(),
            [](const auto *a, const auto *b) { return a->registryPosition < b->registryPosition; });
        return result;
    }();
    return stored;
}

const TCorrectionSwitch *FindCorrectionSwitchByCliName(const QString &name)
{
    // A linear search returning the first match. Rows without a command-line name are skipped
    // before the comparison.
    const auto found = std::find_if(Table.begin(), Table.end(), [&name](const TCorrectionSwitch &entry) {
        return entry.cliName && name.compare(QLatin1StringView(entry.cliName), Qt::CaseInsensitive) == 0;
    });
    return found == Table.end() ? nullptr : &*found;
}

QStringList CorrectionSwitchCliNames()
{
    QStringList names;
    for (const TCorrectionSwitch &entry : Table)
        if (entry.cliName)
            names << QLatin1StringView(entry.cliName);
    return names;
}

void EnableOnlyCorrections(TTaggedFileList &list, const QStringList &cliNames)
{
    // Every row with a cliName gets assigned, so each named switch that is not listed is turned
    // off. Names in cliNames that match no row change nothing. With {"autoaddcoverart"}, only
    // AutoAddCoverArt ends up true, and AutoAddPublishers keeps its value.
    for (const TCorrectionSwitch &entry : Table)
        if (entry.cliName)
            list.*entry.setting = cliNames.contains(QLatin1StringView(entry.cliName), Qt::CaseInsensitive);
}

} // namespace Corrections
