#include "UnknownArtistQuestions.h"

bool TUnknownArtistQuestions::Decide(const TSession::TUnknownArtistData &data, bool switchOn, const Ask &ask)
{
    // The three strings run together, as the proposals were always keyed.
    const QString key = data.field + data.value + data.artist;
    QSet<QString> &declinedOnes = declined(data.kind);
    if (!switchOn || declinedOnes.contains(key) || !ask)
        return false;
    const TAnswer answer = ask(data);
    if (answer == TAnswer::Ignore)
        declinedOnes.insert(key);
    return answer == TAnswer::Yes;
}

QSet<QString> &TUnknownArtistQuestions::declined(TSession::TUnknownArtistData::TKind kind)
{
    return kind == TSession::TUnknownArtistData::TKind::Link ? m_declinedLinks : m_declinedGenres;
}
