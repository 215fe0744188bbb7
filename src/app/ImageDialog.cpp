/*
 * Builds the ID3v2 picture dialog: a file name with a browse button, a description, a picture type
 * list, and a preview with a size line. Fill sets the mode and the first picture. From then on
 * every change to the file name reads that file and hands the picture, or the reason it failed, to
 * showPicture, which keeps m_picture and turns OK on or off. Values reads the widgets back, and
 * ShowImageDialog runs Fill, exec and Values in that order for callers.
 */
#include "ImageDialog.h"

#include "tags/id3v2/ID3v2Tables.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TformImageHandling::TformImageHandling(QWidget *parent)
    : QDialog(parent)
    , m_fileName(new QLineEdit(this))
    , m_browse(new QPushButton(QStringLiteral("..."), this))
    , m_description(new QLineEdit(this))
    , m_type(new QComboBox(this))
    , m_preview(new QLabel(this))
    , m_info(new QLabel(this))
{
    setObjectName(QStringLiteral("formImageHandling"));
    setWindowTitle(QStringLiteral("ID3v2 tag image"));
    m_fileName->setObjectName(QStringLiteral("editFilename"));
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    // The button triggers a named action instead of calling browse directly, so anything that
    // finds aBrowse by object name starts the same browse.
    auto *browseAction = new QAction(QStringLiteral("..."), this);
    browseAction->setObjectName(QStringLiteral("aBrowse"));
    connect(browseAction, &QAction::triggered, this, &TformImageHandling::browse);
    connect(m_browse, &QPushButton::clicked, browseAction, &QAction::trigger);
    m_description->setObjectName(QStringLiteral("editDescription"));
    m_type->setObjectName(QStringLiteral("cbType"));
    // One entry per picture type, in type order, so a list index equals the stored type value;
    // Fill, Values and pickCover all rely on that.
    for (int type = 0; type < ID3v2PictureTypeCount; ++type)
        m_type->addItem(ID3v2ImageType(quint8(type)));
    m_preview->setObjectName(QStringLiteral("imgPreview"));
    m_preview->setFixedSize(PreviewSize);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    m_info->setObjectName(QStringLiteral("labelImageInfo"));
    m_info->setWordWrap(true);

    auto *front = new QPushButton(QStringLiteral("Cover (&front)"), this);
    front->setObjectName(QStringLiteral("btnCoverFront"));
    auto *back = new QPushButton(QStringLiteral("Cover (&back)"), this);
    back->setObjectName(QStringLiteral("btnCoverBack"));
    // pickCover gets a list index; each button's caption names the type it picks.
    connect(front, &QPushButton::clicked, this, [this] { pickCover(3); });
    connect(back, &QPushButton::clicked, this, [this] { pickCover(4); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept so that showPicture can turn OK off while a new picture cannot be read.
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(m_browse);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("File:"), fileRow);
    form->addRow(QStringLiteral("Description:"), m_description);
    form->addRow(QStringLiteral("Type:"), m_type);
    auto *covers = new QHBoxLayout;
    covers->addWidget(front);
    covers->addWidget(back);
    covers->addStretch();
    form->addRow(QString(), covers);
    auto *previewColumn = new QVBoxLayout;
    previewColumn->addWidget(m_preview);
    previewColumn->addWidget(m_info);
    previewColumn->addStretch();
    auto *body = new QHBoxLayout;
    body->addLayout(form, 1);
    body->addLayout(previewColumn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);
    m_info->setMaximumWidth(PreviewSize.width());

    // Connected once every widget exists, because fileNameChanged goes through showPicture, which
    // touches m_ok and both labels.
    connect(m_fileName, &QLineEdit::textChanged, this, &TformImageHandling::fileNameChanged);
    resize(560, 260);
}

void TformImageHandling::Fill(const TImageDialogValues &values, const QByteArray *pictureData, bool fileNameEditable)
{
    m_fileNameEditable = fileNameEditable;
    m_fileName->setReadOnly(!fileNameEditable);
    m_browse->setEnabled(fileNameEditable);
    // Cleared so that a Fill with neither bytes nor a name does not keep the picture of an earlier
    // fill.
    m_picture.reset();
    if (pictureData) {
        QString problem;
        showPicture(TPictureFile::FromData(*pictureData, &problem), problem);
    }
    // Set after the picture: a name that reads as an image shows that one instead.
    m_fileName->setText(values.fileName);
    // With neither bytes nor a name, setText may not emit textChanged (an empty text stays empty),
    // so this call clears the preview and sets OK itself.
    if (!pictureData && values.fileName.isEmpty())
        showPicture(std::nullopt, QString());
    m_description->setText(values.description);
    // A stored type at or beyond the list's count falls back to the first entry instead of leaving
    // the list without a current item.
    m_type->setCurrentIndex(values.pictureType < m_type->count() ? values.pictureType : 0);
}

TImageDialogValues TformImageHandling::Values() const
{
    TImageDialogValues values;
    values.fileName = m_fileName->text();
    values.description = m_description->text();
    // currentIndex is -1 only when nothing is current; the max turns that into 0 instead of 255
    // after the quint8 cast.
    values.pictureType = quint8(std::max(0, m_type->currentIndex()));
    // With a read-only name the tag keeps its own bytes, so no picture goes back to the caller.
    if (m_fileNameEditable)
        values.picture = m_picture;
    return values;
}

void TformImageHandling::fileNameChanged(const QString &fileName)
{
    // For a tag's picture the name is only shown: the setText in Fill must not replace the tag's
    // bytes with a read of that file.
    if (!m_fileNameEditable)
        return;
    if (fileName.isEmpty()) {
        showPicture(std::nullopt, QString());
        return;
    }
    QString problem;
    std::optional<TPictureFile> picture = TPictureFile::Read(fileName, &problem);
    showPicture(picture, problem);
}

void TformImageHandling::showPicture(const std::optional<TPictureFile> &picture, const QString &problem)
{
    m_picture = picture;
    if (picture) {
        QPixmap pixmap;
        // boundedTo keeps small images at their own size. A 640x480 image is bounded to 160x161
        // and, keeping its aspect ratio, drawn at 160x120; a 100x50 image stays 100x50.
        pixmap.loadFromData(picture->data);
        m_preview->setPixmap(
            pixmap.scaled(PreviewSize.boundedTo(pixmap.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_info->setText(
            QStringLiteral("%1 x %2 pixels, %3")
                .arg(picture->pixels.width())
                .arg(picture->pixels.height())
                .arg(QLocale().formattedDataSize(picture->data.size(), 1, QLocale::DataSizeTraditionalFormat)));
    } else {
        m_preview->setPixmap(QPixmap());
        m_info->setText(problem);
    }
    // A picture a tag holds keeps its bytes whatever they are; a new one must be an image.
    m_ok->setEnabled(!m_fileNameEditable || m_picture.has_value());
}

void TformImageHandling::browse()
{
    const QString start = QFileInfo(m_fileName->text()).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Please select image..."), start,
        QStringLiteral("Image files (*.jpg *.jpeg *.png *.gif *.bmp);;JPEG Image File (*.jpg *.jpeg)"));
    // Setting the text emits textChanged, which reads and previews the chosen file; a cancelled
    // file dialog returns an empty name and changes nothing.
    if (!chosen.isEmpty())
        m_fileName->setText(chosen);
}

void TformImageHandling::pickCover(quint8 type)
{
    // Picking a cover also overwrites any description the user typed with the caption of that
    // type.
    m_type->setCurrentIndex(type);
    m_description->setText(m_type->itemText(type));
}

bool ShowImageDialog(QWidget *parent, TImageDialogValues &values, const QByteArray *pictureData, bool fileNameEditable)
{
    // A new dialog on the stack for each call, so nothing from an earlier picture carries over.
    TformImageHandling dialog(parent);
    dialog.Fill(values, pictureData, fileNameEditable);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // values is written only on OK; after Cancel the caller's values stay as they were.
    values = dialog.Values();
    return true;
}
