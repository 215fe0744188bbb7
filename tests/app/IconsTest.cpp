/*
 * Checks that the application's icons exist and are visibly drawn. Each icon is rendered to a
 * square ARGB image, and the share of pixels that are not fully transparent must pass a threshold.
 * The action test walks the action table and expects a drawing only for a fixed set of names and
 * for names starting with "aIntelli", with a null icon everywhere else. The row test also requires
 * the five file-kind icons to differ at 16 px.
 */
#include "app/Icons.h"
#include "app/MainActions.h"

#include "WidgetTestSupport.h"

#include <QImage>
#include <QPixmap>
#include <QSet>

#include <string>
#include <vector>

using namespace WidgetTestSupport;

namespace {

class IconsTest : public ::testing::Test
{
protected:
    IconsTest() { application(); }
};

QImage render(const QIcon &icon, int pixels)
{
    // Converting to ARGB32 gives every image one format, so qAlpha reads a real alpha channel and
    // the row test compares images like for like.
    return icon.pixmap(QSize(pixels, pixels)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Share of the pixels that are not fully transparent: a drawing that is missing, unreadable or
// placed outside its view box covers next to nothing.
double coverage(const QImage &image)
{
    int covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    // A null image has zero width and height, so it returns 0 rather than dividing by zero; for
    // example, 64 covered pixels of a 16×16 image give 0.25.
    return image.isNull() ? 0.0 : double(covered) / (image.width() * image.height());
}

void expectDrawn(const QIcon &icon, const std::string &what)
{
    ASSERT_FALSE(icon.isNull()) << what;
    for (int pixels : {16, 24}) {
        const QImage image = render(icon, pixels);
        EXPECT_EQ(image.size(), QSize(pixels, pixels)) << what;
        // At 16 px, 0.15 of 256 pixels is 38.4, so at least 39 pixels must be covered.
        EXPECT_GT(coverage(image), 0.15) << what << " at " << pixels << " px";
    }
}

} // namespace

// The toolbar, the script and the Intelli actions have icons, found by the names the action table
// really uses; the others have none.
TEST_F(IconsTest, ActionsOfTheTableHaveTheirIcons)
{
    const QSet<QString> withIcon = {"aSaveChanges", "aRefresh", "aFileOpTagToFilename", "aFileOpFilenameToTag",
        "aLookupAlbumArtwork", "aLookupArtistWebsite", "aLookupMusicBrainz", "aScriptExecute"};
    int intelli = 0;
    for (const auto &info : TMainActions::Table()) {
        const QString name = QString::fromLatin1(info.name);
        const QIcon icon = Icons::action(name);
        if (withIcon.contains(name) || name.startsWith("aIntelli")) {
            expectDrawn(icon, info.name);
            // Counts the Intelli entries so the check after the loop proves the prefix rule
            // matched at least one action.
            intelli += name.startsWith("aIntelli") ? 1 : 0;
        } else {
            EXPECT_TRUE(icon.isNull()) << info.name;
        }
    }
    EXPECT_GT(intelli, 0);
    EXPECT_TRUE(Icons::action("aNoSuchAction").isNull());
}

TEST_F(IconsTest, RowIconsAreDrawnAndTellTheKindsApart)
{
    const std::vector<Icons::Row> kinds
        = {Icons::Row::Mp3, Icons::Row::Ogg, Icons::Row::Flac, Icons::Row::Wav, Icons::Row::OtherFile};
    std::vector<QImage> drawn;
    for (Icons::Row kind : kinds) {
        expectDrawn(Icons::row(kind), "row " + std::to_string(int(kind)));
        drawn.push_back(render(Icons::row(kind), 16));
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        for (size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_NE(drawn[i], drawn[j]) << "rows " << i << " and " << j << " look alike";
    }
}

TEST_F(IconsTest, ApplicationIconIsDrawnAtDesktopSizes)
{
    expectDrawn(Icons::application(), "application");
    EXPECT_GT(coverage(render(Icons::application(), 256)), 0.3);
}
