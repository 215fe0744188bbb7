#pragma once

#include <QString>

class TTaggedFileList;

// The two pattern operations a front end runs over every listed file. Both only
// change names and tags in memory; SaveChanges writes them.
namespace PatternOperations {

enum class TagChoice { ID3v1 = 1, ID3v2 = 2, Vorbis = 3 };

// Tag -> Filename: each file gets the name the pattern builds from the chosen tag, keeping its
// extension, with " (2)", " (3)", ... added while another listed file or a file on disk has that
// name. A pattern with a folder boundary ("\" or "/") moves the files below `targetFolder`; only
// the part built from the pattern is cleaned, never the folder. A file whose name would be empty,
// blank, only dots or would leave the target folder is left as it is. Returns the number of files
// that got a new name.
int RenameFromTags(TTaggedFileList &list, const QString &pattern, const QString &targetFolder, TagChoice tag);

// Filename -> Tag: reads the values the pattern covers out of each file's name (and, for a
// pattern with a folder boundary, its path below the loaded folder) into the chosen tags: the ID3
// tags of MP3 files, the Vorbis comments of Ogg and FLAC files.
void FillTagsFromNames(TTaggedFileList &list, const QString &pattern, bool id3v1, bool id3v2, bool vorbis);

bool HasFolderBoundary(const QString &pattern);

} // namespace PatternOperations
