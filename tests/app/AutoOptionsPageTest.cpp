/*
 * Widget tests for TAutoOptionsPage. They check each check box's object name, caption, tooltip and
 * group title against a table, the grayed start of two tidying boxes, and that SwitchBoxes pairs
 * every stored correction switch with one box except the encoder field. They also check that
 * CopyFromFileList and CopyToFileList move each switch between file list and box. The fixture
 * builds a fresh file list over a temporary directory and a fresh page for each test.
 */
#include "app/AutoOptionsPage.h"

#include "WidgetTestSupport.h"
#include "tags/TaggedFileList.h"
#include "tags/corrections/CorrectionSwitches.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QTemporaryDir>
#include <QTest>

using namespace WidgetTestSupport;

namespace {

class AutoOptionsPageTest : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, so this one must stay above m_page for the
    // application to exist before the widget.
    QApplication &m_application = application(); // before any widget
    QTemporaryDir m_databases;
    // The list keeps its databases in the temporary directory, which goes away with the fixture.
    TTaggedFileList m_list {m_databases.path()};
    TAutoOptionsPage m_page;
};

struct BoxText
{
    const char *group;
    const char *name;
    const char *caption;
    const char *hint;
};

// Rows give group title, object name, caption and tooltip; since their count is compared with the
// page's boxes, each new box needs a row here.
const BoxText Texts[] = {
    {"Automatically add...", "cbAutoAddMissingTag", "Missing tag", "Will be copied from other available tag."},
    {"Automatically add...", "cbAutoAddTaggingTime", "Tagging time",
        "Current date & time will be set as tagging time."},
    {"Automatically add...", "cbAutoAddTrackCount", "Track count",
        "Will be calculated from number of album tracks in view."},
    {"Automatically add...", "cbAutoAddTrackLength", "Track length", "Will be read and calculated from Xing header"},
    {"Automatically add...", "cbAutoAddBandLogo", "Artist logo", "Will be taken from mp3 or application folder."},
    {"Automatically add...", "cbAutoAddBandURLs", "Artist URLs", "Will be taken from integrated URL database."},
    {"Automatically add...", "cbAutoAddAlbumArt", "Album art", "Will be taken from files in mp3 folder."},
    {"Automatically add...", "cbAutoAddPublisher", "Publisher", "Will be taken from files in mp3 folder."},
    {"Automatically correct...", "cbAutoCorrectFirstCharUp", "First char up",
        "Will make the first char of every string field uppercase."},
    {"Automatically correct...", "cbAutoCorrectDates", "Dates",
        "Years and recording dates will be taken from album name or filepath."},
    {"Automatically correct...", "cbAutoCorrectGenres", "Genres", "Will be taken from integrated genre database."},
    {"Automatically correct...", "cbAutoCorrectURLs", "URLs", "URLs will be formatted properly with http:// in front."},
    {"Automatically correct...", "cbAutoCorrectFilename", "Filename", "Filename will be created from tag."},
    {"Automatically correct...", "cbFileExtLowerCase", "Extensions lowercase",
        "File extensions will be changed to lowercase."},
    {"Automatically correct...", "cbAlbumNameFix", "Front pic names", "Changes Albumname.jpg to Albumname (front).jpg"},
    {"Automatically remove...", "cbAutoRemoveUnwantedText", "Unwanted text",
        "Texts from a pre-defined list will be removed."},
};

// A click on the box's indicator: the box is wider than its caption, and only the indicator and
// the caption take clicks.
void click(QCheckBox *box)
{
    // The point lies a few pixels in from the left at half the box's height, which is set only
    // once the page has been laid out.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

} // namespace

TEST_F(AutoOptionsPageTest, EveryBoxIsNamedCaptionedAndHintedInItsGroup)
{
    EXPECT_EQ(m_page.objectName(), QStringLiteral("tabAutoOptions"));
    // Equal counts mean the page has no box without a row here.
    EXPECT_EQ(m_page.findChildren<QCheckBox *>().size(), std::size(Texts));
    for (const BoxText &text : Texts) {
        const QCheckBox *box = child<QCheckBox>(m_page, text.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::fromUtf8(text.caption)) << text.name;
        EXPECT_EQ(box->toolTip(), QString::fromUtf8(text.hint)) << text.name;
        // The box's direct parent must be the group box, so a box wrapped in another widget inside
        // the group fails here.
        const auto *group = qobject_cast<QGroupBox *>(box->parentWidget());
        ASSERT_NE(group, nullptr) << text.name;
        EXPECT_EQ(group->title(), QString::fromUtf8(text.group)) << text.name;
    }
}

// The tidying boxes start every run asking; a click on one changes that box only.
TEST_F(AutoOptionsPageTest, TidyingBoxesStartGrayed)
{
    EXPECT_EQ(m_page.FileExtLowerCase(), Qt::PartiallyChecked);
    EXPECT_EQ(m_page.AlbumNameFix(), Qt::PartiallyChecked);
    // Shown, so the boxes get their real size before click aims at half their height.
    m_page.show();
    QCheckBox *albumNameFix = child<QCheckBox>(m_page, "cbAlbumNameFix");
    // From partly checked, the first click gives Checked and the second gives Unchecked.
    click(albumNameFix);
    EXPECT_EQ(m_page.AlbumNameFix(), Qt::Checked);
    EXPECT_EQ(m_page.FileExtLowerCase(), Qt::PartiallyChecked);
    click(albumNameFix);
    EXPECT_EQ(m_page.AlbumNameFix(), Qt::Unchecked);
    // The file list's own boxes have two states only.
    EXPECT_FALSE(child<QCheckBox>(m_page, "cbAutoCorrectURLs")->isTristate());
}

// Every stored switch but the encoder field's has exactly one box.
TEST_F(AutoOptionsPageTest, PairsEveryStoredSwitchButTheEncoderField)
{
    for (const Corrections::TCorrectionSwitch *stored : Corrections::StoredCorrectionSwitches()) {
        // Counts the boxes whose member pointer equals the stored switch's.
        const auto boxes = TAutoOptionsPage::SwitchBoxes();
        const auto count = std::count_if(boxes.begin(), boxes.end(),
            [stored](const TAutoOptionsPage::TSwitchBox &box) { return box.setting == stored->setting; });
        const bool encoderField = stored->setting == &TTaggedFileList::AutoCorrectEncoderField;
        // The registry name is streamed so that a failure names its switch.
        EXPECT_EQ(count, encoderField ? 0 : 1) << stored->registryName;
    }
}

// Each box moves its own switch, both ways, and nothing else.
TEST_F(AutoOptionsPageTest, CopiesEachBoxToItsSwitchAndBack)
{
    m_page.show();
    for (const TAutoOptionsPage::TSwitchBox &pair : TAutoOptionsPage::SwitchBoxes()) {
        SCOPED_TRACE(pair.name);
        for (const Corrections::TCorrectionSwitch &each : Corrections::CorrectionSwitches())
            m_list.*each.setting = true;
        m_list.*pair.setting = false;
        m_page.CopyFromFileList(m_list);
        for (const TAutoOptionsPage::TSwitchBox &other : TAutoOptionsPage::SwitchBoxes())
            EXPECT_EQ(child<QCheckBox>(m_page, other.name)->isChecked(), other.setting != pair.setting) << other.name;

        // The user turns it back on, and another switch off behind the page's back is put right.
        click(child<QCheckBox>(m_page, pair.name));
        m_list.*pair.setting = false;
        // The encoder field has no box, so CopyToFileList must leave it false.
        m_list.AutoCorrectEncoderField = false;
        m_page.CopyToFileList(m_list);
        EXPECT_TRUE(m_list.*pair.setting);
        EXPECT_FALSE(m_list.AutoCorrectEncoderField);
    }
    // These clicks are read back through the page's own getters rather than through
    // CopyToFileList.
    click(child<QCheckBox>(m_page, "cbAutoCorrectURLs"));
    click(child<QCheckBox>(m_page, "cbAutoCorrectGenres"));
    EXPECT_FALSE(m_page.AutoCorrectURLs());
    EXPECT_FALSE(m_page.AutoCorrectGenres());
}
