#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The ID3v1 genre table: 0..79 are the standard genres, 80..147 the common extension.
inline constexpr int ID3v1GenreCount = 148;
extern const std::array<const char *, ID3v1GenreCount> ID3v1GenreNames;

// "Other": what a genre index without a name reads as, and what an unknown name stores.
inline constexpr quint8 DefaultGenre = 12;

// The name of a genre index; indexes above 147 read as the default genre.
QString GenreName(int index);

// Index of the first entry equal to `name` (case-sensitive). Throws Exception("Genre does not
// exist.") for an unknown name.
quint8 GenreNameToIndex(const QString &name);
bool TryGenreNameToIndex(const QString &name, quint8 &index);

// Clears `list` and adds the 148 names in index order.
void FillGenreNames(QStringList &list);
