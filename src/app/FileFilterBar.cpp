/*
 * Builds the quick filter bar and wires it to the file view: each text change sets the view's
 * filter text, and the view's count signal updates the label.
 */
#include "FileFilterBar.h"

#include "FileView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TFileFilterBar::TFileFilterBar(TFileView &view, QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("panelFilter"));
    m_edit->setObjectName(QStringLiteral("edFilter"));
    m_edit->setPlaceholderText(QStringLiteral("Filter by name, path, title, artist or album"));
    m_edit->setClearButtonEnabled(true);
    m_count->setObjectName(QStringLiteral("lblFilterCount"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_count);

    connect(m_edit, &QLineEdit::textChanged, &view, &TFileView::SetFilterText);
    connect(&view, &TFileView::MatchingFileCountChanged, this, &TFileFilterBar::showCount);
    const TFileViewModel *model = view.FileModel();
    // The count signal comes only on a change, so the label is filled once here; without a model
    // it reads "0 of 0 files".
    showCount(model ? model->MatchingFileCount() : 0, model ? model->rowCount() : 0);
}

void TFileFilterBar::showCount(int matching, int total)
{
    m_count->setText(QStringLiteral("%1 of %2 files").arg(matching).arg(total));
}
