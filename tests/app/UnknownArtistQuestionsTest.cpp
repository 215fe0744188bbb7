#include "app/UnknownArtistQuestions.h"

#include "app/MessageTable.h"

#include <gtest/gtest.h>

namespace {

// A user who gives the answers queued and notes every question.
class UnknownArtistQuestionsTest : public ::testing::Test
{
protected:
    // What the caller's `store` holds after the question; "kept" when nobody was asked.
    std::string link(const QString &field, const QString &value, const QString &artist)
    {
        return answer([&](bool &store) { m_questions.AskLink(field, value, artist, store); });
    }
    std::string genre(const QString &value, const QString &artist)
    {
        return answer([&](bool &store) { m_questions.AskGenre(QStringLiteral("Genre"), value, artist, store); });
    }
    template <typename Ask>
    std::string answer(Ask ask)
    {
        const qsizetype before = m_asked.size();
        bool store = true;
        ask(store);
        if (m_asked.size() == before)
            return "kept";
        return store ? "store" : "skip";
    }

    TMessageTable m_messages;
    QList<TProposalAnswer> m_answers;
    QStringList m_asked;
    bool m_correctURLs = true;
    bool m_correctGenres = true;
    TUnknownArtistQuestions m_questions {m_messages,
        [this](const QString &text) {
            m_asked << text;
            return m_answers.isEmpty() ? TProposalAnswer::No : m_answers.takeFirst();
        },
        [this] { return m_correctURLs; }, [this] { return m_correctGenres; }};
};

const QString Url = QStringLiteral("http://band.example");

} // namespace

TEST_F(UnknownArtistQuestionsTest, AsksWithTheProposalAndStoresOnYesOnly)
{
    m_answers = {TProposalAnswer::Yes, TProposalAnswer::No, TProposalAnswer::Yes};
    EXPECT_EQ(link(QStringLiteral("WOAR"), Url, QStringLiteral("Band")), "store");
    EXPECT_EQ(m_asked.last(),
        QStringLiteral(
            "Do you want to add http://band.example as a WOAR link for artist Band to the artist url database?"));
    EXPECT_EQ(link(QStringLiteral("WOAR"), Url, QStringLiteral("Band")), "skip");
    EXPECT_EQ(genre(QStringLiteral("Rock"), QStringLiteral("Band")), "store");
    EXPECT_EQ(m_asked.last(),
        QStringLiteral("Do you want to add Rock as a default genre for artist Band to the genre database?"));
}

// Ignore silences exactly that proposal until the program ends; the same address for another
// artist, or another type, is asked again.
TEST_F(UnknownArtistQuestionsTest, IgnoreSilencesExactlyThatProposal)
{
    m_answers = {TProposalAnswer::Ignore, TProposalAnswer::No, TProposalAnswer::No, TProposalAnswer::No,
        TProposalAnswer::Ignore};
    EXPECT_EQ(link(QStringLiteral("WOAR"), Url, QStringLiteral("Band")), "skip");
    EXPECT_EQ(link(QStringLiteral("WOAR"), Url, QStringLiteral("Band")), "kept");
    EXPECT_EQ(link(QStringLiteral("WOAR"), Url, QStringLiteral("Other band")), "skip");
    EXPECT_EQ(link(QStringLiteral("WPUB"), Url, QStringLiteral("Band")), "skip");
    // The parts are kept apart: moving text from one part to the next is another proposal.
    EXPECT_EQ(link(QStringLiteral("WOA"), QStringLiteral("R") + Url, QStringLiteral("Band")), "skip");
    // The genre list is its own.
    EXPECT_EQ(genre(QStringLiteral("Rock"), QStringLiteral("Band")), "skip");
    EXPECT_EQ(genre(QStringLiteral("Rock"), QStringLiteral("Band")), "kept");
    EXPECT_EQ(m_asked.size(), 5);
}

TEST_F(UnknownArtistQuestionsTest, ASwitchedOffCorrectionAsksNothing)
{
    m_correctURLs = false;
    EXPECT_EQ(link(QStringLiteral("WOAR"), Url, QStringLiteral("Band")), "kept");
    m_answers = {TProposalAnswer::Yes};
    EXPECT_EQ(genre(QStringLiteral("Rock"), QStringLiteral("Band")), "store");
    m_correctGenres = false;
    EXPECT_EQ(genre(QStringLiteral("Jazz"), QStringLiteral("Band")), "kept");
    EXPECT_EQ(m_asked.size(), 1);
}
