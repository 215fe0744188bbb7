/*
 * Each question first checks its correction switch, then the set of proposals the user ignored
 * during this run, and calls the ask callback only when both let it through. The answer sets store
 * and may add the proposal to that set. Links and genres keep separate sets, so ignoring a link
 * never silences a genre question.
 */
#include "UnknownArtistQuestions.h"

#include "MessageTable.h"

TUnknownArtistQuestions::TUnknownArtistQuestions(
    const TMessageTable &messages, TAsk ask, TSwitch correctURLs, TSwitch correctGenres)
    : m_messages(messages)
    , m_ask(std::move(ask))
    , m_correctURLs(std::move(correctURLs))
    , m_correctGenres(std::move(correctGenres))
{ }

void TUnknownArtistQuestions::AskLink(const QString &field, const QString &value, const QString &info, bool &store)
{
    if (!m_correctURLs())
        return;
    ask(m_declinedLinks, {field, value, info},
        FormatMessage(m_messages.MessageText(QStringLiteral("TagAddDefaultLinkConfirmation")), {value, field, info}),
        store);
}

void TUnknownArtistQuestions::AskGenre(const QString &field, const QString &value, const QString &info, bool &store)
{
    if (!m_correctGenres())
        return;
    ask(m_declinedGenres, {field, value, info},
        FormatMessage(m_messages.MessageText(QStringLiteral("TagAddDefaultGenreConfirmation")), {value, info}), store);
}

void TUnknownArtistQuestions::ask(std::set<TKey> &declined, const TKey &key, const QString &text, bool &store)
{
    if (declined.contains(key))
        return;
    const TProposalAnswer answer = m_ask(text);
    // Any answer other than Yes, Ignore included, sets store to false.
    store = answer == TProposalAnswer::Yes;
    if (answer == TProposalAnswer::Ignore)
        declined.insert(key);
}
