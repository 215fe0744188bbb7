/*
 * Removes, one character at a time, the characters a file name cannot hold, or replaces them with
 * a look-alike. CleanFilename also treats "\" that way, while CleanFilepath keeps it as a folder
 * boundary.
 */
#include "FilenameCleaning.h"

#include <string>

namespace FilenameCleaning {

QString CleanFilepath(const QString &path, bool removeInvalidChars)
{
    static constexpr char16_t invalid[] = u"<>\":*/";
    static constexpr char16_t lookAlike[] = u"()'-#-";
    QString result;
    result.reserve(path.size());
    for (const QChar c : path) {
        // Control characters (a NUL between ID3v2.4 values, a line break) cannot stand in a name.
        if (c == u'?' || c == u'|' || c.unicode() < 0x20)
            continue;
        // The length 6 leaves out the terminating null. The hit's index picks the look-alike at
        // the same position: ":" is at index 3, so it becomes "-".
        const auto *hit = std::char_traits<char16_t>::find(invalid, 6, c.unicode());
        if (!hit) {
            result.append(c);
        } else if (!removeInvalidChars) {
            result.append(QChar(lookAlike[hit - invalid]));
        }
    }
    return result;
}

QString CleanFilename(const QString &fileName, bool removeInvalidChars)
{
    QString result = CleanFilepath(fileName, removeInvalidChars);
    // In a single name "\" is no folder boundary, so it is handled like the other invalid
    // characters.
    if (removeInvalidChars)
        result.remove(u'\\');
    else
        result.replace(u'\\', u'-');
    return result;
}

} // namespace FilenameCleaning
