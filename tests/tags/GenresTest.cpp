/*
 * Checks the fixed genre name table and exact name lookup. The table holds 148 stored spellings,
 * checked at a few indices. Lookup matches only whole names with the same letter case and no extra
 * spaces; otherwise it throws or returns false.
 */
#include "tags/Genres.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

TEST(GenresTest, TableHasTheStoredSpellings)
{
    QStringList names;
    FillGenreNames(names);
    ASSERT_EQ(names.size(), 148);
    EXPECT_EQ(names.at(0), QStringLiteral("Blues"));
    EXPECT_EQ(names.at(DefaultGenre), QStringLiteral("Other"));
    EXPECT_EQ(names.at(85), QStringLiteral("Bebob"));
    EXPECT_EQ(names.at(127), QStringLiteral("Drum"));
    EXPECT_EQ(names.at(144), QStringLiteral("Trash Metal"));
    EXPECT_EQ(names.at(147), QStringLiteral("SynthPop"));
}

TEST(GenresTest, NameLookupIsExact)
{
    EXPECT_EQ(GenreNameToIndex(QStringLiteral("Rock & Roll")), 78);
    // The index starts at a value that the failed lookup must leave untouched.
    quint8 index = 99;
    EXPECT_FALSE(TryGenreNameToIndex(QStringLiteral("rock"), index));
    EXPECT_EQ(index, 99);
    try {
        GenreNameToIndex(QStringLiteral("Polka "));
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Genre does not exist."));
    }
}
