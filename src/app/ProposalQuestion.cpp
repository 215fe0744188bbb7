/*
 * Asks a plain-text Yes/No/Ignore question and turns the pressed button into a TProposalAnswer.
 */
#include "ProposalQuestion.h"

#include <QMessageBox>

TProposalAnswer AskProposal(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Orlenta"), text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore, parent);
    box.setObjectName(QStringLiteral("boxProposal"));
    box.setTextFormat(Qt::PlainText); // artist names and addresses are never markup
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TProposalAnswer::Yes;
    case QMessageBox::Ignore:
        return TProposalAnswer::Ignore;
    // Any other result, including Esc, counts as No.
    default:
        return TProposalAnswer::No;
    }
}
