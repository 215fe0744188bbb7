#pragma once

#include <QString>

class QWidget;

// The answers to a proposal to add artist data to a database: Ignore means no, and do not ask
// about this proposal again while the program runs.
enum class TProposalAnswer { Yes, No, Ignore };

// Shows `text` in a modal question box with the buttons Yes, No and Ignore, parented to `parent`,
// and returns the button pressed. Closing the box without a button (Esc) answers No.
TProposalAnswer AskProposal(QWidget *parent, const QString &text);
