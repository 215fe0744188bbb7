/*
 * Runs the dialog that fills tags from file names by a pattern of letters such as <A> and <T>, and
 * previews what each file of the scope would get. Editing the format or toggling a tag box only
 * restarts a single-shot timer; its timeout, SetFileScope and Execute rebuild the preview through
 * UpdatePreview. The preview asks PatternOperations for a fill plan over the scope's files and
 * turns each plan item into a row with its source, one cell per pattern letter and a note,
 * counting changed, unchanged, skipped and mismatched names. Execute loads the format and the
 * three tag choices and writes them back only when the user accepts.
 */
#include "FileToTagDialog.h"

#include "tags/NumberText.h"
#include "tags/PatternOperations.h"
#include "tags/TaggedFile.h"
#include "tags/id3v1/TagID3v1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

using namespace PatternDialogs;

namespace {

// A typing pause this long updates the preview; every key would redo it for every file.
constexpr int PreviewDelayMilliseconds = 150;

// Sets the object name and hands the widget back, so a widget can be made, named and stored in one
// expression.
template <typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The pattern letters, with the column heading of each, in the order the preview shows them.
const struct
{
    const char *letter;
    const char *heading;
} Letters[] = {{"A", "Artist"}, {"T", "Title"}, {"B", "Album"}, {"G", "Genre"}, {"K", "Track"}, {"Y", "Year"}};

// Where an ID3v1 tag would hold other values than the name gives: it keeps 30 characters of a
// text and stores a genre it does not list as "Other".
QStringList id3v1Differences(const TTagID3v1 &tag, const QList<std::pair<QString, QString>> &values)
{
    // The values go into a scratch tag given the file's tag through Assign, so what ID3v1 would
    // keep can be read back without calling SetValueByLetter on the file's own tag.
    TTagID3v1 scratch;
    scratch.Assign(tag);
    QHash<QString, QString> last; // the last value a letter gets is the one that stays
    for (const auto &[letter, value] : values) {
        scratch.SetValueByLetter(letter, value);
        last.insert(letter, value);
    }
    QStringList differences;
    // The loop compares only Title, Artist and Album; Genre is checked below, and Track and Year
    // never. A letter the name gave no value for yields no difference.
    for (const auto &[letter, heading, held] : {std::tuple {u"T", "Title", scratch.GetTitle()},
             std::tuple {u"A", "Artist", scratch.GetArtist()}, std::tuple {u"B", "Album", scratch.GetAlbum()}}) {
        const auto value = last.constFind(QString::fromUtf16(letter));
        if (value != last.cend() && *value != held)
            differences << QStringLiteral("%1 cut to 30 characters").arg(QLatin1StringView(heading));
    }
    if (const auto genre = last.constFind(QStringLiteral("G"));
        genre != last.cend() && *genre != scratch.GetGenreString())
        differences << QStringLiteral("Genre \"%1\"").arg(scratch.GetGenreString());
    return differences;
}

} // namespace

// Each doubled backslash in the source is a single backslash in the format; whether a format also
// reads the path is decided by HasFolderBoundary.
const QStringList TformFileToTag::BuiltInFormats {QStringLiteral("<T>"), QStringLiteral("<K>. <T>"),
    QStringLiteral("<A>\\<B>\\<T>"), QStringLiteral("<A> - <B> - <K> - <T>"), QStringLiteral("<A>\\<B>\\<K>. <T>"),
    QStringLiteral("<G>\\<A>\\<B>\\<T>")};

TformFileToTag::TformFileToTag(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("formFileToTag"));
    setWindowTitle(QStringLiteral("Copy filename to tag(s)"));
    auto *layout = new QVBoxLayout(this);

    auto *form = new QFormLayout;
    m_format = MakeFormatCombo(this, BuiltInFormats);
    auto *formatLabel = named(new QLabel(QStringLiteral("&Format:"), this), "labelFormat");
    formatLabel->setBuddy(m_format);
    form->addRow(formatLabel, m_format);
    form->addRow(QString(), MakePlainLabel(this, "labelLegend", QString::fromLatin1(Legend)));
    layout->addLayout(form);
    m_sourceType = MakePlainLabel(this, "labelSourceType");
    layout->addWidget(m_sourceType);

    auto *tags = named(new QGroupBox(QStringLiteral("Write to"), this), "gbTags");
    auto *tagsLayout = new QHBoxLayout(tags);
    m_id3v1 = named(new QCheckBox(QStringLiteral("ID3v&1 (MP3)"), tags), "cbID3v1");
    m_id3v2 = named(new QCheckBox(QStringLiteral("ID3v&2 (MP3)"), tags), "cbID3v2");
    m_vorbis = named(new QCheckBox(QStringLiteral("&Vorbis comment (Ogg, FLAC)"), tags), "cbVorbis");
    // All three tags start chosen; Execute then sets them from the caller.
    for (QCheckBox *box : {m_id3v1, m_id3v2, m_vorbis}) {
        box->setChecked(true);
        tagsLayout->addWidget(box);
    }
    tagsLayout->addStretch(1);
    layout->addWidget(tags);

    m_scope = MakePlainLabel(this, "labelScope");
    layout->addWidget(m_scope);
    m_preview = new TPreviewModel(this);
    m_view = MakePreviewView(this, m_preview);
    layout->addWidget(m_view, 1);
    m_summary = MakePlainLabel(this, "labelPreviewSummary");
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);

    m_previewTimer = new QTimer(this);
    m_previewTimer->setObjectName(QStringLiteral("timerPreview"));
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(PreviewDelayMilliseconds);
    connect(m_previewTimer, &QTimer::timeout, this, &TformFileToTag::UpdatePreview);
    connect(m_format, &QComboBox::editTextChanged, this, &TformFileToTag::formatChanged);
    for (QCheckBox *box : {m_id3v1, m_id3v2, m_vorbis})
        connect(box, &QCheckBox::toggled, m_previewTimer, qOverload<>(&QTimer::start));
    // Called once here, so the source-type label is filled and a first preview is scheduled before
    // any edit.
    formatChanged();
    resize(860, 540);
}

void TformFileToTag::SetFileScope(const TFileScope &scope)
{
    m_fileScope = scope;
    m_scope->setText(ScopeText(scope));
    // A new scope rebuilds the preview at once rather than through the timer.
    UpdatePreview();
}

bool TformFileToTag::Execute(QString &format, bool &useID3v1, bool &useID3v2, bool &useVorbis)
{
    m_format->setEditText(format);
    m_id3v1->setChecked(useID3v1);
    m_id3v2->setChecked(useID3v2);
    m_vorbis->setChecked(useVorbis);
    // Called directly because setting the same text again emits no change signal; the preview is
    // then rebuilt at once, so it is right when the dialog opens.
    formatChanged();
    UpdatePreview();
    m_format->setFocus();
    m_format->lineEdit()->selectAll();
    // On Cancel the four outputs keep the caller's values.
    if (exec() != QDialog::Accepted)
        return false;
    format = m_format->currentText();
    useID3v1 = m_id3v1->isChecked();
    useID3v2 = m_id3v2->isChecked();
    useVorbis = m_vorbis->isChecked();
    return true;
}

QStringList TformFileToTag::Formats() const
{
    return FormatItems(*m_format);
}

void TformFileToTag::SetFormats(const QStringList &formats)
{
    SetFormatItems(*m_format, formats);
}

void TformFileToTag::AddFormat(const QString &format)
{
    AddFormatItem(*m_format, format);
}

void TformFileToTag::formatChanged()
{
    m_sourceType->setText(PatternOperations::HasFolderBoundary(m_format->currentText())
            ? QStringLiteral("Tags will be created based upon filename and path.")
            : QStringLiteral("Tags will be created based upon filename."));
    m_previewTimer->start();
}

void TformFileToTag::UpdatePreview()
{
    // Stopping the timer keeps a pending timeout from building the same preview a second time.
    m_previewTimer->stop();
    const QString format = m_format->currentText();
    // A column for each letter the pattern holds.
    QStringList headers {QStringLiteral("Read from")};
    QStringList letters;
    // The columns follow the order of Letters, not of the pattern: for "<K>. <T>" the headers are
    // Read from, Title, Track and Tags.
    for (const auto &letter : Letters) {
        if (format.contains(QStringLiteral("<%1>").arg(QLatin1StringView(letter.letter)))) {
            letters << QString::fromLatin1(letter.letter);
            headers << QString::fromLatin1(letter.heading);
        }
    }
    headers << QStringLiteral("Tags");
    const auto plan = PatternOperations::PlanFillFromNames(
        m_fileScope.files, format, m_id3v1->isChecked(), m_id3v2->isChecked(), m_vorbis->isChecked());
    int changing = 0, unchanged = 0, skipped = 0, mismatched = 0;
    std::vector<TPreviewModel::TRow> rows;
    rows.reserve(plan.size());
    for (const PatternOperations::TFillPlanItem &item : plan) {
        TPreviewModel::TRow row;
        row.cells << item.source;
        QStringList notFound; // a separator of the pattern is missing in the name
        for (const QString &letter : std::as_const(letters)) {
            if (std::none_of(item.values.cbegin(), item.values.cend(),
                    [&letter](const auto &value) { return value.first == letter; }))
                notFound << headers.at(letters.indexOf(letter) + 1);
            QStringList found;
            for (const auto &[key, value] : item.values) {
                if (key != letter)
                    continue;
                const auto number = ParseDecimal(value);
                // Track and Year must parse as a non-negative decimal; a value that ParseDecimal
                // rejects, or one below zero, is shown with the ignored note.
                const bool ignored = (letter == u"K" || letter == u"Y") && (!number || *number < 0);
                // The last value a letter gets is the one that stays.
                found = QStringList {ignored ? value + QStringLiteral(" (not a number: ignored)") : value};
            }
            row.cells << found.value(0);
        }
        QStringList tags;
        if (item.id3v1)
            tags << QStringLiteral("ID3v1");
        if (item.id3v2)
            tags << QStringLiteral("ID3v2");
        if (item.vorbis)
            tags << QStringLiteral("Vorbis");
        // With no tag chosen the item is skipped; the note separates an MP3 or Vorbis file, whose
        // tags were all unchosen, from a file of another extension.
        if (tags.isEmpty()) {
            ++skipped;
            row.kind = TPreviewModel::TRowKind::Skipped;
            row.note = item.file->HasMP3Extension() || item.file->HasVorbisExtension()
                ? QStringLiteral("skipped: no tag of this file type is chosen")
                : QStringLiteral("skipped: %1 files have no tag filled from names").arg(item.file->Extension());
        } else if (!item.changes) {
            ++unchanged;
            row.kind = TPreviewModel::TRowKind::Unchanged;
            row.note = tags.join(QStringLiteral(", ")) + QStringLiteral(": unchanged");
        } else {
            ++changing;
            row.note = tags.join(QStringLiteral(", "));
        }
        // The ID3v1 differences are appended to changed and unchanged rows alike.
        if (item.id3v1) {
            const QStringList differences = id3v1Differences(item.file->TagID3v1(), item.values);
            if (!differences.isEmpty())
                row.note += QStringLiteral("; in ID3v1: ") + differences.join(QStringLiteral(", "));
        }
        // A mismatch replaces the kind of a changed or unchanged row but leaves its count in
        // place, so mismatched is counted on top of the three totals; skipped rows are never
        // marked.
        if (!notFound.isEmpty() && row.kind != TPreviewModel::TRowKind::Skipped) {
            ++mismatched;
            row.kind = TPreviewModel::TRowKind::Mismatch;
            row.note += QStringLiteral("; not in the name: ") + notFound.join(QStringLiteral(", "));
        }
        // The note becomes the last cell, under Tags, only after all of its parts are added.
        row.cells << row.note;
        rows.push_back(std::move(row));
    }
    m_preview->SetRows(headers, std::move(rows));
    QString summary = QStringLiteral("%1 changed, %2 unchanged, %3 skipped.").arg(changing).arg(unchanged).arg(skipped);
    if (mismatched > 0)
        summary += mismatched == 1
            ? QStringLiteral(" 1 name does not match the pattern: what it lacks is left as it is.")
            : QStringLiteral(" %1 names do not match the pattern: what they lack is left as it is.").arg(mismatched);
    m_summary->setText(summary);
    // The columns are fitted after every rebuild, as their number changes with the letters of the
    // format.
    fitColumns();
}

void TformFileToTag::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The columns are fitted again once the dialog is shown, after the preview that Execute built
    // before exec().
    fitColumns();
}

void TformFileToTag::fitColumns()
{
    FitPreviewColumns(*m_view, m_preview->columnCount() - 1);
}
