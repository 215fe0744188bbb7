/*
 * Tests the artist genre and artist link databases against files in a temporary directory. Saving
 * writes UTF-16LE with a byte order mark and CRLF line ends, with entries in artist order. Loading
 * reads UTF-16 in either byte order, UTF-8 with or without a mark, and single-byte text; it
 * replaces the whole database, or throws and keeps it. Genre lists are split at semicolons, with
 * quotes around genres that hold one. Link lines take an artist=:type:address form, and an older
 * artist=address form is still read. Links differing only in letter case are written once.
 */
#include "tags/artists/ArtistDatabases.h"
#include "common/TestSupport.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace {

// Builds file bytes as the databases save them: the UTF-16LE byte order mark followed by the text
// in that encoding.
QByteArray utf16le(const QString &text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(text));
}

// The same in big-endian order, which the loader must detect from its mark.
QByteArray utf16be(const QString &text)
{
    QStringEncoder encoder(QStringConverter::Utf16BE);
    return QByteArray("\xFE\xFF", 2) + QByteArray(encoder.encode(text));
}

// Gives each test its own temporary directory, removed with the fixture.
class ArtistDatabaseFiles : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(ArtistDatabaseFiles, GenreFileIsSortedUtf16WithCrLf)
{
    TArtistGenreDatabase db;
    db.AddArtist(QStringLiteral("zeta"), QStringLiteral("Rock;Pop"));
    db.AddArtist(QStringLiteral("Alpha"), QStringLiteral("Jazz"));
    // Saving orders by artist and ends each line with CRLF.
    db.SaveToFile(path(QStringLiteral("Genres.txt")));
    EXPECT_EQ(TestSupport::readFile(path(QStringLiteral("Genres.txt"))),
        utf16le(QStringLiteral("Alpha=Jazz\r\nzeta=Rock;Pop\r\n")));

    TArtistGenreDatabase back;
    back.LoadFromFile(path(QStringLiteral("Genres.txt")));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(1).Artist, QStringLiteral("zeta"));
    EXPECT_EQ(back.Items(1).Genres, (QStringList {QStringLiteral("Rock"), QStringLiteral("Pop")}));
}

TEST_F(ArtistDatabaseFiles, GenresRoundTripWithQuoting)
{
    // Edge cases for quoting: no genres, one empty genre, separators and quotes inside a genre,
    // and empty genres at either end. Each must survive a save and a load unchanged.
    const QList<QStringList> cases = {
        {},
        {QString()},
        {QStringLiteral("a;b"), QStringLiteral("say \"hi\"")},
        {QString(), QStringLiteral("x")},
        {QStringLiteral("x"), QString()},
        {QStringLiteral("\"quoted\""), QStringLiteral("Rock \"n\" Roll;"), QStringLiteral("(101)Hörspiel")},
    };
    for (const QStringList &genres : cases) {
        TArtistGenreDatabase db;
        db.Add().Artist = QStringLiteral("A");
        db.Items(0).Genres = genres;
        db.SaveToFile(path(QStringLiteral("Genres.txt")));
        TArtistGenreDatabase back;
        back.LoadFromFile(path(QStringLiteral("Genres.txt")));
        ASSERT_EQ(back.Count(), 1);
        EXPECT_EQ(back.Items(0).Genres, genres) << TArtistGenreDatabase::GenresText(genres).toStdString();
    }
    // An empty genre is written as a pair of quotes, which keeps a list holding one empty string
    // apart from an empty list. A genre containing the separator is quoted too.
    EXPECT_EQ(TArtistGenreDatabase::GenresText({QString()}), QStringLiteral("\"\""));
    EXPECT_EQ(
        TArtistGenreDatabase::GenresText({QStringLiteral("a;b"), QStringLiteral("c")}), QStringLiteral("\"a;b\";c"));
}

TEST_F(ArtistDatabaseFiles, GenreLinesWithoutEqualsGiveEmptyEntries)
{
    // Loading replaces what was there, so "old" is gone. The blank line and "noise" each give an
    // entry with no artist and no genres, and FindArtist matches letter case exactly.
    TestSupport::writeFile(path(QStringLiteral("Genres.txt")), utf16le(QStringLiteral("b=Pop\r\n\r\nA=Rock\r\nnoise")));
    TArtistGenreDatabase db;
    db.AddArtist(QStringLiteral("old"), QStringLiteral("x"));
    db.LoadFromFile(path(QStringLiteral("Genres.txt")));
    ASSERT_EQ(db.Count(), 4);
    EXPECT_EQ(db.Items(0).Artist, QString());
    EXPECT_TRUE(db.Items(0).Genres.isEmpty());
    EXPECT_EQ(db.Items(1).Artist, QStringLiteral("A"));
    EXPECT_EQ(db.Items(2).Artist, QStringLiteral("b"));
    EXPECT_EQ(db.Items(3).Artist, QString());
    EXPECT_EQ(db.FindArtist(QStringLiteral("A")), &db.Items(1));
    EXPECT_EQ(db.FindArtist(QStringLiteral("a")), nullptr);
    EXPECT_EQ(db.FindArtist(QStringLiteral("old")), nullptr);
}

TEST(ArtistGenre, ID3v1GenreIgnoresCase)
{
    TArtistGenre entry;
    // With no usable genre the result is index 12. "(101)Hörspiel" gives no index, "rock" matches
    // "Rock" (17) despite its case, and "Pop" after it is not used.
    EXPECT_EQ(entry.ID3v1Genre(), 12);
    entry.Genres = {QStringLiteral("(101)Hörspiel"), QStringLiteral("rock"), QStringLiteral("Pop")};
    EXPECT_EQ(entry.ID3v1Genre(), 17);
    entry.Genres = {QStringLiteral("Unknown")};
    EXPECT_EQ(entry.ID3v1Genre(), 12);
    EXPECT_EQ(entry.DisplayName(), QStringLiteral("TArtistGenre"));
}

TEST_F(ArtistDatabaseFiles, ReadsEveryEncoding)
{
    const QString text = QStringLiteral("Fünf Freunde=(101)Hörspiel\r\n");
    // The same text as single bytes, with no mark and not valid UTF-8; the loader must still read
    // it.
    const QByteArray cp1252 = "F\xFCnf Freunde=(101)H\xF6rspiel\r\n";
    const QList<QByteArray> files
        = {utf16le(text), utf16be(text), "\xEF\xBB\xBF" + text.toUtf8(), text.toUtf8(), cp1252};
    for (const QByteArray &bytes : files) {
        TestSupport::writeFile(path(QStringLiteral("Genres.txt")), bytes);
        TArtistGenreDatabase db;
        db.LoadFromFile(path(QStringLiteral("Genres.txt")));
        ASSERT_EQ(db.Count(), 1);
        EXPECT_EQ(db.Items(0).Artist, QStringLiteral("Fünf Freunde")) << bytes.toHex().toStdString();
        EXPECT_EQ(db.Items(0).Genres, QStringList {QStringLiteral("(101)Hörspiel")});
    }
}

TEST_F(ArtistDatabaseFiles, UnreadableFilesThrowAndKeepTheDatabase)
{
    // UTF-16 with an odd number of bytes, and invalid UTF-8 behind a UTF-8 mark.
    const QList<QByteArray> broken = {QByteArray("\xFF\xFE"
                                                 "A\0=",
                                          5),
        QByteArray("\xEF\xBB\xBF"
                   "A=\xFF\xFE",
            7)};
    // Each broken file must throw, and the database must still hold the link added before.
    for (const QByteArray &bytes : broken) {
        TestSupport::writeFile(path(QStringLiteral("URLs.txt")), bytes);
        TArtistLinkDatabase db;
        db.AddLink(QStringLiteral("A"), QStringLiteral("WOAR"), QStringLiteral("http://a/"));
        EXPECT_THROW(db.LoadFromFile(path(QStringLiteral("URLs.txt"))), Exception) << bytes.toHex().toStdString();
        EXPECT_EQ(db.Count(), 1);
    }
    TArtistGenreDatabase genres;
    // A missing file throws rather than giving an empty database.
    EXPECT_THROW(genres.LoadFromFile(path(QStringLiteral("missing.txt"))), Exception);
}

TEST(ArtistLink, ParsesCurrentAndOlderLines)
{
    struct Case
    {
        const char16_t *line, *artist, *type, *address;
    } cases[] = {
        {u"Queen=:WOAR:http://queen.example/", u"Queen", u"WOAR", u"http://queen.example/"},
        {u"Queen=:Bootlegs:http://b.example/x:y", u"Queen", u"Bootlegs", u"http://b.example/x:y"},
        // The older form keeps its whole address, colons included.
        {u"Queen=http://queen.example/", u"Queen", u"WOAR", u"http://queen.example/"},
        {u"Queen=www.queen.example", u"Queen", u"WOAR", u"www.queen.example"},
        {u"Queen=:www.queen.example", u"Queen", u"WOAR", u"www.queen.example"},
        // An artist holding "=" is cut at its first "=".
        {u"A=B=:WPUB:http://p/", u"A", u"WOAR", u"B=:WPUB:http://p/"},
        {u"Radio X=:Radio X:http://r/", u"Radio X", u"Radio X", u"http://r/"},
    };
    for (const auto &c : cases) {
        // The value after the first "=" is read this way. If it starts with ":" and holds a second
        // ":", the text between them is the type and the rest, colons included, is the address.
        // Otherwise the whole value, without a leading ":", is the address, with type WOAR.
        const TArtistLink link = TArtistLinkDatabase::ParseLine(QString::fromUtf16(c.line));
        EXPECT_EQ(link.Artist, QString::fromUtf16(c.artist)) << QString::fromUtf16(c.line).toStdString();
        EXPECT_EQ(link.LinkType, QString::fromUtf16(c.type)) << QString::fromUtf16(c.line).toStdString();
        EXPECT_EQ(link.Address, QString::fromUtf16(c.address)) << QString::fromUtf16(c.line).toStdString();
    }
}

TEST_F(ArtistDatabaseFiles, LinkFileHoldsExactlyTheLinksOnce)
{
    // The save creates the missing directories. The lowercase Queen link differs only in letter
    // case, so only the first one is written.
    const QString file = path(QStringLiteral("sub/dir/URLs.txt"));
    TArtistLinkDatabase db;
    db.AddLink(QStringLiteral("Queen"), QStringLiteral("WOAR"), QStringLiteral("http://q/"));
    db.AddLink(QStringLiteral("queen"), QStringLiteral("woar"), QStringLiteral("HTTP://Q/"));
    db.AddLink(QStringLiteral("Abba"), QStringLiteral("Bootlegs"), QStringLiteral("http://b/"));
    db.AddLink(QStringLiteral("Beta"), QStringLiteral("WPUB"), QStringLiteral("http://p/"));
    db.SaveToFile(file);
    EXPECT_EQ(TestSupport::readFile(file),
        utf16le(QStringLiteral("Abba=:Bootlegs:http://b/\r\nBeta=:WPUB:http://p/\r\nQueen=:WOAR:http://q/\r\n")));

    // The three links left in the file mean the list in memory keeps insertion order with the
    // duplicate, so index 3 is the Beta link.
    db.Delete(3);
    db.SaveToFile(file);
    TArtistLinkDatabase back;
    back.LoadFromFile(file);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(0).FileLine(), QStringLiteral("Abba=:Bootlegs:http://b/"));
    EXPECT_NE(back.FindFileLine(QStringLiteral("Queen=:WOAR:http://q/")), nullptr);
    // FindFileLine compares whole lines exactly, so the lowercase artist finds nothing even though
    // saving drops duplicates regardless of case.
    EXPECT_EQ(back.FindFileLine(QStringLiteral("queen=:WOAR:http://q/")), nullptr);
}

TEST_F(ArtistDatabaseFiles, LoadingDropsDuplicateLines)
{
    TestSupport::writeFile(path(QStringLiteral("URLs.txt")),
        utf16le(QStringLiteral("b=:WOAR:http://b/\r\nA=http://a/\r\nB=:woar:HTTP://B/\r\n")));
    TArtistLinkDatabase db;
    db.LoadFromFile(path(QStringLiteral("URLs.txt")));
    ASSERT_EQ(db.Count(), 2);
    EXPECT_EQ(db.Items(0).FileLine(), QStringLiteral("A=:WOAR:http://a/"));
    EXPECT_EQ(db.Items(1).FileLine(), QStringLiteral("b=:WOAR:http://b/"));
}

TEST_F(ArtistDatabaseFiles, SaveReplacesASymlinkTargetAndKeepsTheLink)
{
    const QString target = path(QStringLiteral("real.txt"));
    const QString link = path(QStringLiteral("Genres.txt"));
    TestSupport::writeFile(target, utf16le(QStringLiteral("old=x\r\n")));
    // Genres.txt is a symlink to real.txt. The save must write the target's contents and leave the
    // link in place.
    ASSERT_TRUE(QFile::link(target, link));
    TArtistGenreDatabase db;
    db.AddArtist(QStringLiteral("new"), QStringLiteral("Pop"));
    db.SaveToFile(link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TestSupport::readFile(target), utf16le(QStringLiteral("new=Pop\r\n")));
}

TEST_F(ArtistDatabaseFiles, FailedSaveKeepsTheOldFile)
{
    // A file-size limit makes the write fail for every user, root included.
    const QString file = path(QStringLiteral("Genres.txt"));
    const QByteArray old = utf16le(QStringLiteral("old=x\r\n"));
    TestSupport::writeFile(file, old);
    TArtistGenreDatabase db;
    // 200 entries make the file far larger than the 1024-byte limit set below.
    for (int i = 0; i < 200; ++i)
        db.AddArtist(QStringLiteral("Artist %1").arg(i), QStringLiteral("Rock;Pop"));

    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the size limit raises SIGXFSZ, which would end the process. Ignoring it turns
    // the overflow into a failed write.
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        db.SaveToFile(file);
    } catch (const Exception &) {
        threw = true;
    }
    // The limit and the handler are put back before the checks.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldSignal);

    EXPECT_TRUE(threw);
    EXPECT_EQ(TestSupport::readFile(file), old);
    // Only the old file remains; no temporary file from the failed save is left, hidden ones
    // included.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("Genres.txt")});
}

TEST(ArtistDatabases, SortsAndFillsListRows)
{
    TArtistLinkDatabase db;
    db.AddLink(QStringLiteral("b"), QStringLiteral("WPUB"), QStringLiteral("http://C/"));
    db.AddLink(QStringLiteral("A"), QStringLiteral("woar"), QStringLiteral("http://b/"));
    db.AddLink(QStringLiteral("c"), QStringLiteral("Bootlegs"), QStringLiteral("http://a/"));
    // The sorts compare without regard to letter case: "A" precedes "b", "woar" falls between
    // "Bootlegs" and "WPUB", and the uppercase address sorts last.
    db.SortArtist();
    EXPECT_EQ(db.Items(0).Artist, QStringLiteral("A"));
    db.SortLinkType();
    EXPECT_EQ(db.Items(0).LinkType, QStringLiteral("Bootlegs"));
    EXPECT_EQ(db.Items(1).LinkType, QStringLiteral("woar"));
    db.SortAddress();
    EXPECT_EQ(db.Items(2).Address, QStringLiteral("http://C/"));

    TArtistLinkListItem row;
    row.Index = 2;
    // The entry at Index gives the caption and, as sub items, its link type and address. Index 3
    // is past the end and leaves the row empty.
    db.FillListItem(row);
    EXPECT_EQ(row.Caption, QStringLiteral("b"));
    EXPECT_EQ(row.SubItems, (QStringList {QStringLiteral("WPUB"), QStringLiteral("http://C/")}));
    TArtistLinkListItem outside;
    outside.Index = 3;
    db.FillListItem(outside);
    EXPECT_TRUE(outside.Caption.isEmpty());

    TArtistGenreDatabase genres;
    genres.AddArtist(QStringLiteral("x"), QStringLiteral("rock"));
    genres.AddArtist(QStringLiteral("y"), QStringLiteral("Blues;Soul"));
    // SortGenres orders by genre text, so "Blues;Soul" precedes "rock"; SortArtist then puts "x"
    // first again.
    genres.SortGenres();
    EXPECT_EQ(genres.Items(0).Artist, QStringLiteral("y"));
    genres.SortArtist();
    EXPECT_EQ(genres.Items(0).Artist, QStringLiteral("x"));
}

} // namespace
