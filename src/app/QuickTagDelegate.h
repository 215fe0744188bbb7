#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

class QAbstractItemView;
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
class TQuickTagDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // `view` shows `model`; the delegate follows the width of its viewport.
    TQuickTagDelegate(TQuickTagModel &model, QAbstractItemView &view, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    const TQuickPictureCache &Pictures() const { return m_pictures; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isImageRow(const QModelIndex &index) const;

    TQuickTagModel &m_model;
    QAbstractItemView &m_view;
    mutable TQuickPictureCache m_pictures;
    int m_lastWidth = -1;
};
