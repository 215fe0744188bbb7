#pragma once

#include "tags/DisplayTables.h"

#include <QStringList>

// The frames the editor knows by name, their groups and the ID3v2 picture types, with texts a
// language file may translate.

enum TID3v2FrameKind { fkText = 0, fkURL = 1, fkOther = 2 };

struct TID3v2TagInfo
{
    const char *identifier;
    TID3v2FrameKind kind;
    int group; // index into the ID3v2GroupNames display table
};

inline constexpr int ID3v2TagInfoCount = 61;
inline constexpr int ID3v2GroupCount = 6;
inline constexpr int ID3v2PictureTypeCount = 21;

// The 61 frames in their fixed order; the description of record i is the text of entry i of
// the ID3v2TagInfos display table.
const TID3v2TagInfo *ID3v2TagInfos();

// The English texts of these tables, for the default set.
TDisplayTable DefaultID3v2ImageDescriptions();
TDisplayTable DefaultID3v2GroupNames();
TDisplayTable DefaultID3v2TagInfoNames();

// The description of a text frame (kind 0), or `tag` itself when the table has none.
QString ID3v2StringDescription(const QString &tag);
// The same for URL frames (kind 1).
QString ID3v2URLDescription(const QString &tag);
// The picture type text for 0..20, "Invalid type" above.
QString ID3v2ImageType(quint8 type);
// Adds "identifier=description" for every URL frame of the table.
void FillID3v2URLDescriptions(QStringList &list);
