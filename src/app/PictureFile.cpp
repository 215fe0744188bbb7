/*
 * Loads a picture from disk or memory and accepts it only if its content decodes as JPEG, PNG, GIF
 * or BMP. Read checks the path and the size limit, reads the bytes and passes them to FromData.
 * FromData detects the format from the bytes, maps it to a MIME type, decodes the whole image and
 * records its pixel size. Every failure returns nothing and, if `error` is given, writes the
 * reason there.
 */
#include "PictureFile.h"

#include "QuickTagDelegate.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

std::optional<TPictureFile> TPictureFile::Read(const QString &fileName, QString *error)
{
    // Every failure path returns through this, so the reason is written only when the caller gave
    // somewhere to put it.
    auto fail = [error](const QString &reason) -> std::optional<TPictureFile> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const QFileInfo info(fileName);
    if (!info.isFile())
        return fail(QStringLiteral("The file does not exist."));
    // With MaximumBytes at 64 * 1024 * 1024, the message reads "more than 64 MiB".
    if (info.size() > MaximumBytes)
        return fail(QStringLiteral("The file is too large for a picture (more than %1 MiB).")
                        .arg(MaximumBytes / (1024 * 1024)));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The file cannot be read: %1").arg(file.errorString()));
    // Read at most one byte more than allowed: the file may have grown since it was looked at.
    const QByteArray data = file.read(MaximumBytes + 1);
    // A result of exactly MaximumBytes + 1 bytes means the file grew past the limit after the size
    // check.
    if (data.size() > MaximumBytes)
        return fail(QStringLiteral("The file is too large for a picture."));
    return FromData(data, error);
}

std::optional<TPictureFile> TPictureFile::FromData(const QByteArray &data, QString *error)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    TPictureFile picture;
    // MimeTypeOfFormat returns an empty string for every format except jpeg/jpg, png, gif and bmp,
    // so any other format is refused here.
    picture.mimeType = TQuickPictureCache::MimeTypeOfFormat(reader.format());
    if (picture.mimeType.isEmpty() || !reader.canRead()) {
        if (error)
            *error = QStringLiteral("This is no JPEG, PNG, GIF or BMP image.");
        return std::nullopt;
    }
    // The whole image must decode: a header alone makes no picture.
    const QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("The image cannot be read: %1").arg(reader.errorString());
        return std::nullopt;
    }
    // The bytes are kept only after a full decode succeeds, so a returned picture always has data,
    // a MIME type and a size.
    picture.pixels = image.size();
    picture.data = data;
    return picture;
}
