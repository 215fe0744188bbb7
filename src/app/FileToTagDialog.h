#pragma once

#include "PatternPreview.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QTimer;
class QTreeView;

// Filename -> Tag: the pattern the names are read by and the tags that are filled; a preview
// shows the values each file's tags would get as the pattern is typed.
class TformFileToTag : public QDialog
{
    Q_OBJECT

public:
    static const QStringList BuiltInFormats;

    explicit TformFileToTag(QWidget *parent = nullptr);

    // The files the preview shows; kept until the next call.
    void SetFileScope(const PatternDialogs::TFileScope &scope);

    // Shows the values and waits. On OK writes them back and returns true.
    bool Execute(QString &format, bool &useID3v1, bool &useID3v2, bool &useVorbis);

    // The pattern items (the most recently used list).
    QStringList Formats() const;
    void SetFormats(const QStringList &formats);
    // Appends `format` unless it is an item already.
    void AddFormat(const QString &format);

    // Builds the preview now instead of after the typing pause.
    void UpdatePreview();
    const PatternDialogs::TPreviewModel &Preview() const { return *m_preview; }

protected:
    // The preview's columns fit the width the dialog is shown at.
    void showEvent(QShowEvent *event) override;

private:
    void formatChanged();
    void fitColumns();

    QComboBox *m_format = nullptr;
    QCheckBox *m_id3v1 = nullptr;
    QCheckBox *m_id3v2 = nullptr;
    QCheckBox *m_vorbis = nullptr;
    QLabel *m_sourceType = nullptr;
    QLabel *m_scope = nullptr;
    QLabel *m_summary = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    PatternDialogs::TPreviewModel *m_preview = nullptr;
    QTreeView *m_view = nullptr;
    QTimer *m_previewTimer = nullptr;
    PatternDialogs::TFileScope m_fileScope;
};
