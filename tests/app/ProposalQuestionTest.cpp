/*
 * Checks that AskProposal puts its text in a modal message box parented to the given window, and
 * that the answer it returns follows the button pressed or the Escape key.
 */
#include "app/ProposalQuestion.h"

#include "WidgetTestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace WidgetTestSupport;

namespace {

// Acts on the modal box as soon as it is up, as a user would.
void whenBoxShows(std::function<void(QMessageBox &)> act)
{
    // Queued with zero delay so it runs inside the box's own event loop; until a message box is
    // the active modal widget it queues itself again and waits one more turn.
    QTimer::singleShot(0, [act] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            whenBoxShows(act);
            return;
        }
        act(*box);
    });
}

} // namespace

TEST(ProposalQuestionTest, ReturnsTheButtonPressed)
{
    application();
    QWidget window;
    const QString text = QStringLiteral("Do you want to add http://a as a WOAR link for artist <b>B</b>?");
    const std::pair<QMessageBox::StandardButton, TProposalAnswer> cases[] = {
        {QMessageBox::Yes, TProposalAnswer::Yes},
        {QMessageBox::No, TProposalAnswer::No},
        {QMessageBox::Ignore, TProposalAnswer::Ignore},
    };
    for (const auto &[button, answer] : cases) {
        QString shown;
        QWidget *parent = nullptr;
        QList<QAbstractButton *> buttons;
        whenBoxShows([&, button = button](QMessageBox &box) {
            shown = box.text();
            parent = box.parentWidget();
            buttons = box.buttons();
            QTest::mouseClick(box.button(button), Qt::LeftButton);
        });
        // AskProposal returns only once the box closes, so by then the queued handler has already
        // recorded the box and pressed the button.
        EXPECT_EQ(AskProposal(&window, text), answer);
        EXPECT_EQ(shown, text);
        EXPECT_EQ(parent, &window);
        EXPECT_EQ(buttons.size(), 3);
    }
}

TEST(ProposalQuestionTest, EscapeAnswersNo)
{
    application();
    QWidget window;
    // Escape closes the box without any button being clicked, and that must still come back as No.
    whenBoxShows([](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(AskProposal(&window, QStringLiteral("Add?")), TProposalAnswer::No);
}
