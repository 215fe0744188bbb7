// The file view's rows over a loaded list: tag rows, columns, icons, colours, and how the rows
// follow the list's changes, sorts and background loads.
#include "FileViewFixture.h"

#include "app/FileRowIcons.h"
#include "app/FileViewModel.h"
#include "tags/id3v1/TagID3v1.h"
#include "tags/id3v2/TagID3v2.h"
#include "tags/vorbis/TagVorbis.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>

namespace {

class FileViewModelTest : public FileViewFixture
{
protected:
    QModelIndex row(const QString &name, int column = 0) { return m_model.IndexOfFile(&file(name), column); }

    QStringList column(const QModelIndex &parent, int columnNumber)
    {
        QStringList texts;
        for (int i = 0; i < m_model.rowCount(parent); ++i)
            texts << m_model.index(i, columnNumber, parent).data().toString();
        return texts;
    }

    QColor background(const QModelIndex &index) { return index.data(Qt::BackgroundRole).value<QBrush>().color(); }

    TFileViewModel m_model {m_list};
    // Checks every change the model announces against what it then answers.
    QAbstractItemModelTester m_tester {&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(FileViewModelTest, FileRowsTagRowsAndColumns)
{
    load();
    ASSERT_EQ(m_model.rowCount(), 4);
    EXPECT_EQ(column({}, TFileViewModel::ColFilename), (QStringList {"a.flac", "b.mp3", "c.wav", "d.mp3"}));

    // Each file row shows its preferred tag: the Vorbis-only file its year too.
    const struct
    {
        const char *name;
        QStringList values; // Tags, Track, Title, Artist, Album, Year, Genres
    } files[] = {
        {"a.flac", {"Vorbis", "1", "Alpha", "Yam", "Road", "2004", "Jazz"}},
        {"b.mp3", {"1.1/2.3", "2", "Beta", "Zed", "Road", "1999", "Rock"}},
        {"c.wav", {"Wave", "", "Gamma", "", "", "0", ""}},
        // Without any tag the file shows the empty ID3v1 tag's values.
        {"d.mp3", {"", "0", "", "", "", "0", "Other"}},
    };
    for (const auto &expected : files) {
        QStringList values;
        for (int c = TFileViewModel::ColTags; c < TFileViewModel::ColCount; ++c)
            values << row(expected.name, c).data().toString();
        EXPECT_EQ(values, expected.values) << expected.name;
    }

    // Tag rows in the order ID3v1, ID3v2, Vorbis, WAV, with their own values.
    EXPECT_EQ(column(row("b.mp3"), TFileViewModel::ColTags), (QStringList {"ID3v1.1", "ID3v2.3"}));
    EXPECT_EQ(column(row("b.mp3"), TFileViewModel::ColTitle), (QStringList {"Beta one", "Beta"}));
    EXPECT_EQ(column(row("b.mp3"), TFileViewModel::ColFilename), (QStringList {"", ""}));
    EXPECT_EQ(column(row("a.flac"), TFileViewModel::ColYear), (QStringList {"2004"}));
    EXPECT_EQ(column(row("c.wav"), TFileViewModel::ColTags), (QStringList {"Wave"}));
    EXPECT_EQ(m_model.rowCount(row("d.mp3")), 0);

    // The MusicBrainz row under the ID3v2 row only.
    const QModelIndex id3v2 = m_model.index(1, 0, row("b.mp3"));
    EXPECT_EQ(m_model.rowCount(m_model.index(0, 0, row("b.mp3"))), 0);
    ASSERT_EQ(m_model.rowCount(id3v2), 1);
    EXPECT_EQ(m_model.index(0, TFileViewModel::ColTags, id3v2).data().toString(), QStringLiteral("MBrainz"));
    EXPECT_EQ(m_model.index(0, TFileViewModel::ColArtist, id3v2).data().toString(), QStringLiteral("Various"));
    EXPECT_EQ(m_model.Row(m_model.index(0, 0, id3v2))->kind, TFileRowKind::MusicBrainz);
    EXPECT_EQ(m_model.FileOf(m_model.index(0, 0, id3v2)), &file("b.mp3"));

    QStringList captions;
    for (int c = 0; c < TFileViewModel::ColCount; ++c)
        captions << m_model.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(
        captions, (QStringList {"Filename", "Path", "Tags", "Track", "Title", "Artist", "Album", "Year", "Genres"}));
    const auto alignment = [&](int c) {
        return row("b.mp3", c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(TFileViewModel::ColTags), Qt::AlignHCenter);
    EXPECT_EQ(alignment(TFileViewModel::ColTrack), Qt::AlignRight);
    EXPECT_EQ(alignment(TFileViewModel::ColTitle), Qt::AlignLeft);
}

TEST_F(FileViewModelTest, TheMusicBrainzRowTakesCachedValuesWhereTheTagHasNone)
{
    load();
    m_model.SetMusicBrainzLookup([](const TTagID3v2 &) {
        return TMusicBrainzRowValues {"Cached", "Release", "2001-02"};
    });
    const QModelIndex id3v2 = m_model.index(1, 0, row("b.mp3"));
    const auto mb = [&](int c) { return m_model.index(0, c, id3v2).data().toString(); };
    EXPECT_EQ(mb(TFileViewModel::ColArtist), QStringLiteral("Various"));
    EXPECT_EQ(mb(TFileViewModel::ColAlbum), QStringLiteral("Release"));
    EXPECT_EQ(mb(TFileViewModel::ColYear), QStringLiteral("2001-02"));
    file("b.mp3").TagID3v2().UserStringTags()[0].value.clear();
    EXPECT_EQ(mb(TFileViewModel::ColArtist), QStringLiteral("Cached"));
}

TEST_F(FileViewModelTest, RowIconsByTagAndContainer)
{
    load();
    EXPECT_EQ(FileRowIconKind(file("b.mp3")), TFileRowIcon::Mp3);
    EXPECT_EQ(FileRowIconKind(file("a.flac")), TFileRowIcon::Flac);
    EXPECT_EQ(FileRowIconKind(file("c.wav")), TFileRowIcon::Wave);
    EXPECT_EQ(FileRowIconKind(file("d.mp3")), TFileRowIcon::Generic);
    // Vorbis comments outside a known container show the generic icon.
    file("a.flac").TagVorbis().SetFileFormat(vffUnknown);
    EXPECT_EQ(FileRowIconKind(file("a.flac")), TFileRowIcon::Generic);
    file("a.flac").TagVorbis().SetFileFormat(vffOpus);
    EXPECT_EQ(FileRowIconKind(file("a.flac")), TFileRowIcon::Ogg);

    EXPECT_FALSE(row("b.mp3").data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(row("b.mp3", TFileViewModel::ColTitle).data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(m_model.index(0, 0, row("b.mp3")).data(Qt::DecorationRole).isValid());
}

TEST_F(FileViewModelTest, ColoursFollowEditsAndAStreamGap)
{
    const QColor yellow(0xFF, 0xFF, 0x99), blue(0xED, 0xF3, 0xFE), red(0xFB, 0x8E, 0x92);
    write("e.mp3", AudioFixtures::id3v23Tag({{"TIT2", "Gap"}}) + QByteArray(64, '\x55') + AudioFixtures::mpegFrames());
    load();
    QSignalSpy changedCount(&m_model, &TFileViewModel::ChangedFileCountChanged);

    // Without changes rows alternate by file: odd files light blue, tag rows with them.
    EXPECT_FALSE(row("a.flac").data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(background(row("b.mp3")), blue);
    EXPECT_EQ(background(m_model.index(0, 0, row("b.mp3"))), blue);
    // On any theme the text on a fixed colour is dark.
    EXPECT_EQ(row("b.mp3").data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
    EXPECT_FALSE(row("a.flac").data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(background(row("e.mp3")), red);

    // An edit marks the file row and the changed tag's row, not the other tag's or the MusicBrainz row.
    file("b.mp3").TagID3v2().SetTitle(QStringLiteral("Beta!"));
    m_list.NotifyFileChanged(m_list.IndexOf(&file("b.mp3")));
    EXPECT_EQ(background(row("b.mp3")), yellow);
    EXPECT_EQ(row("b.mp3", TFileViewModel::ColTitle).data().toString(), QStringLiteral("Beta!"));
    const QModelIndex id3v1 = m_model.index(0, 0, row("b.mp3")), id3v2 = m_model.index(1, 0, row("b.mp3"));
    EXPECT_EQ(background(id3v2), yellow);
    EXPECT_FALSE(id3v1.data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(m_model.index(0, 0, id3v2).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(m_model.ChangedFileCount(), 1);
    ASSERT_EQ(changedCount.size(), 1);
    EXPECT_EQ(changedCount.at(0).at(0).toInt(), 1);

    // The gap outranks the unsaved changes.
    file("e.mp3").TagID3v2().SetTitle(QStringLiteral("Gap!"));
    m_list.NotifyFileChanged(m_list.IndexOf(&file("e.mp3")));
    EXPECT_EQ(background(row("e.mp3")), red);
    EXPECT_EQ(m_model.ChangedFileCount(), 2);
}

// A change can give a file a tag or take one away: the rows under it follow, and the file's row,
// its expansion and its selection stay (the tester checks every announced change).
TEST_F(FileViewModelTest, ChangedFilesGainAndLoseTagRows)
{
    load();
    TTaggedFile &plain = file("d.mp3");
    const QPersistentModelIndex fileRow = row("d.mp3");
    QSignalSpy inserted(&m_model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m_model, &QAbstractItemModel::rowsRemoved);

    plain.TagID3v2().SetTitle(QStringLiteral("New"));
    plain.TagID3v2().UserStringTags().setValue(QStringLiteral("MusicBrainz Album Artist"), QStringLiteral("Someone"));
    m_list.NotifyFileChanged(fileRow.row());
    ASSERT_EQ(m_model.rowCount(fileRow), 1);
    const QModelIndex id3v2 = m_model.index(0, 0, fileRow);
    EXPECT_EQ(id3v2.siblingAtColumn(TFileViewModel::ColTitle).data().toString(), QStringLiteral("New"));
    EXPECT_EQ(m_model.rowCount(id3v2), 1);
    EXPECT_EQ(inserted.size(), 1);

    plain.TagID3v1().SetTitle(QStringLiteral("Old"));
    m_list.NotifyFileChanged(fileRow.row());
    EXPECT_EQ(column(fileRow, TFileViewModel::ColTitle), (QStringList {"Old", "New"}));
    EXPECT_EQ(m_model.rowCount(m_model.index(1, 0, fileRow)), 1) << "the MusicBrainz row moved with its ID3v2 row";

    plain.TagID3v2().SetTagExists(false);
    m_list.NotifyFileChanged(fileRow.row());
    EXPECT_EQ(column(fileRow, TFileViewModel::ColTitle), (QStringList {"Old"}));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_TRUE(fileRow.isValid());
    EXPECT_EQ(m_model.FileOf(fileRow), &plain);
}

// Changes to many files at once (the corrections after a load) come as one layout change that
// ends with the same rows as changes announced file by file.
TEST_F(FileViewModelTest, ManyFilesChangedAtOnce)
{
    for (int i = 0; i < 40; ++i)
        write(QStringLiteral("n%1.mp3").arg(i, 2, 10, QChar(u'0')), AudioFixtures::mpegFrames());
    load();
    const QPersistentModelIndex id3v2 = m_model.index(1, 0, row("b.mp3"));
    const QPersistentModelIndex plain = row("n07.mp3");
    QSignalSpy layouts(&m_model, &QAbstractItemModel::layoutChanged);
    QSignalSpy changedCount(&m_model, &TFileViewModel::ChangedFileCountChanged);

    for (int i = 0; i < m_list.Count(); ++i)
        if (m_list.Item(i).HasMP3Extension())
            m_list.Item(i).TagID3v2().SetTitle(QStringLiteral("T"));
    file("b.mp3").TagID3v2().SetTagExists(false);
    emit m_list.Events()->FilesChanged(0, m_list.Count() - 1);

    EXPECT_EQ(layouts.size(), 1);
    EXPECT_FALSE(id3v2.isValid()) << "the ID3v2 row of b.mp3 is gone";
    EXPECT_EQ(column(row("b.mp3"), TFileViewModel::ColTags), QStringList {"ID3v1.1"});
    EXPECT_EQ(m_model.FileOf(plain), &file("n07.mp3"));
    EXPECT_EQ(column(plain, TFileViewModel::ColTitle), QStringList {"T"});
    EXPECT_EQ(m_model.ChangedFileCount(), 42);
    EXPECT_EQ(changedCount.size(), 1);
}

TEST_F(FileViewModelTest, SortsMoveRowsWithTheirFiles)
{
    load();
    const QPersistentModelIndex wave = row("c.wav");
    const QPersistentModelIndex id3v2 = m_model.index(1, 0, row("b.mp3"));

    ASSERT_TRUE(m_model.SortFiles(TFileViewModel::ColTitle, Qt::DescendingOrder));
    EXPECT_EQ(column({}, TFileViewModel::ColTitle), (QStringList {"Gamma", "Beta", "Alpha", ""}));
    EXPECT_EQ(m_model.FileOf(wave), &file("c.wav"));
    EXPECT_EQ(wave.row(), 0);
    EXPECT_EQ(id3v2.parent().row(), 1);
    EXPECT_EQ(QModelIndex(id3v2).siblingAtColumn(TFileViewModel::ColTitle).data().toString(), QStringLiteral("Beta"));

    ASSERT_TRUE(m_model.SortFiles(TFileViewModel::ColYear, Qt::AscendingOrder));
    EXPECT_EQ(column({}, TFileViewModel::ColYear), (QStringList {"0", "0", "1999", "2004"}));
    // Sorting by path keeps files of one folder in the order they had.
    ASSERT_TRUE(m_model.SortFiles(TFileViewModel::ColPath, Qt::DescendingOrder));
    EXPECT_EQ(column({}, TFileViewModel::ColYear), (QStringList {"0", "0", "1999", "2004"}));

    for (const int unsorted : {int(TFileViewModel::ColTags), int(TFileViewModel::ColGenres)})
        EXPECT_FALSE(m_model.SortFiles(unsorted, Qt::AscendingOrder));

    // A running load refuses to sort: the model does not ask.
    m_list.StartLoadFromPath(m_dir.path());
    EXPECT_FALSE(m_model.SortFiles(TFileViewModel::ColFilename, Qt::AscendingOrder));
    waitForLoad();
    EXPECT_EQ(m_model.rowCount(), 4);
}

TEST_F(FileViewModelTest, FilterMatchesNamePathAndPreferredTexts)
{
    load();
    QSignalSpy counts(&m_model, &TFileViewModel::MatchingFileCountChanged);
    const auto matching = [&] {
        QStringList names;
        for (int i = 0; i < m_model.rowCount(); ++i)
            if (m_model.FileMatchesFilter(i))
                names << m_model.index(i, 0).data().toString();
        return names;
    };
    const struct
    {
        const char *text;
        QStringList names;
    } cases[] = {
        {"ROAD", {"a.flac", "b.mp3"}}, // album, ignoring case
        {"gam", {"c.wav"}}, // title
        {"zed", {"b.mp3"}}, // artist
        {".mp3", {"b.mp3", "d.mp3"}}, // file name
        {"beta one", {}}, // only the preferred tag counts
        {"", {"a.flac", "b.mp3", "c.wav", "d.mp3"}},
    };
    for (const auto &filter : cases) {
        m_model.SetFilterText(QString::fromUtf8(filter.text));
        EXPECT_EQ(matching(), filter.names) << filter.text;
        EXPECT_EQ(m_model.MatchingFileCount(), filter.names.size()) << filter.text;
    }
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last(), (QList<QVariant> {4, 4}));

    // A changed file is matched again.
    m_model.SetFilterText(QStringLiteral("renamed"));
    EXPECT_EQ(m_model.MatchingFileCount(), 0);
    file("d.mp3").TagID3v2().SetTitle(QStringLiteral("Renamed"));
    m_list.NotifyFileChanged(m_list.IndexOf(&file("d.mp3")));
    EXPECT_EQ(matching(), (QStringList {"d.mp3"}));
}

// The first rows are there while the rest is still loading.
TEST_F(FileViewModelTest, RowsAppearDuringABackgroundLoad)
{
    load();
    QList<bool> loadingWhenAdded;
    QObject::connect(&m_model, &QAbstractItemModel::rowsInserted, &m_model, [&](const QModelIndex &parent) {
        if (!parent.isValid())
            loadingWhenAdded << m_list.Loading();
    });
    m_list.StartLoadFromPath(m_dir.path());
    EXPECT_EQ(m_model.rowCount(), 0);
    waitForLoad();
    EXPECT_EQ(loadingWhenAdded, (QList<bool> {true, true, true, true}));
    ASSERT_EQ(m_model.rowCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_model.FileOf(m_model.index(i, 0)), &m_list.Item(i));
    EXPECT_EQ(m_model.rowCount(row("b.mp3")), 2);
}

} // namespace
