/*
 * Two dialogs each edit one database entry for an artist: one edits a link, the other a genre
 * list. Both build their form from shared helpers and let checkValues keep OK disabled while the
 * artist cannot be stored. In Execute, each loads the caller's values and runs modally. Only on OK
 * does it write the edited values back through the reference arguments, after oneLine has
 * flattened them.
 */
#include "DatabaseDialogs.h"

#include "tags/DisplayTables.h"
#include "tags/id3v2/ID3v2Tables.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// The buttons close the dialog with Accepted or Rejected, which Execute tests.
QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The databases are line files: a line break in a value would start another entry.
QString oneLine(const QString &text)
{
    // Worked example: "a\r\nb " becomes "a  b": each break turns into a space, then the ends are
    // trimmed.
    QString line = text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    return line.trimmed();
}

// Keeps OK to values the database file can hold, and says why when it cannot: the file line
// begins with the artist and "=", so neither an empty artist nor one with "=" comes back as typed.
void checkValues(QDialog *dialog, QDialogButtonBox *buttons, const std::function<QString()> &problem,
    const QList<QLineEdit *> &edits)
{
    auto *label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("labelProblem"));
    label->setWordWrap(true);
    auto update = [buttons, label, problem] {
        const QString text = problem();
        label->setText(text);
        label->setVisible(!text.isEmpty());
        buttons->button(QDialogButtonBox::Ok)->setEnabled(text.isEmpty());
    };
    // Reruns the problem check on each text change; buttons is the connection's context, so the
    // connection ends when the buttons are destroyed.
    for (QLineEdit *edit : edits)
        QObject::connect(edit, &QLineEdit::textChanged, buttons, update);
    // Puts the label between the form and the buttons; inserting at index 1 expects the dialog's
    // layout to be a box layout with the form already at index 0.
    static_cast<QBoxLayout *>(dialog->layout())->insertWidget(1, label);
    // Run once now so that an empty artist disables OK before any typing.
    update();
}

QString artistProblem(const QString &artist)
{
    // Whitespace alone counts as empty.
    if (artist.trimmed().isEmpty())
        return QStringLiteral("Please enter the artist.");
    if (artist.contains(u'='))
        return QStringLiteral("An artist name cannot hold \"=\" in the database.");
    return {};
}

QLineEdit *namedEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

// --- Links ---------------------------------------------------------------------------------------

TformDBURL::TformDBURL(QWidget *parent)
    : QDialog(parent)
    , m_artist(namedEdit(this, "editArtist"))
    , m_url(namedEdit(this, "editURL"))
    , m_type(new QComboBox(this))
{
    setObjectName(QStringLiteral("formDBURL"));
    setWindowTitle(QStringLiteral("Orlenta: URL properties"));
    m_type->setObjectName(QStringLiteral("editType"));
    m_type->setEditable(true);
    // Editable so a type outside the list can be typed; NoInsert keeps Enter from adding it as an
    // item.
    m_type->setInsertPolicy(QComboBox::NoInsert);
    // Every URL frame, "WOAR=Official artist/performer webpage".
    const auto names = CurrentDisplayTable(TDisplayTableId::ID3v2TagInfos);
    // names->text(i) is read by the same index as infos[i], so the two tables must line up.
    const TID3v2TagInfo *infos = ID3v2TagInfos();
    for (int i = 0; i < ID3v2TagInfoCount; ++i)
        if (infos[i].kind == fkURL)
            m_type->addItem(QString::fromLatin1(infos[i].identifier) + u'=' + names->text(i));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Artist:"), m_artist);
    form->addRow(QStringLiteral("Website:"), m_url);
    form->addRow(QStringLiteral("Type:"), m_type);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    QDialogButtonBox *buttons = okCancel(this);
    layout->addWidget(buttons);
    checkValues(this, buttons,
        [this] {
            if (QString problem = artistProblem(m_artist->text()); !problem.isEmpty())
                return problem;
            // The type ends at the first ":" of the line.
            if (LinkType().contains(u':'))
                return QStringLiteral("A link type cannot hold \":\".");
            return QString();
        },
        {m_artist, m_type->lineEdit()});
    // Width fixed at 480, height kept to the smallest the layout allows.
    resize(480, minimumSizeHint().height());
}

bool TformDBURL::Execute(QString &artist, QString &url, QString &linkType)
{
    m_artist->setText(artist);
    m_url->setText(url);
    ShowLinkType(linkType);
    m_artist->setFocus();
    // On cancel the arguments stay as passed.
    if (exec() != QDialog::Accepted)
        return false;
    artist = oneLine(m_artist->text());
    url = oneLine(m_url->text());
    linkType = oneLine(LinkType());
    return true;
}

void TformDBURL::ShowLinkType(const QString &linkType)
{
    // Worked example: "WOAR" has no exact item, so the loop picks the item whose part before "="
    // is "WOAR"; a type matching nothing, such as "Shop", is shown as edit text.
    int found = m_type->findText(linkType, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    for (int i = 0; found < 0 && i < m_type->count(); ++i)
        if (m_type->itemText(i).section(u'=', 0, 0) == linkType)
            found = i;
    if (found >= 0)
        m_type->setCurrentIndex(found);
    else
        m_type->setEditText(linkType);
}

QString TformDBURL::LinkType() const
{
    // The text before the first "=", or the whole text when it has none, so a typed custom type
    // comes back as typed.
    return m_type->currentText().section(u'=', 0, 0);
}

// --- Genres --------------------------------------------------------------------------------------

TformDBGenres::TformDBGenres(QWidget *parent)
    : QDialog(parent)
    , m_artist(namedEdit(this, "editArtist"))
    , m_genres(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("formDBGenres"));
    setWindowTitle(QStringLiteral("Orlenta: Genres"));
    m_genres->setObjectName(QStringLiteral("memoGenres"));
    // Tab moves the focus instead of entering a tab character.
    m_genres->setTabChangesFocus(true);
    // No wrapping, so each visible line is one genre.
    m_genres->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Artist:"), m_artist);
    form->addRow(QStringLiteral("Genres:"), m_genres);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    QDialogButtonBox *buttons = okCancel(this);
    layout->addWidget(buttons);
    checkValues(this, buttons, [this] { return artistProblem(m_artist->text()); }, {m_artist});
    resize(360, 300);
}

bool TformDBGenres::Execute(QString &artist, QStringList &genres)
{
    m_artist->setText(artist);
    m_genres->setPlainText(genres.join(u'\n'));
    m_artist->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    artist = oneLine(m_artist->text());
    genres.clear();
    // One genre per line; blank lines are dropped and each kept line is trimmed, which also
    // removes a \r left by a pasted line break.
    for (const QString &line : m_genres->toPlainText().split(u'\n'))
        if (!line.trimmed().isEmpty())
            genres << line.trimmed();
    return true;
}
