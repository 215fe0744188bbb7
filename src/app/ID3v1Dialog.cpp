/*
 * Shows and edits ID3v1 values in one dialog, for one tag or for several files at once. The
 * constructor builds a grid row per field (an editable combo, the genre list or the track edit)
 * with an Apply box, and installs typing filters that keep each field within the bytes or digits
 * the tag holds. EditTag and EditMultiple fill the widgets, run the dialog and read it back; both
 * first call setMultiple, which clears the previous choices. EditID3v1OfSelection keeps the files
 * the edit reaches, gathers their common values through the list inside a selection scope, and
 * writes back only the fields the user applied and changed.
 */
#include "ID3v1Dialog.h"

#include "MessageTable.h"
#include "QuickTagHelper.h"
#include "TypingFilter.h"

#include "platform/CodePage.h"

#include "tags/Genres.h"
#include "tags/TagBase.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"
#include "tags/id3v1/TagID3v1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace {

// Byte limit of title, artist, album, and of a comment when the track is 0.
constexpr int TextLength = 30;
// A comment shares its last two bytes with the track number.
constexpr int CommentLengthWithTrack = 28;
// Digits a year may have.
constexpr int YearLength = 4;
// The largest track one byte holds; typing that would pass it is refused.
constexpr quint32 MaximumTrack = 255;

// Selects the whole text when the edit takes the focus, by key or by click.
class TSelectOnFocus : public QObject
{
public:
    // The filter is parented to the edit, so it is deleted with it.
    static void Install(QLineEdit &edit) { edit.installEventFilter(new TSelectOnFocus(edit)); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // With the edit as the timer's context, a call still pending when the edit is destroyed is
        // dropped.
        if (event->type() == QEvent::FocusIn)
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, watched, [edit = static_cast<QLineEdit *>(watched)] { edit->selectAll(); });
        // False lets the focus event still reach the edit.
        return false;
    }

private:
    explicit TSelectOnFocus(QLineEdit &edit)
        : QObject(&edit)
    { }
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

TformEditID3v1::TformEditID3v1(QWidget *parent)
    : QDialog(parent)
    , m_track(new QLineEdit(this))
{
    setObjectName(QStringLiteral("formEditID3v1"));
    // In the order the dialog shows them.
    const TField fields[] = {
        {qdfTitle, "Title:", "Title"},
        {qdfArtist, "Artist:", "Artist"},
        {qdfAlbum, "Album:", "Album"},
        {qdfComment, "Comment:", "Comment"},
        {qdfYear, "Year:", "Year"},
        {qdfGenre, "Genre:", "Genre"},
        {qdfTrackNo, "Track:", "Track"},
    };
    auto *grid = new QGridLayout;
    int row = 0;
    for (const TField &field : fields) {
        // The track edit is the input only on its own row; every other row replaces it with a new
        // combo.
        QWidget *input = m_track;
        if (field.field == qdfTrackNo) {
            m_track->setObjectName(QStringLiteral("editTrack"));
        } else {
            auto *combo = new QComboBox(this);
            const bool genre = field.field == qdfGenre;
            // Object names become "cbGenre" for the genre and "edit" plus the field name
            // otherwise, e.g. "editTitle".
            combo->setObjectName(QString::fromLatin1(genre ? "cbGenre" : "edit")
                + (genre ? QString() : QString::fromLatin1(field.name)));
            // The genre can only be picked from the list; the text fields are typed into, and
            // NoInsert keeps typed text out of their choice lists.
            combo->setEditable(!genre);
            if (!genre)
                combo->setInsertPolicy(QComboBox::NoInsert);
            // m_combos is indexed by field; the track's slot stays null, which lineOf and
            // setMultiple work around.
            m_combos[field.field] = combo;
            input = combo;
        }
        auto *apply = new QCheckBox(QStringLiteral("Apply"), this);
        apply->setObjectName(QStringLiteral("chkApply") + QString::fromLatin1(field.name));
        m_apply[field.field] = apply;
        auto *label = new QLabel(QString::fromLatin1(field.label), this);
        label->setBuddy(input);
        grid->addWidget(label, row, 0);
        grid->addWidget(input, row, 1);
        grid->addWidget(apply, row, 2);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    // Item index = genre byte.
    for (const char *name : ID3v1GenreNames)
        m_combos[qdfGenre]->addItem(QString::fromLatin1(name));

    // The fields hold bytes of the legacy code page: a character may take more than one.
    auto fits = [](const QString &text, int bytes) { return CodePage::toLegacy(text).size() <= bytes; };
    for (const TQuickDataField field : {qdfTitle, qdfArtist, qdfAlbum})
        TTypingFilter::Install(
            *lineOf(field), [fits](const QString &resulting, QChar) { return fits(resulting, TextLength); });
    // The limit follows the track as it is when the key is typed: with "5" in Track the comment
    // may take 28 bytes, with "" or "0" it may take 30.
    TTypingFilter::Install(*lineOf(qdfComment), [this, fits](const QString &resulting, QChar) {
        return fits(resulting, NumberOf(m_track->text()) != 0 ? CommentLengthWithTrack : TextLength);
    });
    TTypingFilter::Install(*lineOf(qdfYear),
        [](const QString &resulting, QChar typed) { return isDigit(typed) && resulting.size() <= YearLength; });
    TTypingFilter::Install(*m_track, [](const QString &resulting, QChar typed) {
        // At most three digits and a value of 255 or less: typing "6" after "25" would make 256
        // and is refused.
        return isDigit(typed) && resulting.size() <= 3 && resulting.toUInt() <= MaximumTrack;
    });
    // A number field is typed over whole: "0" stands for no value.
    for (QLineEdit *number : {lineOf(qdfYear), m_track})
        TSelectOnFocus::Install(*number);

    auto *note = new QLabel(QStringLiteral("An empty Year or Track is stored as 0."), this);
    note->setObjectName(QStringLiteral("labelNumbers"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addWidget(buttons);
    // 460 pixels wide, as short as the layout allows.
    resize(460, minimumSizeHint().height());
}

QLineEdit *TformEditID3v1::lineOf(TQuickDataField field) const
{
    // Track has its own edit; every other field is a combo's line edit, which only the editable
    // combos have, so this is not meant for the genre.
    return field == qdfTrackNo ? m_track : m_combos[field]->lineEdit();
}

quint32 TformEditID3v1::NumberOf(const QString &text)
{
    bool ok = false;
    // Trimmed first: " 7 " gives 7, while "" or "abc" fail to convert and give 0.
    const quint32 number = text.trimmed().toUInt(&ok);
    return ok ? number : 0;
}

void TformEditID3v1::setMultiple(bool multiple)
{
    for (QCheckBox *apply : m_apply) {
        // In single mode every Apply box is ticked and cannot be changed, so every field is
        // written; in multiple mode the caller's flags set them afterwards.
        apply->setChecked(!multiple);
        apply->setEnabled(multiple);
    }
    // A single tag has nothing to choose from.
    for (const TQuickDataField field : {qdfTitle, qdfArtist, qdfAlbum, qdfComment, qdfYear})
        m_combos[field]->clear();
}

bool TformEditID3v1::EditTag(TTagBase &tag)
{
    setMultiple(false);
    lineOf(qdfTitle)->setText(tag.GetTitle());
    lineOf(qdfArtist)->setText(tag.GetArtist());
    lineOf(qdfAlbum)->setText(tag.GetAlbum());
    m_track->setText(QString::number(tag.GetTrackNo()));
    const QString shownComment = tag.GetComment();
    lineOf(qdfComment)->setText(shownComment);
    lineOf(qdfYear)->setText(QString::number(tag.GetYear()));
    const quint8 genre = tag.GetGenre();
    // A genre past the list's end, such as 255, selects no entry.
    m_combos[qdfGenre]->setCurrentIndex(genre < m_combos[qdfGenre]->count() ? genre : -1);
    lineOf(qdfTitle)->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    tag.SetTitle(lineOf(qdfTitle)->text());
    tag.SetArtist(lineOf(qdfArtist)->text());
    tag.SetAlbum(lineOf(qdfAlbum)->text());
    // Set only when changed: a comment set anew is cut to 28 characters, and an ID3v1.0 comment
    // may hold 30.
    if (lineOf(qdfComment)->text() != shownComment)
        tag.SetComment(lineOf(qdfComment)->text());
    const int index = m_combos[qdfGenre]->currentIndex();
    // No entry selected is stored as 255.
    tag.SetGenre(index < 0 ? quint8(255) : quint8(index));
    tag.SetYear(NumberOf(lineOf(qdfYear)->text()));
    tag.SetTrackNo(NumberOf(m_track->text()));
    return true;
}

bool TformEditID3v1::EditMultiple(TID3v1EditValues &values)
{
    setMultiple(true);
    for (const TQuickDataField field : {qdfTitle, qdfArtist, qdfAlbum, qdfComment, qdfYear}) {
        m_combos[field]->addItems(values.choices[field]);
        // Adding items to an empty combo selects the first one; -1 undoes that so only the text
        // set below is shown.
        m_combos[field]->setCurrentIndex(-1);
    }
    lineOf(qdfTitle)->setText(values.title);
    lineOf(qdfArtist)->setText(values.artist);
    lineOf(qdfAlbum)->setText(values.album);
    lineOf(qdfComment)->setText(values.comment);
    lineOf(qdfYear)->setText(QString::number(values.year));
    m_track->setText(QString::number(values.trackNo));
    // No genre (255) selects no entry, as for a single tag, and stays no genre.
    m_combos[qdfGenre]->setCurrentIndex(values.genre < m_combos[qdfGenre]->count() ? values.genre : -1);
    for (int field = 0; field < QuickDataFieldCount; ++field)
        m_apply[field]->setChecked(values.apply[field]);
    lineOf(qdfTitle)->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    values.title = lineOf(qdfTitle)->text();
    values.artist = lineOf(qdfArtist)->text();
    values.album = lineOf(qdfAlbum)->text();
    values.comment = lineOf(qdfComment)->text();
    values.year = NumberOf(lineOf(qdfYear)->text());
    values.trackNo = NumberOf(m_track->text());
    const int genre = m_combos[qdfGenre]->currentIndex();
    // No selected entry gives NoGenre.
    values.genre = genre < 0 ? TTagID3v1::NoGenre : quint8(genre);
    for (int field = 0; field < QuickDataFieldCount; ++field)
        values.apply[field] = m_apply[field]->isChecked();
    return true;
}

QList<TTaggedFile *> EditID3v1OfSelection(QWidget &window, TformEditID3v1 &dialog, TTaggedFileList &list,
    const QList<TTaggedFile *> &selected, const TMessageTable &messages)
{
    auto tell = [&window](QMessageBox::Icon icon, const QString &text) {
        QMessageBox box(icon, QStringLiteral("Orlenta"), text, QMessageBox::Ok, &window);
        // Plain text keeps file names from being read as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    if (selected.isEmpty()) {
        tell(QMessageBox::Critical, messages.MessageText(QStringLiteral("TagEditNoFileSelected")));
        return {};
    }
    // Only files the ID3v1 edit reaches are kept, so files may be shorter than selected.
    QList<TTaggedFile *> files;
    for (TTaggedFile *file : selected)
        if (TQuickTagHelper::EditReaches(*file, qdcID3v1))
            files << file;
    if (files.isEmpty()) {
        tell(QMessageBox::Information,
            selected.size() == 1
                ? QStringLiteral("%1 cannot hold an ID3v1 tag: it has none and is no MP3 file.")
                      .arg(selected.first()->FilenameOnly())
                : QStringLiteral(
                    "None of the selected files can hold an ID3v1 tag: they have none and are no MP3 files."));
        return {};
    }
    // files is not empty and holds only selected files, so with one selected its first entry is
    // that file.
    if (selected.size() == 1) {
        TTaggedFile &file = *files.first();
        dialog.setWindowTitle(QStringLiteral("ID3v1: ") + file.FilePathRelative() + file.FilenameOnly());
        if (!dialog.EditTag(file.TagID3v1()))
            return {};
        // The list is told that the file changed.
        list.NotifyFilesChanged(files);
        return files;
    }

    dialog.setWindowTitle(QStringLiteral("ID3v1: ") + messages.MessageText(QStringLiteral("TagMultipleFilesSelected")));
    // The list's field functions work on the files the scope calls selected.
    const TQuickTagHelper::TSelectionScope scope(list, files);
    // first is the smallest list index among the files: files at rows 7 and 3 give 3, the start
    // counting begins at.
    int first = list.Count();
    for (TTaggedFile *file : std::as_const(files))
        first = std::min(first, list.IndexOf(file));
    TID3v1EditValues values;
    for (int f = 0; f < QuickDataFieldCount; ++f) {
        const auto field = TQuickDataField(f);
        QString value;
        bool identical = false;
        list.CountID3v1Field(field, first, int(files.size()), value, identical, true);
        // A field all files share starts with its Apply box ticked.
        values.apply[f] = identical;
        // Track and genre get no choice list: track has no combo and the genre's combo holds the
        // genre names.
        if (field != qdfTrackNo && field != qdfGenre)
            list.GetID3v1FieldValues(field, values.choices[f], true);
        const TTagID3v1 &firstTag = list.Item(first).TagID3v1();
        switch (field) {
        case qdfTitle:
            values.title = value;
            break;
        case qdfArtist:
            values.artist = value;
            break;
        case qdfAlbum:
            values.album = value;
            break;
        case qdfComment:
            values.comment = value;
            break;
        case qdfYear:
            // A shared number is read from the first file's tag; differing ones show 0, and the
            // genre falls back to the struct's default.
            values.year = identical ? firstTag.GetYear() : 0;
            break;
        case qdfTrackNo:
            values.trackNo = identical ? firstTag.GetTrackNo() : 0;
            break;
        case qdfGenre:
            values.genre = identical ? firstTag.GetGenre() : 12;
            break;
        }
    }
    // The values as shown are kept to tell the user's changes from what was there.
    const TID3v1EditValues shown = values;
    if (!dialog.EditMultiple(values))
        return {};
    // The fields as texts, in the order of TQuickDataField.
    auto textsOf = [](const TID3v1EditValues &v) {
        return std::array<QString, QuickDataFieldCount> {v.artist, v.title, v.album, QString::number(v.trackNo),
            QString::number(v.year), QString::number(v.genre), v.comment};
    };
    const auto texts = textsOf(values);
    const auto shownTexts = textsOf(shown);
    for (int f = 0; f < QuickDataFieldCount; ++f) {
        // A value every file has and the user left alone changes nothing; set anew, a comment of
        // 30 characters would be cut to 28.
        if (!values.apply[f] || (shown.apply[f] && texts[f] == shownTexts[f]))
            continue;
        // Numbers go in as decimal text, e.g. year 1999 as "1999".
        list.SetID3v1Field(TQuickDataField(f), texts[f], true);
    }
    return files;
}
