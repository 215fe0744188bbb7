/*
 * Wraps a QMediaPlayer in a widget with Play, Pause and Stop buttons and a progress bar. OpenFile
 * closes the previous file, checks the file and the back end, sets the source and starts the timer
 * that moves the bar. Close undoes all of that and disables the panel. Problems are caught either
 * at once in OpenFile or later through errorOccurred or InvalidMedia. Both paths go through fail,
 * and the m_failed flag, which OpenFile clears, makes sure each file is reported once. The
 * buttons' enabled states follow playbackStateChanged.
 */
#include "PlayerPanel.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>

namespace {

// How often the bar follows the position: often enough to move smoothly, rarely enough not to
// load the window.
constexpr int PositionInterval = 500;

// The text also serves as the tooltip, and the icon comes from the parent's style, so it matches
// the desktop theme.
QToolButton *makeButton(QWidget *parent, const char *name, const QString &text, QStyle::StandardPixmap icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

} // namespace

TPlayerPanel::TPlayerPanel(QWidget *parent)
    : QWidget(parent)
    , m_player(new QMediaPlayer(this))
    , m_output(new QAudioOutput(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("panelPlayer"));
    m_player->setAudioOutput(m_output);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *buttons = new QHBoxLayout;
    m_play = makeButton(this, "btnPlay", QStringLiteral("Play"), QStyle::SP_MediaPlay);
    m_pause = makeButton(this, "btnPause", QStringLiteral("Pause"), QStyle::SP_MediaPause);
    m_stop = makeButton(this, "btnStop", QStringLiteral("Stop"), QStyle::SP_MediaStop);
    for (QToolButton *button : {m_play, m_pause, m_stop})
        buttons->addWidget(button);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbPlayer"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(12);
    m_progress->setRange(0, 1); // a range of 0 to 0 would make the bar a busy indicator
    layout->addWidget(m_progress);

    connect(m_play, &QToolButton::clicked, m_player, &QMediaPlayer::play);
    connect(m_pause, &QToolButton::clicked, m_player, &QMediaPlayer::pause);
    connect(m_stop, &QToolButton::clicked, m_player, &QMediaPlayer::stop);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &TPlayerPanel::updateButtons);
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        // A duration of zero or less means it is still unknown, so the range stays as it is.
        // Longer durations are clamped to int: 2^31 ms is about 24.8 days.
        if (duration > 0)
            m_progress->setRange(0, int(qMin<qint64>(duration, std::numeric_limits<int>::max())));
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &reason) {
        if (!m_fileName.isEmpty()) // not about a file closed since
            fail(reason);
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // InvalidMedia can arrive as well as errorOccurred for the same fault; fail drops the
        // second report.
        if (status == QMediaPlayer::InvalidMedia && !m_fileName.isEmpty())
            fail(m_player->errorString());
    });
    m_timer->setInterval(PositionInterval);
    connect(m_timer, &QTimer::timeout, this, &TPlayerPanel::showPosition);
    // The panel stays disabled until a file opens. In the stopped state, updateButtons leaves only
    // Play enabled.
    setEnabled(false);
    updateButtons();
}

TPlayerPanel::~TPlayerPanel()
{
    // The back end may still report on the file; nothing of this panel may hear it any more.
    m_player->disconnect(this);
}

QMediaPlayer::PlaybackState TPlayerPanel::PlaybackState() const
{
    return m_player->playbackState();
}

bool TPlayerPanel::OpenFile(const QString &path)
{
    Close();
    setToolTip(QString());
    m_failed = false;
    // The name is set before the checks so that fail reports the path that failed, and so the
    // late-error handlers treat a file as open.
    m_fileName = path;
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        fail(QStringLiteral("The file cannot be read."));
        return false;
    }
    if (!m_player->isAvailable()) {
        fail(QStringLiteral("No media back end is available."));
        return false;
    }
    m_player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    // setSource can report some faults at once; others arrive later through the signals.
    if (m_player->error() != QMediaPlayer::NoError) {
        fail(m_player->errorString());
        return false;
    }
    setEnabled(true);
    m_timer->start();
    return true;
}

void TPlayerPanel::Close()
{
    m_timer->stop();
    m_player->stop();
    m_player->setSource(QUrl());
    m_fileName.clear();
    // A range of 0 to 1 with value 0 shows an empty bar. The next file's durationChanged sets the
    // real range.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    setEnabled(false);
}

void TPlayerPanel::fail(const QString &reason)
{
    // The back end tells of one fault in several ways; the user hears of it once.
    if (m_failed)
        return;
    // This stays set until the next OpenFile, so later signals about the same file are ignored.
    m_failed = true;
    m_timer->stop();
    setEnabled(false);
    setToolTip(reason);
    emit OpenFailed(m_fileName, reason);
}

void TPlayerPanel::updateButtons()
{
    const QMediaPlayer::PlaybackState state = m_player->playbackState();
    // For example, when paused, Play and Stop are enabled and Pause is disabled.
    m_play->setEnabled(state != QMediaPlayer::PlayingState);
    m_pause->setEnabled(state == QMediaPlayer::PlayingState);
    m_stop->setEnabled(state != QMediaPlayer::StoppedState);
}

void TPlayerPanel::showPosition()
{
    const qint64 position = m_player->position();
    // Until durationChanged arrives the maximum is 1, so a position such as 500 ms is not shown
    // rather than being clamped.
    if (position <= m_progress->maximum())
        m_progress->setValue(int(position));
}
