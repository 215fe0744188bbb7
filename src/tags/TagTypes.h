#pragma once

// Enumerations shared by every tag format.

// The seven ID3v1-style fields, in this order.
enum TQuickDataField { qdfArtist, qdfTitle, qdfAlbum, qdfTrackNo, qdfYear, qdfGenre, qdfComment };
inline constexpr int QuickDataFieldCount = qdfComment + 1;

enum TTagID3v2Version { id3v2Unknown, id3v22, id3v23, id3v24 };
enum TVorbisFileFormat { vffUnknown, vffOgg, vffNativeFlac, vffOpus };
enum TTagEncoding { teWestern, teUTF8 };

// Script-visible names of the ID3v2 versions.
inline constexpr TTagID3v2Version ID3V2_TAG_VERSION_2_2 = id3v22;
inline constexpr TTagID3v2Version ID3V2_TAG_VERSION_2_3 = id3v23;
inline constexpr TTagID3v2Version ID3V2_TAG_VERSION_2_4 = id3v24;
