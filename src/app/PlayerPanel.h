#pragma once

#include <QMediaPlayer>
#include <QString>
#include <QWidget>

class QAudioOutput;
class QProgressBar;
class QTimer;
class QToolButton;

// The audio player above the tag view: Play, Pause and Stop for the file in focus and a bar that
// follows the position. A file the player cannot open leaves it disabled; nothing of that ever
// stops the caller or throws. The media back end reads the file on its own: a failure it finds
// later also disables the player and is told through OpenFailed.
class TPlayerPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TPlayerPanel(QWidget *parent = nullptr);
    ~TPlayerPanel() override;

    // Closes the current file and opens `path`. Returns false, and disables the player, when the
    // file cannot be played as far as can be told at once (missing, unreadable, no media back end).
    bool OpenFile(const QString &path);
    // Stops and lets go of the file; the player is disabled until the next OpenFile.
    void Close();

    QString FileName() const { return m_fileName; }
    QMediaPlayer::PlaybackState PlaybackState() const;

signals:
    // The file could not be played; `reason` says why in the back end's words. Once per file.
    void OpenFailed(const QString &fileName, const QString &reason);

private:
    void fail(const QString &reason);
    void updateButtons();
    void showPosition();

    QMediaPlayer *m_player;
    QAudioOutput *m_output;
    QToolButton *m_play;
    QToolButton *m_pause;
    QToolButton *m_stop;
    QProgressBar *m_progress;
    QTimer *m_timer;
    QString m_fileName;
    bool m_failed = false;
};
