#include "MutagenOracle.h"
// Saves every corpus MP3 whose ID3v2.3/2.4 tag Orlenta reads, unchanged, as ID3v2.3 and as
// ID3v2.4, and checks the copies: Orlenta reads the same frames, mutagen reads the same values,
// and everything after the old tag is byte-identical.
#include "common/TestSupport.h"
#include "platform/NameValueList.h"
#include "tags/id3v2/TagID3v2.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

QStringList withSortedGenre(QStringList lines)
{
    for (QString &line : lines) {
        if (NameValueList::nameOf(line) == u"TCON") {
            QStringList parts = NameValueList::valueOf(line).split(u';');
            parts.sort();
            line = QStringLiteral("TCON=") + parts.join(u';');
        }
    }
    return lines;
}

QStringList pictureHashes(const TTagID3v2 &tag)
{
    QStringList hashes;
    for (const auto &picture : tag.Pictures())
        hashes.append(
            QString::fromLatin1(QCryptographicHash::hash(picture->PictureData(), QCryptographicHash::Sha256).toHex()));
    return hashes;
}

TEST(CorpusRoundTrip, SavedCopiesReadTheSame)
{
    if (!TestSupport::corpusDir())
        GTEST_SKIP() << "the shared corpus is not there";
    QTemporaryDir dir;
    QStringList copies;
    int saved = 0;
    for (const QString &path : TestSupport::corpusFiles()) {
        if (!path.endsWith(".mp3", Qt::CaseInsensitive))
            continue;
        TTagID3v2 original;
        if (!original.LoadFromFile(path))
            continue;
        const QByteArray bytes = TestSupport::readFile(path);
        const qint64 oldExtent = 10 + qint64(original.TagSize()) + (original.HeaderFooter() ? 10 : 0);
        for (TTagID3v2Version version : {id3v23, id3v24}) {
            const QString copy = dir.filePath(QStringLiteral("%1-v%2.mp3").arg(copies.size()).arg(int(version) + 1));
            TestSupport::writeFile(copy, bytes);
            TTagID3v2 tag;
            ASSERT_TRUE(tag.LoadFromFile(copy));
            tag.AutoChangeTagToPreferredVersion(version);
            tag.SetChanged(true);
            const std::string name
                = QFileInfo(path).fileName().toStdString() + (version == id3v23 ? " as 2.3" : " as 2.4");
            ASSERT_TRUE(tag.SaveToFile(copy)) << name << ": " << tag.LastError().toStdString();
            ++saved;
            TTagID3v2 back;
            ASSERT_TRUE(back.LoadFromFile(copy)) << name;
            EXPECT_EQ(withSortedGenre(back.StringTags()), withSortedGenre(original.StringTags())) << name;
            // An empty TXXX body reads as an empty line; written back it has an empty name and value.
            QStringList userStrings = original.UserStringTags();
            for (QString &userLine : userStrings)
                if (userLine.isEmpty())
                    userLine = QStringLiteral("=");
            EXPECT_EQ(back.UserStringTags(), userStrings) << name;
            EXPECT_EQ(back.URLTags(), original.URLTags()) << name;
            EXPECT_EQ(back.UserURLTags(), original.UserURLTags()) << name;
            EXPECT_EQ(back.Comments().Count(), original.Comments().Count()) << name;
            EXPECT_EQ(back.UnknownData().Count(), original.UnknownData().Count()) << name;
            EXPECT_EQ(pictureHashes(back), pictureHashes(original)) << name;
            const QByteArray now = TestSupport::readFile(copy);
            EXPECT_TRUE(now.mid(10 + back.TagSize()) == bytes.mid(oldExtent)) << name << ": bytes after the tag differ";
            copies.append(copy);
        }
    }
    EXPECT_GT(saved, 20);

    // mutagen reads the copies with the values Orlenta wrote.
    const MutagenOracle::Dump dump = MutagenOracle::Run(copies);
    if (!dump.available)
        GTEST_SKIP() << "python3-mutagen is not installed: the saved copies were not checked with mutagen";
    ASSERT_EQ(dump.status, 0) << dump.errors.toStdString();
    for (const QJsonObject &entry : dump.entries) {
        const QString copy = entry.value("file").toString();
        const std::string name = QFileInfo(copy).fileName().toStdString();
        TTagID3v2 ours;
        ASSERT_TRUE(ours.LoadFromFile(copy));
        const QJsonObject id3 = entry.value("id3").toObject();
        ASSERT_FALSE(id3.isEmpty()) << name << ": mutagen cannot read the saved tag";
        for (const QJsonValue &value : id3.value("text").toArray()) {
            const QString id = value[0].toString();
            QStringList values;
            for (const QString &ourLine : ours.StringTags())
                if (NameValueList::nameOf(ourLine) == id)
                    values.append(id == u"TCON" ? GenreStoredForm(NameValueList::valueOf(ourLine), ours.MajorVersion())
                                                : NameValueList::valueOf(ourLine));
            EXPECT_EQ(values.join(QChar(0)), MutagenOracle::TrimmedControl(value[1].toString()))
                << name << " " << id.toStdString();
        }
        for (const QJsonValue &value : id3.value("txxx").toArray())
            EXPECT_EQ(NameValueList::value(ours.UserStringTags(), value[0].toString()),
                MutagenOracle::TrimmedControl(value[1].toString()))
                << name;
        const QJsonArray comments = id3.value("comm").toArray();
        EXPECT_EQ(comments.size(), ours.Comments().Count()) << name;
        for (qsizetype i = 0; i < std::min<qsizetype>(comments.size(), ours.Comments().Count()); ++i)
            EXPECT_EQ(MutagenOracle::TrimmedControl(comments[i][2].toString()), ours.Comments().Items(i).Text())
                << name;
        const QJsonArray lyrics = id3.value("uslt").toArray();
        EXPECT_EQ(lyrics.size(), ours.UnsyncLyrics().Count()) << name;
        QStringList hashes;
        for (const QJsonValue &hash : id3.value("apic").toArray())
            hashes.append(hash.toString());
        EXPECT_EQ(hashes, pictureHashes(ours)) << name;
    }
}

} // namespace
