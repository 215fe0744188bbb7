#pragma once

#include "PictureFile.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the image dialog shows and returns.
struct TImageDialogValues
{
    QString fileName;
    QString description;
    quint8 pictureType = 0;
    // On OK with an editable file name: the image the name stands for, read and checked.
    std::optional<TPictureFile> picture;
};

// "ID3v2 tag image": a picture file with its description and type, for a new picture of ID3v2
// tags, or the description and type of a picture a tag already holds (whose bytes it then shows).
// OK needs an image it can read.
class TformImageHandling : public QDialog
{
    Q_OBJECT

public:
    explicit TformImageHandling(QWidget *parent = nullptr);

    // `pictureData` is the picture of a tag (null for a new one); with `fileNameEditable` the user
    // names or browses for the file.
    void Fill(const TImageDialogValues &values, const QByteArray *pictureData, bool fileNameEditable);
    // The values as the dialog holds them now.
    TImageDialogValues Values() const;

    static constexpr QSize PreviewSize {160, 161};

private:
    void fileNameChanged(const QString &fileName);
    void browse();
    void pickCover(quint8 type);
    // Shows `picture` (or says why there is none) and lets OK follow.
    void showPicture(const std::optional<TPictureFile> &picture, const QString &problem);

    QLineEdit *m_fileName;
    QPushButton *m_browse;
    QLineEdit *m_description;
    QComboBox *m_type;
    QLabel *m_preview;
    QLabel *m_info;
    QPushButton *m_ok;
    bool m_fileNameEditable = false;
    std::optional<TPictureFile> m_picture;
};

// Shows the dialog filled with `values` and writes the user's values back on OK; true then.
bool ShowImageDialog(QWidget *parent, TImageDialogValues &values, const QByteArray *pictureData, bool fileNameEditable);
