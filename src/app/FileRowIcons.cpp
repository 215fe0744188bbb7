#include "FileRowIcons.h"

#include "tags/TaggedFile.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"
#include "tags/wav/TagWave.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <array>

TFileRowIcon FileRowIconKind(const TTaggedFile &file)
{
    if (file.TagID3v1().TagExists() || file.TagID3v2().TagExists())
        return TFileRowIcon::Mp3;
    if (file.TagVorbis().TagExists()) {
        switch (file.TagVorbis().FileFormat()) {
        case vffOgg:
        case vffOpus:
            return TFileRowIcon::Ogg;
        case vffNativeFlac:
            return TFileRowIcon::Flac;
        case vffUnknown:
            break;
        }
        return TFileRowIcon::Generic;
    }
    if (file.TagWave().TagExists())
        return TFileRowIcon::Wave;
    return TFileRowIcon::Generic;
}

namespace {

// A coloured badge with the format's letter, drawn at `size` pixels.
QPixmap badge(const QColor &colour, QChar letter, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(140));
    painter.setBrush(colour);
    const qreal inset = size / 16.0;
    painter.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size / 5.0, size / 5.0);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(size * 11 / 16);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(letter));
    return pixmap;
}

QIcon makeIcon(TFileRowIcon kind)
{
    struct Look
    {
        QColor colour;
        QChar letter;
    };
    Look look;
    switch (kind) {
    case TFileRowIcon::Mp3:
        look = {QColor(0x2E, 0x6D, 0xB4), u'M'};
        break;
    case TFileRowIcon::Ogg:
        look = {QColor(0xD9, 0x7A, 0x1E), u'O'};
        break;
    case TFileRowIcon::Flac:
        look = {QColor(0x3C, 0x8D, 0x4A), u'F'};
        break;
    case TFileRowIcon::Wave:
        look = {QColor(0x8A, 0x4F, 0xB0), u'W'};
        break;
    case TFileRowIcon::Generic:
        return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    }
    QIcon icon;
    for (const int size : {16, 32})
        icon.addPixmap(badge(look.colour, look.letter, size));
    return icon;
}

} // namespace

QIcon FileRowIcon(TFileRowIcon kind)
{
    static std::array<QIcon, 5> icons;
    QIcon &icon = icons[size_t(kind)];
    if (icon.isNull())
        icon = makeIcon(kind);
    return icon;
}
