/*
 * Builds the Auto page from one table of check boxes and moves their states to and from a
 * TTaggedFileList through member pointers. Each box gets its table name as its object name. Every
 * later access finds the box again by that name through box(), so the table's names are the only
 * link between building and copying. The boxes without a setting are three-state and are read only
 * through their own accessors.
 */
#include "AutoOptionsPage.h"

#include "platform/Exceptions.h"
#include "tags/TaggedFileList.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include <iterator>
#include <vector>

namespace {

using List = TTaggedFileList;

// One row of the page; rows appear in table order within their group.
struct TBoxInfo
{
    int group; // index into GroupCaptions
    const char *name;
    const char *caption;
    const char *hint;
    // The file list's switch the box stands for; null for the three-state tidying boxes.
    bool List::*setting;
};

// Object names of the group boxes, matched to GroupCaptions by index.
const char *const GroupNames[] = {"gbAutoAdd", "gbAutoCorrect", "gbAutoRemove"};
const char *const GroupCaptions[] = {"Automatically add...", "Automatically correct...", "Automatically remove..."};

// clang-format off
const TBoxInfo Boxes[] = {
    {0, "cbAutoAddMissingTag", "Missing tag", "Will be copied from other available tag.", &List::AutoAddMissingTag},
    {0, "cbAutoAddTaggingTime", "Tagging time", "Current date & time will be set as tagging time.", &List::AutoAddTaggingTime},
    {0, "cbAutoAddTrackCount", "Track count", "Will be calculated from number of album tracks in view.", &List::AutoAddTrackCount},
    {0, "cbAutoAddTrackLength", "Track length", "Will be read and calculated from Xing header", &List::AutoAddTrackLength},
    {0, "cbAutoAddBandLogo", "Artist logo", "Will be taken from mp3 or application folder.", &List::AutoAddArtistLogo},
    {0, "cbAutoAddBandURLs", "Artist URLs", "Will be taken from integrated URL database.", &List::AutoAddArtistURLs},
    {0, "cbAutoAddAlbumArt", "Album art", "Will be taken from files in mp3 folder.", &List::AutoAddCoverArt},
    {0, "cbAutoAddPublisher", "Publisher", "Will be taken from files in mp3 folder.", &List::AutoAddPublishers},
    {1, "cbAutoCorrectFirstCharUp", "First char up", "Will make the first char of every string field uppercase.", &List::AutoUppercaseFirstChar},
    {1, "cbAutoCorrectDates", "Dates", "Years and recording dates will be taken from album name or filepath.", &List::AutoCorrectDatesFromAlbum},
    {1, "cbAutoCorrectGenres", "Genres", "Will be taken from integrated genre database.", &List::AutoCorrectArtistGenres},
    {1, "cbAutoCorrectURLs", "URLs", "URLs will be formatted properly with http:// in front.", &List::AutoCorrectURLs},
    {1, "cbAutoCorrectFilename", "Filename", "Filename will be created from tag.", &List::AutoCorrectFilenameByTag},
    {1, "cbFileExtLowerCase", "Extensions lowercase", "File extensions will be changed to lowercase.", nullptr},
    {1, "cbAlbumNameFix", "Front pic names", "Changes Albumname.jpg to Albumname (front).jpg", nullptr},
    {2, "cbAutoRemoveUnwantedText", "Unwanted text", "Texts from a pre-defined list will be removed.", &List::AutoRemoveStrings},
};
// clang-format on

} // namespace

std::span<const TAutoOptionsPage::TSwitchBox> TAutoOptionsPage::SwitchBoxes()
{
    // Built on the first call from Boxes, keeping the 14 rows that have a setting, and kept for
    // the program's life, so the returned span stays valid.
    static const std::vector<TSwitchBox> pairing = [] {
        std::vector<TSwitchBox> result;
        for (const TBoxInfo &info : Boxes)
            if (info.setting)
                result.push_back({info.name, info.setting});
        return result;
    }();
    return pairing;
}

TAutoOptionsPage::TAutoOptionsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tabAutoOptions"));
    auto *layout = new QVBoxLayout(this);
    // Filled for every group before any box is placed; a row's group must be below the number of
    // captions.
    QVBoxLayout *groupLayouts[std::size(GroupCaptions)] {};
    for (size_t group = 0; group < std::size(GroupCaptions); ++group) {
        auto *groupBox = new QGroupBox(QString::fromUtf8(GroupCaptions[group]), this);
        groupBox->setObjectName(QString::fromLatin1(GroupNames[group]));
        groupLayouts[group] = new QVBoxLayout(groupBox);
        layout->addWidget(groupBox);
    }
    for (const TBoxInfo &info : Boxes) {
        // Created without a parent; adding it to the group's layout makes the group box its
        // parent.
        auto *check = new QCheckBox(QString::fromUtf8(info.caption));
        check->setObjectName(QString::fromLatin1(info.name));
        check->setToolTip(QString::fromUtf8(info.hint));
        // The tidying boxes are not stored: every run starts asking.
        const bool tidying = !info.setting;
        // Three-state boxes start grayed, the ask-each-time state; the rest start unchecked until
        // CopyFromFileList sets them.
        check->setTristate(tidying);
        check->setCheckState(tidying ? Qt::PartiallyChecked : Qt::Unchecked);
        groupLayouts[info.group]->addWidget(check);
    }
    // Below the groups the page stays empty.
    layout->addStretch(1);
}

// Throws Exception when no child box has that name; raised inside an event handler, it is reported
// by TOrlentaApplication::notify.
QCheckBox *TAutoOptionsPage::box(const char *name) const
{
    auto *found = findChild<QCheckBox *>(QString::fromLatin1(name));
    if (!found)
        throw Exception(QStringLiteral("The Auto page has no check box \"%1\".").arg(QString::fromLatin1(name)));
    return found;
}

void TAutoOptionsPage::CopyToFileList(TTaggedFileList &list) const
{
    // A checked box sets its switch to true and an unchecked one to false.
    for (const TSwitchBox &pair : SwitchBoxes())
        list.*pair.setting = box(pair.name)->isChecked();
}

void TAutoOptionsPage::CopyFromFileList(const TTaggedFileList &list)
{
    for (const TSwitchBox &pair : SwitchBoxes())
        box(pair.name)->setChecked(list.*pair.setting);
}

Qt::CheckState TAutoOptionsPage::FileExtLowerCase() const
{
    // Returns all three states: checked, grayed or unchecked.
    return box("cbFileExtLowerCase")->checkState();
}

Qt::CheckState TAutoOptionsPage::AlbumNameFix() const
{
    return box("cbAlbumNameFix")->checkState();
}

bool TAutoOptionsPage::AutoCorrectURLs() const
{
    // True only when the box is fully checked.
    return box("cbAutoCorrectURLs")->isChecked();
}

bool TAutoOptionsPage::AutoCorrectGenres() const
{
    return box("cbAutoCorrectGenres")->isChecked();
}
