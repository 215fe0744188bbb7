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
#include <memory>

class QAbstractItemView;
class QDateEdit;
class QKeyEvent;
class QThreadPool;

namespace QuickTagEditors {
struct TEditorChoice;
}
class TID3v2Picture;
class TQuickTagModel;

// The pictures of the tag panel, decoded once from their bytes (the format as the content says,
// whatever the MIME type claims) and kept scaled to the size last drawn, so that scrolling and
// repainting decode nothing. Entries are known by the picture object and its size, type and
// description; a rebuild of the panel clears them.
//
// A large picture is decoded on a worker thread, so that showing a scan of several megabytes does
// not stall the window: until it is done the picture counts as pending and draws nothing, and then
// the ready handler asks for a repaint. A result that comes back after a rebuild, or for a picture
// that another has replaced, is dropped.
class TQuickPictureCache
{
public:
    TQuickPictureCache();
    ~TQuickPictureCache();
    TQuickPictureCache(const TQuickPictureCache &) = delete;
    TQuickPictureCache &operator=(const TQuickPictureCache &) = delete;

    // `picture` scaled into `size` keeping its proportions; null when its bytes are no image or
    // while its decoding runs. A picture whose MIME type says another format than its bytes gets
    // the true type, and its tag is marked changed.
    QPixmap Scaled(const TID3v2Picture &picture, const QSize &size);
    // Whether `picture` is being decoded on a worker thread.
    bool Pending(const TID3v2Picture &picture) const;
    // Called on the GUI thread when a decode on a worker thread has finished.
    void SetReadyHandler(std::function<void()> ready) { m_ready = std::move(ready); }
    // The MIME type of a format name QImageReader gives ("jpeg", "png", "gif", "bmp"); empty
    // for other formats.
    static QString MimeTypeOfFormat(const QByteArray &format);
    void Clear() { m_entries.clear(); }
    // How many pictures were decoded since the cache was made.
    int Decodes() const { return m_decodes; }

    // Pictures with more bytes than this are decoded on a worker thread.
    static constexpr quint32 BackgroundDecodeMinimum = 256 * 1024;
    // The threads those decodes run on.
    static QThreadPool &DecodePool();

private:
    struct Entry
    {
        quint32 dataSize = 0;
        quint8 pictureType = 0;
        QString description;
        // The request whose result the entry waits for; 0 once it has one.
        quint64 request = 0;
        QByteArray format; // as the bytes say; the MIME type is checked against it when drawn
        bool mimeTypeChecked = false;
        QImage image; // decoded, at most MaxDecodedSide pixels a side
        QPixmap scaled;
    };
    struct Decoded
    {
        QByteArray format;
        QImage image;
        QImage scaled; // `image` fitted into the size asked for
    };
    static constexpr int MaxDecodedSide = 1024;

    static Decoded decode(const QByteArray &bytes, const QSize &size);
    void startDecode(const TID3v2Picture &picture, Entry &entry, const QSize &size);
    void finished(const TID3v2Picture *key, quint64 request, const Decoded &result);
    bool fits(const Entry &entry, const TID3v2Picture &picture) const;

    QHash<const TID3v2Picture *, Entry> m_entries;
    int m_decodes = 0;
    quint64 m_lastRequest = 0;
    std::function<void()> m_ready;
    // Owns the watchers of running decodes; going first, it takes their results along with it.
    std::unique_ptr<QObject> m_watchers;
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
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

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
    // A comment's text, wrapped in the Data column: its row is as high as the text needs.
    bool isWrappedComment(const QModelIndex &index) const;
    // The rows whose height follows the view's width were measured for another one.
    void widthChanged();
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
