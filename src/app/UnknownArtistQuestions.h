#pragma once

#include "session/Session.h"

#include <QSet>
#include <QString>

#include <functional>

// The window's answers to artist links and genres that a load finds and the databases do not know:
// asked with Yes, No and Ignore, where Ignore declines that very proposal (kind, field, value and
// artist) until the program ends. Nothing is asked while the switch of that kind of correction is
// off.
class TUnknownArtistQuestions
{
public:
    enum class TAnswer { Yes, No, Ignore };
    using Ask = std::function<TAnswer(const TSession::TUnknownArtistData &data)>;

    // True to store the proposal.
    bool Decide(const TSession::TUnknownArtistData &data, bool switchOn, const Ask &ask);

private:
    QSet<QString> &declined(TSession::TUnknownArtistData::TKind kind);

    QSet<QString> m_declinedLinks;
    QSet<QString> m_declinedGenres;
};
