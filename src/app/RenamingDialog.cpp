/*
 * Builds the renaming dialog: a format combo, a tag choice, a target folder field and a preview
 * table of what each file in scope would become. Changing the format, folder or tag restarts a
 * single-shot timer whose timeout runs UpdatePreview, which asks PatternOperations::PlanRenames
 * for a plan, turns each item into a row with a note, counts outcomes for the summary and enables
 * OK only when the target folder has no problem. Execute loads the caller's values, runs the
 * dialog modally and writes them back only on OK; SetFileScope picks the files the preview covers.
 */
#include "RenamingDialog.h"

#include "tags/PatternOperations.h"
#include "tags/TaggedFile.h"
#include "tags/TaggedFileList.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

using namespace PatternDialogs;
using PatternOperations::TRenameOutcome;

namespace {

// A typing pause this long updates the preview; every key would redo it for every file.
constexpr int PreviewDelayMilliseconds = 150;

// Sets the Qt object name and returns the same pointer, so a widget is created, named and stored
// in one expression.
template <typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// `path` below `base` without it, else whole.
QString relativeTo(const QString &path, const QString &base)
{
    // A plain, case-sensitive prefix cut: path "/music/a/x.mp3" with base "/music/" gives
    // "a/x.mp3"; an empty base returns the path unchanged.
    return !base.isEmpty() && path.startsWith(base) ? path.mid(base.size()) : path;
}

// ID3v2 falls through to the return after the switch, which also answers for any value outside the
// enum.
QString tagName(PatternOperations::TagChoice tag)
{
    switch (tag) {
    case PatternOperations::TagChoice::ID3v1:
        return QStringLiteral("ID3v1");
    case PatternOperations::TagChoice::Vorbis:
        return QStringLiteral("Vorbis comment");
    case PatternOperations::TagChoice::ID3v2:
        break;
    }
    return QStringLiteral("ID3v2");
}

} // namespace

// Preset patterns for the format combo.
const QStringList TformRenaming::BuiltInFormats {QStringLiteral("<T>"), QStringLiteral("<K>. <T>"),
    QStringLiteral("<A>\\<B>\\<T>"), QStringLiteral("<A>\\<B>\\<K>. <T>"), QStringLiteral("<G>\\<A>\\<B>\\<T>")};

TformRenaming::TformRenaming(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("formRenaming"));
    setWindowTitle(QStringLiteral("Orlenta - Renaming"));
    auto *layout = new QVBoxLayout(this);

    auto *form = new QFormLayout;
    m_format = MakeFormatCombo(this, BuiltInFormats);
    auto *formatLabel = named(new QLabel(QStringLiteral("&Format:"), this), "labelFormat");
    formatLabel->setBuddy(m_format);
    form->addRow(formatLabel, m_format);
    form->addRow(QString(), MakePlainLabel(this, "labelLegend", QString::fromLatin1(Legend)));
    layout->addLayout(form);

    auto *tags = named(new QGroupBox(QStringLiteral("Tag"), this), "gbTag");
    auto *tagsLayout = new QHBoxLayout(tags);
    m_id3v1 = named(new QRadioButton(QStringLiteral("ID3v&1"), tags), "rbID3v1");
    m_id3v2 = named(new QRadioButton(QStringLiteral("ID3v&2"), tags), "rbID3v2");
    m_vorbis = named(new QRadioButton(QStringLiteral("&Vorbis comment"), tags), "rbVorbis");
    // ID3v2 is the tag in use until Execute sets another.
    m_id3v2->setChecked(true);
    for (QRadioButton *button : {m_id3v1, m_id3v2, m_vorbis})
        tagsLayout->addWidget(button);
    tagsLayout->addStretch(1);
    layout->addWidget(tags);

    m_targetLocation = MakePlainLabel(this, "labelTargetLocation");
    layout->addWidget(m_targetLocation);
    auto *target = new QFormLayout;
    m_targetBase = named(new QLineEdit(this), "editTargetBase");
    auto *targetLabel = named(new QLabel(QStringLiteral("Rename/move in f&older:"), this), "labelTargetBase");
    targetLabel->setBuddy(m_targetBase);
    target->addRow(targetLabel, m_targetBase);
    layout->addLayout(target);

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

    // Single-shot with a restart on each change, so a burst of typing gives one preview
    // PreviewDelayMilliseconds after the last change.
    m_previewTimer = new QTimer(this);
    m_previewTimer->setObjectName(QStringLiteral("timerPreview"));
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(PreviewDelayMilliseconds);
    connect(m_previewTimer, &QTimer::timeout, this, &TformRenaming::UpdatePreview);
    // The format goes through formatChanged, which also updates the location label and the folder
    // field before starting the timer; the other inputs start the timer directly.
    connect(m_format, &QComboBox::editTextChanged, this, &TformRenaming::formatChanged);
    connect(m_targetBase, &QLineEdit::textChanged, m_previewTimer, qOverload<>(&QTimer::start));
    for (QRadioButton *button : {m_id3v1, m_id3v2, m_vorbis})
        connect(button, &QRadioButton::toggled, m_previewTimer, qOverload<>(&QTimer::start));
    // Makes the label and the folder field's enabled state match the starting format.
    formatChanged();
    resize(760, 540);
}

void TformRenaming::SetFileScope(const TFileScope &scope)
{
    m_fileScope = scope;
    m_scope->setText(ScopeText(scope));
    // Runs at once rather than after the delay.
    UpdatePreview();
}

// tagVersion 1, 2 and 3 select ID3v1, ID3v2 and Vorbis; any other value keeps the current choice.
// The preview is built at once so the dialog opens with a current table. On cancel the three
// references keep the caller's values.
bool TformRenaming::Execute(QString &targetFolder, QString &format, quint8 &tagVersion)
{
    m_targetBase->setText(targetFolder);
    m_format->setEditText(format);
    if (tagVersion >= 1 && tagVersion <= 3)
        (tagVersion == 1 ? m_id3v1 : tagVersion == 2 ? m_id3v2 : m_vorbis)->setChecked(true);
    formatChanged();
    UpdatePreview();
    m_format->setFocus();
    m_format->lineEdit()->selectAll();
    if (exec() != QDialog::Accepted)
        return false;
    targetFolder = m_targetBase->text();
    format = m_format->currentText();
    // this-> is needed because the parameter hides the member function.
    tagVersion = this->tagVersion();
    return true;
}

QStringList TformRenaming::Formats() const
{
    return FormatItems(*m_format);
}

void TformRenaming::SetFormats(const QStringList &formats)
{
    SetFormatItems(*m_format, formats);
}

void TformRenaming::AddFormat(const QString &format)
{
    AddFormatItem(*m_format, format);
}

quint8 TformRenaming::tagVersion() const
{
    // Anything that is neither ID3v1 nor ID3v2 counts as 3, the Vorbis choice.
    return m_id3v1->isChecked() ? 1 : m_id3v2->isChecked() ? 2 : 3;
}

void TformRenaming::formatChanged()
{
    const bool moving = PatternOperations::HasFolderBoundary(m_format->currentText());
    m_targetLocation->setText(moving ? QStringLiteral("Files will be renamed and moved to new folders.")
                                     : QStringLiteral("Files will be renamed in their folders."));
    // The target folder only matters when the format moves files, so the field is disabled
    // otherwise.
    m_targetBase->setEnabled(moving);
    m_previewTimer->start();
}

void TformRenaming::UpdatePreview()
{
    // A direct call cancels a pending timed one, so the same preview is not built twice.
    m_previewTimer->stop();
    const QString format = m_format->currentText();
    const bool moving = PatternOperations::HasFolderBoundary(format);
    // The folder is checked only when moving; without moving OK is always enabled here.
    const QString targetProblem = moving ? PatternOperations::TargetFolderProblem(m_targetBase->text()) : QString();
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(targetProblem.isEmpty());
    const QStringList headers {QStringLiteral("File"), QStringLiteral("New name"), QStringLiteral("Note")};
    // Without a list the table is emptied and the summary shows only the folder problem, if any.
    if (!m_fileScope.list) {
        m_preview->SetRows(headers, {});
        m_summary->setText(targetProblem);
        return;
    }
    const auto tag = PatternOperations::TagChoice(tagVersion());
    const auto plan
        = PatternOperations::PlanRenames(*m_fileScope.list, m_fileScope.files, format, m_targetBase->text(), tag);
    const QString base = m_fileScope.list->BasePath();
    // An empty folder field means the list's base path. The added slash lets relativeTo cut the
    // whole folder: "/out" becomes "/out/", so "/out/A/B.mp3" shows as "A/B.mp3".
    QString target = m_targetBase->text().isEmpty() ? base : QDir::cleanPath(m_targetBase->text());
    if (!target.endsWith(u'/'))
        target += u'/';
    int renamed = 0, unchanged = 0, skipped = 0, numbered = 0;
    std::vector<TPreviewModel::TRow> rows;
    rows.reserve(plan.size());
    for (const PatternOperations::TRenamePlanItem &item : plan) {
        TPreviewModel::TRow row;
        const QString oldName = relativeTo(item.oldName, base);
        // An empty new name leaves the cell blank; when not moving, the leading characters as many
        // as the file's FilePath are dropped from the new name.
        const QString newName = item.newName.isEmpty() ? QString()
            : moving                                   ? relativeTo(item.newName, target)
                                                       : item.newName.mid(item.file->FilePath().size());
        switch (item.outcome) {
        case TRenameOutcome::Renamed:
            ++renamed;
            // A number above 1 means the name was taken; such files count as both renamed and
            // numbered.
            row.kind = item.number > 1 ? TPreviewModel::TRowKind::Numbered : TPreviewModel::TRowKind::Changes;
            if (item.number > 1) {
                ++numbered;
                row.note = QStringLiteral("name taken: numbered (%1)").arg(item.number);
            }
            break;
        case TRenameOutcome::Unchanged:
            ++unchanged;
            row.kind = TPreviewModel::TRowKind::Unchanged;
            row.note = QStringLiteral("unchanged");
            break;
        case TRenameOutcome::NoTag:
            ++skipped;
            row.kind = TPreviewModel::TRowKind::Skipped;
            row.note = QStringLiteral("skipped: no %1 tag").arg(tagName(tag));
            break;
        case TRenameOutcome::EmptyName:
            ++skipped;
            row.kind = TPreviewModel::TRowKind::Skipped;
            row.note = QStringLiteral("skipped: the pattern gives an empty name or folder");
            break;
        case TRenameOutcome::LeavesTarget:
            ++skipped;
            row.kind = TPreviewModel::TRowKind::Skipped;
            row.note = QStringLiteral("skipped: a folder on the way is a link out of the target folder");
            break;
        case TRenameOutcome::BadTarget:
            ++skipped;
            row.kind = TPreviewModel::TRowKind::Skipped;
            row.note = QStringLiteral("skipped: the target folder is not usable");
            break;
        }
        // The trimming note follows any outcome note after "; "; a plain rename has none, so the
        // cutting note then stands alone.
        if (item.trimmed)
            row.note += (row.note.isEmpty() ? QString() : QStringLiteral("; "))
                + QStringLiteral("cut to %1 bytes").arg(PatternOperations::MaxNameBytes);
        row.cells = QStringList {oldName, newName, row.note};
        rows.push_back(std::move(row));
    }
    m_preview->SetRows(headers, std::move(rows));
    // For example 5 renamed with 1 numbered, 2 unchanged and none skipped gives "5 renamed, 2
    // unchanged, 0 skipped (1 numbered because the name was taken)."; a folder problem replaces
    // the whole text.
    QString summary = QStringLiteral("%1 renamed, %2 unchanged, %3 skipped").arg(renamed).arg(unchanged).arg(skipped);
    if (numbered > 0)
        summary += QStringLiteral(" (%1 numbered because the name was taken)").arg(numbered);
    summary += u'.';
    if (!targetProblem.isEmpty())
        summary = targetProblem;
    m_summary->setText(summary);
    fitColumns();
}

void TformRenaming::accept()
{
    // A pending timer means the preview and OK's state may be behind the input; running it now
    // makes the check below use the current input.
    if (m_previewTimer->isActive())
        UpdatePreview();
    // Whatever calls accept, the dialog closes only while OK is enabled.
    if (m_buttons->button(QDialogButtonBox::Ok)->isEnabled())
        QDialog::accept();
}

void TformRenaming::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Fits the columns again once the dialog is shown.
    fitColumns();
}

void TformRenaming::fitColumns()
{
    // Passes one less than the preview's column count.
    FitPreviewColumns(*m_view, m_preview->columnCount() - 1);
}
