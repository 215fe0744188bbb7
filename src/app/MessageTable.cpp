/*
 * Keeps one copy of the built-in texts, gives every table its own copy of them, and finds entries
 * by key for lookups and replacements. RawText, and MessageText through it, throw for an unknown
 * key, while SetRawText ignores one. FormatMessage is separate from the table: it takes a finished
 * text and fills in its arguments in one left-to-right pass.
 */
#include "MessageTable.h"

#include "platform/Exceptions.h"

#include <algorithm>

namespace {

// Texts of the search pages are placeholders until the lookup pages bring their own start text.
const QList<TMessageTable::TEntry> BuiltInTexts = {
    {QStringLiteral("TagEditNoFileSelected"), QStringLiteral("Please select the files you want to edit first!")},
    {QStringLiteral("TagImageNew"), QStringLiteral("New image")},
    {QStringLiteral("TagMultipleFilesSelected"), QStringLiteral("selected files")},
    {QStringLiteral("TagID3v2NoPopupImplemented"),
        QStringLiteral("A dedicated ID3v2 editing window has not yet been implemented.")},
    {QStringLiteral("TagAddDefaultLinkConfirmation"),
        QStringLiteral("Do you want to add %0:s as a %1:s link for artist %2:s to the artist url database?")},
    {QStringLiteral("TagAddDefaultGenreConfirmation"),
        QStringLiteral("Do you want to add %0:s as a default genre for artist %1:s to the genre database?")},
    {QStringLiteral("ScriptNewCaption"), QStringLiteral("New script")},
    {QStringLiteral("ScriptNewPrompt"), QStringLiteral("Enter name of new script:")},
    {QStringLiteral("ScriptRenameCaption"), QStringLiteral("Rename script")},
    {QStringLiteral("ScriptRenamePrompt"), QStringLiteral("Enter new name for script:")},
    {QStringLiteral("ScriptNameExists"), QStringLiteral("A script with the name \"%s\" already exists!")},
    {QStringLiteral("ScriptDemoComment"), QStringLiteral("This is my new script to do this and that!")},
    {QStringLiteral("ScriptDemoPrompt"), QStringLiteral("insert your code here!")},
    {QStringLiteral("ConfirmationRemoveDSScript"), QStringLiteral("Do you want to remove .DS_Store?")},
    {QStringLiteral("ConfirmationFileRename"), QStringLiteral("Do you want to rename \"%0:s\" to \"%1:s\"?")},
    {QStringLiteral("ConfirmationExtensionLowercase"),
        QStringLiteral("Do you want to change the file extension of \"%s\" to lowercase?")},
    {QStringLiteral("ConfirmationDBURLRemoval"),
        QStringLiteral("Do you really want to remove this default (%1:s) URL for artist %0:s?%0D%0A%0D%0A%2:s")},
    {QStringLiteral("ConfirmationDBGenreRemoval"),
        QStringLiteral("Do you really want to remove the following default genres for artist %0:s?%0D%0A%0D%0A%1:s")},
    {QStringLiteral("LoadingFilesWait"), QStringLiteral("Please wait while Orlenta is looking for files...")},
    {QStringLiteral("DialogAlbumArtDefaultHTML"),
        QStringLiteral("<html><body><p>Choose a search site to look for album art.</p></body></html>")},
    {QStringLiteral("DialogArtistURLDefaultHTML"),
        QStringLiteral("<html><body><p>Choose a search site to look for the artist's web sites.</p></body></html>")},
};

} // namespace

// Each table starts from its own copy of the built-in texts, so SetRawText changes only this table
// and Defaults keeps returning the originals.
TMessageTable::TMessageTable()
    : m_entries(BuiltInTexts)
{ }

const QList<TMessageTable::TEntry> &TMessageTable::Defaults()
{
    return BuiltInTexts;
}

// Scans the entries in table order and returns the first with an equal key.
const TMessageTable::TEntry &TMessageTable::entry(const QString &key) const
{
    const auto found
        = std::find_if(m_entries.begin(), m_entries.end(), [&key](const TEntry &each) { return each.key == key; });
    if (found == m_entries.end())
        throw Exception(QStringLiteral("Unknown message \"%1\".").arg(key));
    return *found;
}

QString TMessageTable::RawText(const QString &key) const
{
    return entry(key).text;
}

// The match ignores case, so "%0d%0a" also becomes a line break.
QString TMessageTable::MessageText(const QString &key) const
{
    QString text = RawText(key);
    // Language files keep a message on one line; a line break is written as the URL escape of CR LF.
    text.replace(QLatin1StringView("%0D%0A"), QLatin1StringView("\n"), Qt::CaseInsensitive);
    return text;
}

// Every entry with this key is updated, and nothing is added for a key the table lacks.
void TMessageTable::SetRawText(const QString &key, const QString &text)
{
    for (TEntry &each : m_entries)
        if (each.key == key)
            each.text = text;
}

// Example: "%1:s to %0:s %s" with arguments a and b. "%1:s" gives b and sets next to 2, "%0:s"
// gives a and sets next to 1, and the plain "%s" then gives b, for "b to a b".
QString FormatMessage(const QString &format, const QStringList &arguments)
{
    QString result;
    result.reserve(format.size());
    qsizetype next = 0; // the argument a plain "%s" takes
    for (qsizetype i = 0; i < format.size(); ++i) {
        // A "%" as the last character is copied as it is.
        if (format[i] != u'%' || i + 1 >= format.size()) {
            result += format[i];
            continue;
        }
        if (format[i + 1] == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        // "%s" or "%N:s"
        qsizetype end = i + 1;
        qsizetype index = next;
        if (format[end].isDigit()) {
            qsizetype digitsEnd = end;
            while (digitsEnd < format.size() && format[digitsEnd].isDigit())
                ++digitsEnd;
            // Digits count as an index only when a ":" follows them and at least one character
            // comes after it. So "%0D%0A" is copied unchanged, because no colon follows its
            // digits.
            if (digitsEnd + 1 < format.size() && format[digitsEnd] == u':') {
                index = format.mid(end, digitsEnd - end).toLongLong();
                end = digitsEnd + 1;
            }
        }
        const bool placeholder = end < format.size() && (format[end] == u's' || format[end] == u'S');
        // Only the "%" is copied here, and the loop goes on from the next character. So "%5:s"
        // with two arguments, or "%d", comes out as written.
        if (!placeholder || index >= arguments.size()) {
            result += format[i];
            continue;
        }
        result += arguments[index];
        next = index + 1;
        // The loop's ++i then moves past the "s".
        i = end;
    }
    return result;
}
