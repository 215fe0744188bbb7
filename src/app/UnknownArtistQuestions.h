#pragma once

#include "ProposalQuestion.h"

#include <QString>

#include <array>
#include <functional>
#include <set>

class TMessageTable;

// Answers the file list's questions about artist data the databases do not know yet (a link or a
// genre found in a loaded file): asks the user unless the matching correction is switched off or
// the user has ignored that very proposal during this run. The answers Ignore are forgotten when
// the program ends.
class TUnknownArtistQuestions
{
public:
    using TAsk = std::function<TProposalAnswer(const QString &text)>;
    // Whether the correction that uses the database is switched on (the Auto page's box).
    using TSwitch = std::function<bool()>;

    TUnknownArtistQuestions(const TMessageTable &messages, TAsk ask, TSwitch correctURLs, TSwitch correctGenres);

    // A link of type `field` to `value` for the artist `info`. `store` becomes true when the user
    // wants it in the database and false when not; it keeps the caller's value when nobody is asked.
    void AskLink(const QString &field, const QString &value, const QString &info, bool &store);
    // The genre `value` for the artist `info` (`field` names the tag field it came from).
    void AskGenre(const QString &field, const QString &value, const QString &info, bool &store);

private:
    // The three strings of a proposal, kept apart: "ab" + "c" is not "a" + "bc".
    using TKey = std::array<QString, 3>;

    void ask(std::set<TKey> &declined, const TKey &key, const QString &text, bool &store);

    const TMessageTable &m_messages;
    TAsk m_ask;
    TSwitch m_correctURLs;
    TSwitch m_correctGenres;
    std::set<TKey> m_declinedLinks;
    std::set<TKey> m_declinedGenres;
};
