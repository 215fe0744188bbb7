#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

// An image file read whole and checked: its bytes, the MIME type its content says (never its
// name) and its pixel size. Only the formats a tag picture is expected in are taken: JPEG, PNG,
// GIF and BMP.
struct TPictureFile
{
    QByteArray data;
    QString mimeType;
    QSize pixels;

    // Larger files are refused rather than read: no picture frame of a tag needs that much.
    static constexpr qint64 MaximumBytes = 64 * 1024 * 1024;

    // The file, or nothing with the reason in `error`.
    static std::optional<TPictureFile> Read(const QString &fileName, QString *error = nullptr);
    // The same check for bytes already in memory.
    static std::optional<TPictureFile> FromData(const QByteArray &data, QString *error = nullptr);
};
