#pragma once

#include "PatternPreview.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;
class QTreeView;

// Tag -> Filename: the pattern, the tag it is built from and, for a pattern with folders, the
// folder the files move below; a preview shows each file's new name as the pattern is typed.
class TformRenaming : public QDialog
{
    Q_OBJECT

public:
    static const QStringList BuiltInFormats;

    explicit TformRenaming(QWidget *parent = nullptr);

    // The files the preview shows; kept until the next call.
    void SetFileScope(const PatternDialogs::TFileScope &scope);

    // Shows the values and waits. On OK writes them back and returns true; `tagVersion` 1 is
    // ID3v1, 2 ID3v2, 3 Vorbis (another value leaves the choice as it was).
    bool Execute(QString &targetFolder, QString &format, quint8 &tagVersion);

    // The pattern items (the most recently used list).
    QStringList Formats() const;
    void SetFormats(const QStringList &formats);
    // Appends `format` unless it is an item already.
    void AddFormat(const QString &format);

    // Builds the preview now instead of after the typing pause.
    void UpdatePreview();
    const PatternDialogs::TPreviewModel &Preview() const { return *m_preview; }

public slots:
    // OK counts what is typed now, also when the typing pause has not yet passed: a folder OK
    // would refuse keeps the dialog open.
    void accept() override;

protected:
    // The preview's columns fit the width the dialog is shown at.
    void showEvent(QShowEvent *event) override;

private:
    void formatChanged();
    void fitColumns();
    quint8 tagVersion() const;

    QComboBox *m_format = nullptr;
    QRadioButton *m_id3v1 = nullptr;
    QRadioButton *m_id3v2 = nullptr;
    QRadioButton *m_vorbis = nullptr;
    QLabel *m_targetLocation = nullptr;
    QLineEdit *m_targetBase = nullptr;
    QLabel *m_scope = nullptr;
    QLabel *m_summary = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    PatternDialogs::TPreviewModel *m_preview = nullptr;
    QTreeView *m_view = nullptr;
    QTimer *m_previewTimer = nullptr;
    PatternDialogs::TFileScope m_fileScope;
};
