#pragma once

#include <QHash>
#include <QImage>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;
class QDateEdit;
class QKeyEvent;

namespace QuickTagEditors {
struct TEditorChoice;
}
class TID3v2Picture;
class TQuickTagModel;

// The pictures of the tag panel, decoded once from their bytes (the format as the content says,
// whatever the MIME type claims) and kept scaled to the size last drawn, so that scrolling and
// repainting decode nothing. Entries are known by the picture object and its size, type and
// description; a rebuild of the panel clears them.
class TQuickPictureCache
{
public:
    // `picture` scaled into `size` keeping its proportions; null when its bytes are no image. A
    // picture whose MIME type says another format than its bytes gets the true type, and its tag
    // is marked changed.
    QPixmap Scaled(const TID3v2Picture &picture, const QSize &size);
    // The MIME type of a format name QImageReader gives ("jpeg", "png", "gif", "bmp"); empty
    // for other formats.
    static QString MimeTypeOfFormat(const QByteArray &format);
    void Clear() { m_entries.clear(); }
    // How many pictures were decoded since the cache was made.
    int Decodes() const { return m_decodes; }

private:
    struct Entry
    {
        quint32 dataSize = 0;
        quint8 pictureType = 0;
        QString description;
        QImage image; // decoded, at most MaxDecodedSide pixels a side
        QPixmap scaled;
    };
    static constexpr int MaxDecodedSide = 1024;

    QHash<const TID3v2Picture *, Entry> m_entries;
    int m_decodes = 0;
};

// Draws the rows of the tag panel: an ID3v2 image row is a square as wide as the view, with its
// picture scaled into it; every other row is drawn as the style draws items.
//
// It also makes the in-place editors of the Data column (QuickTagEditors says which): an edit box
// with a key filter, a genre list, a genre combo box or a date picker. An edit starts with F2 or
// Enter, or when the current row moves to an entry row; Enter commits, Escape cancels, Up and
// Down end the edit and move to the neighbouring row. Only a value the user changed is handed to
// the commit handler.
class TQuickTagDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Applies a value to the selected files: (row, category, sub-kind, key, value); returns how
    // many files changed.
    using TCommitHandler = std::function<int(const QModelIndex &, int, int, const QString &, const QString &)>;

    // `view` shows `model`; the delegate follows the width of its viewport.
    TQuickTagDelegate(TQuickTagModel &model, QAbstractItemView &view, QObject *parent = nullptr);

    // Turns on editing: the keys and row changes of the view start edits, and edits end in `commit`.
    void EnableEditing(TCommitHandler commit);
    // Ends an edit under way as Enter would, so that what was typed is not lost to what comes next
    // (a save, a load, closing).
    void CommitOpenEditor();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    const TQuickPictureCache &Pictures() const { return m_pictures; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isImageRow(const QModelIndex &index) const;
    // Starts editing the Data column of `index`'s row when it has an editor; true when it did.
    bool startEdit(const QModelIndex &index);
    void currentRowChanged(const QModelIndex &current);
    bool viewKeyPress(QKeyEvent *event);
    bool editorKeyPress(QWidget *editor, QKeyEvent *event);
    void commitDate(QWidget *editor, const QModelIndex &index) const;
    static void openCalendar(QDateEdit &picker);
    QWidget *makeEditor(QWidget *parent, const QuickTagEditors::TEditorChoice &choice) const;

    TQuickTagModel &m_model;
    QAbstractItemView &m_view;
    mutable TQuickPictureCache m_pictures;
    int m_lastWidth = -1;
    TCommitHandler m_commit;
    // Set while the view handles typed text: its incremental search moves the current row, and
    // that starts no edit.
    bool m_searching = false;
    // The editor made last; null once the view has deleted it.
    mutable QPointer<QWidget> m_openEditor;
    mutable QPersistentModelIndex m_openIndex;
};
