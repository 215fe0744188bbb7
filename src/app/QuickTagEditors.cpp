/*
 * Decides which in-place editor a tag panel row gets and with what key filter, checks typed
 * characters against that filter, and converts between the date picker's QDate and the "TDAT",
 * "TYER" and "TRDA" values. The record overload first applies the helper's editing rule and then
 * defers to the overload that works from category, sub-kind and key. None of these functions keeps
 * state.
 */
#include "QuickTagEditors.h"

#include "QuickTagHelper.h"
#include "QuickTagModel.h"

#include "tags/DisplayTables.h"
#include "tags/TagTypes.h"

#include <QLocale>

namespace QuickTagEditors {

TEditorChoice ChooseEditor(const TQuickTagRecord &record)
{
    if (!TQuickTagHelper::EditingAllowed(record))
        return {};
    // Only ID3v2 text frames are told apart by their key, so the key is looked up only for them
    // and left empty for every other category.
    const bool needsKey = record.category == qdcID3v2Strings;
    return ChooseEditor(record.category, record.sub, needsKey ? TQuickTagHelper::EntryKey(record) : QString());
}

TEditorChoice ChooseEditor(int category, int sub, const QString &key)
{
    switch (category) {
    case qdcID3v1:
        switch (sub) {
        case qdfArtist:
        case qdfTitle:
        case qdfAlbum:
            return {TEditorKind::Text, 30};
        case qdfTrackNo:
            // The low byte 3 caps the length and AtMost255 refuses larger numbers: "255" passes,
            // "300" is refused.
            return {TEditorKind::Text, quint16(DigitsOnly | AtMost255 | 3)};
        case qdfYear:
            return {TEditorKind::Text, quint16(DigitsOnly | 4)};
        case qdfGenre:
            return {TEditorKind::GenreList, 0};
        case qdfComment:
            // 28 rather than 30, because in ID3v1.1 the last bytes of the comment field hold the
            // track number.
            return {TEditorKind::Text, 28};
        default:
            return {};
        }
    case qdcID3v2Strings:
        // Only text frames: an ID starting with "T" that is not the user text frame.
        if (!key.startsWith(u'T') || key == u"TXXX")
            return {};
        if (key == u"TCON")
            return {TEditorKind::GenreCombo, 0};
        if (key == u"TYER" || key == u"TIME")
            return {TEditorKind::Text, quint16(DigitsOnly | 4)};
        if (key == u"TDAT")
            return {TEditorKind::Date, 0};
        // A track may be written as "number/total", so digits and a slash are let through.
        if (key == u"TRCK")
            return {TEditorKind::Text, DigitsAndSlash};
        return {TEditorKind::Text, 0};
    case qdcID3v2URLs:
    case qdcID3v2UserStrings:
    case qdcID3v2UserURLs:
    case qdcVorbisComments:
    case qdcWaveTags:
        return {TEditorKind::Text, 0};
    default:
        return {};
    }
}

bool FilterAccepts(quint16 filter, const QString &resulting, QChar typed)
{
    // Backspace and other control characters always pass, so deleting is never blocked by the
    // filter.
    if (typed.unicode() < 32)
        return true;
    const int maxLength = filter & MaxLengthMask;
    if (filter & DigitsOnly) {
        // isDigit also accepts digits of other scripts; the comparison with '9' keeps only ASCII 0
        // to 9.
        if (!typed.isDigit() || typed.unicode() > '9')
            return false;
    } else if (filter & DigitsAndSlash) {
        if (typed != u'/' && (!typed.isDigit() || typed.unicode() > '9'))
            return false;
        // "3/12" passes; "3/12/" has two slashes and is refused.
        if (resulting.count(u'/') > 1)
            return false;
    } else {
        // Without a type bit the length in the low byte is ignored.
        return true;
    }
    if (maxLength > 0 && resulting.size() > maxLength)
        return false;
    // toInt of an empty or unparsable text gives 0, so clearing the field passes.
    if ((filter & AtMost255) && resulting.toInt() > 255)
        return false;
    return true;
}

QDate PickerDate(const QString &tdat, const QString &tyer)
{
    bool dayOk = false, monthOk = false, yearOk = false;
    // "2503" gives day 25 and month 3; a value shorter than four characters fails to parse and
    // gives an invalid date.
    const int day = tdat.left(2).toInt(&dayOk);
    const int month = tdat.mid(2, 2).toInt(&monthOk);
    const int year = tyer.trimmed().toInt(&yearOk);
    if (!dayOk || !monthOk || !yearOk)
        return {};
    // QDate is invalid when the parts make no date, such as day 31 of month 2.
    return QDate(year, month, day);
}

TDateValues DateValues(const QDate &date)
{
    TDateValues values;
    values.tdat = date.toString(QStringLiteral("ddMM"));
    values.tyer = date.toString(QStringLiteral("yyyy"));
    // The year has a frame of its own, so it is taken out of the long date.
    QString text = QLocale::system().toString(date, QLocale::LongFormat);
    // Only the first occurrence of the year digits is removed; the trimmed rest becomes TRDA.
    const qsizetype at = text.indexOf(values.tyer);
    if (at >= 0)
        text.remove(at, values.tyer.size());
    values.trda = text.trimmed();
    return values;
}

std::optional<QString> CommittedText(bool userChanged, const QString &text, const QString &shown)
{
    if (!userChanged || text == shown)
        return std::nullopt;
    return text;
}

} // namespace QuickTagEditors
