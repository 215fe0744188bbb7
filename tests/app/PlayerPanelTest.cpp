#include "app/PlayerPanel.h"

#include "WidgetTestSupport.h"
#include "common/TestSupport.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace WidgetTestSupport;

namespace {

// The media back end answers in its own time; long enough for a slow machine, never waited out
// when it answers.
constexpr int BackEndTimeout = 10000;

class PlayerPanelTest : public ::testing::Test
{
protected:
    bool enabled(const char *button) const { return child<QToolButton>(m_panel, button)->isEnabled(); }
    // A short real sound file of the corpus, or nothing.
    static std::optional<QString> soundFile()
    {
        const auto corpus = TestSupport::corpusDir();
        if (!corpus)
            return std::nullopt;
        return *corpus + QStringLiteral("/mutagen/silence-2s-PCM-44100-16-ID3v23.wav");
    }

    QApplication &m_application = application(); // before any widget
    QTemporaryDir m_dir;
    TPlayerPanel m_panel;
};

} // namespace

TEST_F(PlayerPanelTest, StartsDisabledWithItsButtons)
{
    EXPECT_EQ(m_panel.objectName(), QStringLiteral("panelPlayer"));
    EXPECT_FALSE(m_panel.isEnabled());
    EXPECT_EQ(child<QToolButton>(m_panel, "btnPlay")->text(), QStringLiteral("Play"));
    EXPECT_EQ(child<QToolButton>(m_panel, "btnPause")->text(), QStringLiteral("Pause"));
    EXPECT_EQ(child<QToolButton>(m_panel, "btnStop")->text(), QStringLiteral("Stop"));
    child<QProgressBar>(m_panel, "pbPlayer");
}

TEST_F(PlayerPanelTest, AMissingFileDisablesThePlayerAtOnce)
{
    QSignalSpy failures(&m_panel, &TPlayerPanel::OpenFailed);
    const QString missing = m_dir.filePath(QStringLiteral("gone.mp3"));
    EXPECT_FALSE(m_panel.OpenFile(missing));
    EXPECT_FALSE(m_panel.isEnabled());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().first().toString(), missing);
}

// What the back end cannot play disables the player when it finds out, without holding up the
// caller; the panel stays usable for the next file.
TEST_F(PlayerPanelTest, AFileThatIsNoSoundDisablesThePlayer)
{
    const QString text = m_dir.filePath(QStringLiteral("notes.mp3"));
    TestSupport::writeFile(text, QByteArray("These are notes, not sound.\n").repeated(200));
    QSignalSpy failures(&m_panel, &TPlayerPanel::OpenFailed);
    QElapsedTimer clock;
    clock.start();
    const bool opened = m_panel.OpenFile(text);
    EXPECT_LT(clock.elapsed(), 2000);
    if (opened)
        EXPECT_TRUE(failures.wait(BackEndTimeout)) << "the back end never refused the file";
    EXPECT_FALSE(m_panel.isEnabled());
    QTest::qWait(300); // the back end may tell of the same fault again
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().at(0).toString(), text);
    EXPECT_FALSE(failures.first().at(1).toString().isEmpty());
    m_panel.Close();
    EXPECT_TRUE(m_panel.FileName().isEmpty());
}

TEST_F(PlayerPanelTest, ASoundFileOpensReadyToPlay)
{
    const auto sound = soundFile();
    if (!sound)
        GTEST_SKIP() << "no corpus in this checkout";
    QSignalSpy failures(&m_panel, &TPlayerPanel::OpenFailed);
    if (!m_panel.OpenFile(*sound))
        GTEST_SKIP() << "this machine has no media back end for Qt Multimedia";
    EXPECT_TRUE(m_panel.isEnabled());
    EXPECT_TRUE(enabled("btnPlay"));
    EXPECT_FALSE(enabled("btnPause"));
    EXPECT_FALSE(enabled("btnStop"));
    // The bar's end is the file's length (two seconds) once the back end knows it.
    const QProgressBar *bar = child<QProgressBar>(m_panel, "pbPlayer");
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 1, BackEndTimeout);
    EXPECT_NEAR(bar->maximum(), 2000, 50);
    // Without a sound device the file still opens; only playing needs one.
    QTest::qWait(300);
    EXPECT_TRUE(failures.isEmpty()) << failures.value(0).value(1).toString().toStdString();
    EXPECT_TRUE(m_panel.isEnabled());

    m_panel.Close();
    EXPECT_FALSE(m_panel.isEnabled());
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PlayerPanelTest, PlayPauseAndStopFollowTheButtons)
{
    const auto sound = soundFile();
    if (!sound)
        GTEST_SKIP() << "no corpus in this checkout";
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "playing needs a sound device, and this machine has none";
    ASSERT_TRUE(m_panel.OpenFile(*sound));
    m_panel.show();
    QTest::mouseClick(child<QToolButton>(m_panel, "btnPlay"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_panel.PlaybackState(), QMediaPlayer::PlayingState, BackEndTimeout);
    EXPECT_FALSE(enabled("btnPlay"));
    EXPECT_TRUE(enabled("btnPause"));
    EXPECT_TRUE(enabled("btnStop"));
    const QProgressBar *bar = child<QProgressBar>(m_panel, "pbPlayer");
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, BackEndTimeout);
    QTest::mouseClick(child<QToolButton>(m_panel, "btnPause"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_panel.PlaybackState(), QMediaPlayer::PausedState, BackEndTimeout);
    QTest::mouseClick(child<QToolButton>(m_panel, "btnStop"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_panel.PlaybackState(), QMediaPlayer::StoppedState, BackEndTimeout);
    EXPECT_TRUE(enabled("btnPlay"));
    EXPECT_FALSE(enabled("btnStop"));
}
