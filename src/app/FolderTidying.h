#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TMessageTable;

// What the tidying before a folder load does, from the two three-state boxes of the Auto page:
// Checked does it without asking, PartiallyChecked asks for each file, Unchecked never.
struct TFolderTidyRules
{
    // "Album.jpg" beside the sub-folder "Album" becomes "Album (front).jpg".
    Qt::CheckState frontPictureNames = Qt::PartiallyChecked;
    // "Song.MP3" becomes "Song.mp3".
    Qt::CheckState extensionsLowerCase = Qt::PartiallyChecked;
};

// Asks the user a yes/no question; true for yes.
using TTidyQuestion = std::function<bool(const QString &text)>;

// Tidies `folder` (not its sub-folders): offers to remove the ".DS_Store" and "._.DS_Store" files
// other systems leave behind, then applies the rules, asking with the texts of `messages`. A
// rename never replaces an existing file. Returns one message for each removal or rename that
// failed; the rest goes on.
QStringList TidyFolder(
    const QString &folder, const TFolderTidyRules &rules, const TTidyQuestion &ask, const TMessageTable &messages);
