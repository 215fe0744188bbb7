#include "QuickTagDelegate.h"

#include "QuickTagHelper.h"
#include "QuickTagModel.h"

#include "tags/DisplayTables.h"
#include "tags/id3v2/ID3v2Entries.h"
#include "tags/id3v2/TagID3v2.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QDebug>
#include <QEvent>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <exception>

namespace {

// "image/jpg" is the usual misspelling, which every reader takes for JPEG: it is no wrong type.
bool sameMimeType(const QString &stored, const QString &truth)
{
    if (stored.compare(truth, Qt::CaseInsensitive) == 0)
        return true;
    return truth == QLatin1StringView("image/jpeg") && stored.compare(u"image/jpg", Qt::CaseInsensitive) == 0;
}

} // namespace

QString TQuickPictureCache::MimeTypeOfFormat(const QByteArray &format)
{
    const QByteArray name = format.toLower();
    if (name == "jpeg" || name == "jpg")
        return QStringLiteral("image/jpeg");
    if (name == "png" || name == "gif" || name == "bmp")
        return QStringLiteral("image/") + QString::fromLatin1(name);
    return {};
}

QPixmap TQuickPictureCache::Scaled(const TID3v2Picture &picture, const QSize &size)
{
    if (size.isEmpty())
        return {};
    auto found = m_entries.find(&picture);
    // Another picture may have taken the place of one that is gone.
    if (found != m_entries.end()
        && (found->dataSize != picture.PictureDataSize() || found->pictureType != picture.PictureType()
            || found->description != picture.Description()))
        found = m_entries.end();
    if (found == m_entries.end()) {
        Entry entry;
        entry.dataSize = picture.PictureDataSize();
        entry.pictureType = picture.PictureType();
        entry.description = picture.Description();
        ++m_decodes;
        QBuffer bytes;
        bytes.setData(picture.PictureData());
        bytes.open(QIODevice::ReadOnly);
        QImageReader reader(&bytes);
        const QString truth = MimeTypeOfFormat(reader.format());
        entry.image = reader.read();
        if (!entry.image.isNull() && !truth.isEmpty() && !sameMimeType(picture.MimeType(), truth)) {
            // The rows reach pictures through const records, but the picture belongs to a tag the
            // panel edits anyway: it is saved with the type its bytes have.
            auto &corrected = const_cast<TID3v2Picture &>(picture);
            corrected.SetMimeType(truth);
            corrected.OwnerTag().SetChanged(true);
        }
        // A large cover is kept at a size a panel can show, not at the size of the scan.
        if (entry.image.width() > MaxDecodedSide || entry.image.height() > MaxDecodedSide)
            entry.image
                = entry.image.scaled(MaxDecodedSide, MaxDecodedSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        found = m_entries.insert(&picture, entry);
    }
    if (found->image.isNull())
        return {};
    const QSize fitted = found->image.size().scaled(size, Qt::KeepAspectRatio);
    if (found->scaled.size() != fitted)
        found->scaled
            = QPixmap::fromImage(found->image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return found->scaled;
}

TQuickTagDelegate::TQuickTagDelegate(TQuickTagModel &model, QAbstractItemView &view, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_view(view)
{
    connect(&model, &QAbstractItemModel::modelReset, this, [this] { m_pictures.Clear(); });
    view.viewport()->installEventFilter(this);
}

bool TQuickTagDelegate::isImageRow(const QModelIndex &index) const
{
    const TQuickTagRecord *record = m_model.Record(index);
    return record && record->file && record->category == qdcID3v2Images && record->sub == TQuickTagModel::ImageRow;
}

void TQuickTagDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isImageRow(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    try {
        painter->fillRect(option.rect, option.palette.base());
        const TID3v2Picture *picture = TQuickTagHelper::Picture(*m_model.Record(index));
        if (!picture)
            return;
        const QPixmap pixmap = m_pictures.Scaled(*picture, option.rect.size());
        if (pixmap.isNull())
            return;
        QRect target(QPoint(), pixmap.size());
        target.moveCenter(option.rect.center());
        painter->drawPixmap(target, pixmap);
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("Orlenta Quickview.BeforeItemPaint: ") + QString::fromUtf8(error.what());
    }
}

QSize TQuickTagDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isImageRow(index))
        return QStyledItemDelegate::sizeHint(option, index);
    // Square: as high as the view is wide.
    const int side = std::max(1, m_view.viewport()->width());
    return {side, side};
}

bool TQuickTagDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport is no editor: none of its events go to the editor handling of the base.
    if (watched != m_view.viewport())
        return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::Resize && m_view.viewport()->width() != m_lastWidth) {
        m_lastWidth = m_view.viewport()->width();
        // The image rows take the new width as their height.
        if (const QModelIndex images = m_model.GroupRow(qdcID3v2Images);
            images.isValid() && m_model.rowCount(images) > 0)
            emit sizeHintChanged(QModelIndex());
    }
    return false;
}
