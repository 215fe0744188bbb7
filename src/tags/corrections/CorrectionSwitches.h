#pragma once

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

class TTaggedFile;
class TTaggedFileList;

namespace Corrections {

// When TTaggedFileList::AutoCorrect applies a switched correction.
enum class TCorrectionStage {
    PerFile, // by each file's AutoCorrect, in table order
    // As PerFile, but the rule compares the file with the other listed files: a caller that
    // corrects files while a load still lists more runs it, and every rule after it, once all
    // files are listed (TTaggedFile::AutoCorrectOnceListed).
    PerFileAmongListed,
    AfterAllFiles, // by the list once every file is done (the track counts need the whole album)
    SingleActionOnly, // stored, but AutoCorrect leaves it out: the rule runs only when asked for alone
};

// One Boolean switch of the automatic corrections: everything that reads or writes the switches
// (defaults, the stored settings, the corrections, the command line) takes it from here.
struct TCorrectionSwitch
{
    bool TTaggedFileList::*setting;
    bool defaultValue;
    TCorrectionStage stage;
    // The file's correction for a PerFile switch, else null.
    void (TTaggedFile::*step)();
    // The value name under the settings key, null when the switch is not stored. Two names differ
    // from the property: stored settings of earlier versions use them.
    const char *registryName;
    // Where the value goes when the switches are stored (0 first, -1 when not stored): the values
    // keep the order they always had in the settings file.
    int registryPosition;
    // The name `autocorrect --only` takes, null when the command line offers none.
    const char *cliName;
};

// Every switch, in the order the corrections are applied.
std::span<const TCorrectionSwitch> CorrectionSwitches();
// The stored switches in the order they are written.
const std::vector<const TCorrectionSwitch *> &StoredCorrectionSwitches();

// The switch `autocorrect --only` knows as `name` (letter case ignored), or null.
const TCorrectionSwitch *FindCorrectionSwitchByCliName(const QString &name);
// The names `--only` takes, in table order.
QStringList CorrectionSwitchCliNames();
// Turns on exactly the corrections `cliNames` name (letter case ignored) and off the others the
// command line offers; switches without a command-line name keep their value.
void EnableOnlyCorrections(TTaggedFileList &list, const QStringList &cliNames);

} // namespace Corrections
