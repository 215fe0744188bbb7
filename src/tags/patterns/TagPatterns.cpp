// File-name patterns: building a name from a tag and reading tag values back out of a name.
//
// Inside a pattern "\" is a folder boundary. A path enters with its "/" separators turned into
// "\", and a "/" the user types into a pattern counts as a boundary too, so both directions see
// one separator only. Values are inserted as they are: the callers clean the result.
#include "tags/TagBase.h"

namespace {

QString withBackslashes(QString text)
{
    text.replace(u'/', u'\\');
    return text;
}

} // namespace

QString TTagBase::SolvePattern(const QString &pattern) const
{
    QString result = withBackslashes(pattern);
    // The order matters: each replacement works on the result of the previous one.
    result.replace(QStringLiteral("<T>"), GetTitle());
    result.replace(QStringLiteral("<A>"), GetArtist());
    result.replace(QStringLiteral("<B>"), GetAlbum());
    result.replace(QStringLiteral("<G>"), GetGenreString());
    result.replace(QStringLiteral("<K>"), QString::number(GetTrackNo()));
    result.replace(QStringLiteral("<Y>"), QString::number(GetYear()));
    return result;
}

void TTagBase::SolveFilename(const QString &fileName, const QString &pattern)
{
    for (const auto &[letter, value] : ParseFilename(fileName, pattern))
        SetValueByLetter(letter, value);
}

QList<std::pair<QString, QString>> TTagBase::ParseFilename(const QString &fileName, const QString &pattern)
{
    QList<std::pair<QString, QString>> values;
    QString name = withBackslashes(fileName);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0 && dot > name.lastIndexOf(u'\\'))
        name.truncate(dot);

    QString rest = withBackslashes(pattern);
    while (!rest.isEmpty()) {
        const qsizetype open = rest.indexOf(u'<');
        const qsizetype close = rest.indexOf(u'>');
        if (open < 0 || close <= open)
            break;
        const QString prefix = rest.left(open);
        const QString letter = rest.mid(open + 1, close - open - 1);
        rest.remove(0, close + 1);
        const qsizetype next = rest.indexOf(u'<');
        const QString separator = next < 0 ? rest : rest.left(next);

        if (name.startsWith(prefix))
            name.remove(0, prefix.size());
        if (separator.isEmpty()) {
            // The last placeholder takes all that is left.
            values.append({letter, name});
            continue;
        }
        const qsizetype at = name.indexOf(separator);
        if (at < 0)
            continue;
        // The separator stays in front and is consumed as the next prefix.
        values.append({letter, name.left(at)});
        name.remove(0, at);
    }
    return values;
}
