#include "tags/DisplayTables.h"
#include "platform/Exceptions.h"
#include "tags/id3v2/ID3v2Tables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Puts the English texts back after a test that switched the language.
class DisplayTables : public ::testing::Test
{
protected:
    void TearDown() override
    {
        InstallDisplayTables(std::make_shared<const TDisplayTableSet>(TDisplayTableSet::defaults()));
    }
};

TEST_F(DisplayTables, ASwitchLeavesSnapshotsAsTheyWere)
{
    const auto before = CurrentDisplayTables();
    const auto fieldsBefore = CurrentDisplayTable(TDisplayTableId::DataFields);
    TDisplayTableBuilder german(*before);
    EXPECT_TRUE(german.setText("tgTags.DataFields", "Title", QStringLiteral("Titel")));
    EXPECT_TRUE(german.setText("tgTags.ID3v2ImageDescriptions", "CoverFront", QStringLiteral("Vorderseite")));
    // Keys are case-sensitive, and a section or key no table has changes nothing.
    EXPECT_FALSE(german.setText("tgTags.DataFields", "title", QStringLiteral("x")));
    EXPECT_FALSE(german.setText("tgTags.Nothing", "Title", QStringLiteral("x")));
    EXPECT_FALSE(german.setText("tgTags.CategoryFields", "Title", QStringLiteral("x")));
    InstallDisplayTables(german.build());

    EXPECT_EQ(before->table(TDisplayTableId::DataFields).text(qdfTitle), u"Title");
    EXPECT_EQ(fieldsBefore->text(qdfTitle), u"Title");
    EXPECT_EQ(before->table(TDisplayTableId::ID3v2ImageDescriptions).text(3), u"Cover (front)");

    EXPECT_EQ(DataFieldName(qdfTitle), u"Titel");
    EXPECT_EQ(ID3v2ImageType(3), u"Vorderseite");
    EXPECT_EQ(DataFieldName(qdfArtist), u"Artist");
    const TDisplayName *title = CurrentDisplayTables()->table(TDisplayTableId::DataFields).find("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, u"Titel");

    // No set at all is refused; the current one stays.
    EXPECT_THROW(InstallDisplayTables(nullptr), Exception);
    EXPECT_EQ(DataFieldName(qdfTitle), u"Titel");
}

// Texts ending in " #n" throughout for set n: a reader that ever sees two numbers in one snapshot
// saw a set change under it.
std::shared_ptr<const TDisplayTableSet> numberedSet(int n)
{
    const TDisplayTableSet defaults = TDisplayTableSet::defaults();
    TDisplayTableBuilder builder(defaults);
    for (const TDisplayTable &table : defaults.inFileOrder())
        for (const TDisplayName &entry : table.entries)
            builder.setText(table.section, entry.key, entry.text + QStringLiteral(" #%1").arg(n));
    return builder.build();
}

TEST_F(DisplayTables, ReadersKeepWholeSetsWhileTheLanguageSwitches)
{
    constexpr int Switches = 1000;
    std::vector<std::shared_ptr<const TDisplayTableSet>> sets;
    for (int n = 0; n < 3; ++n)
        sets.push_back(numberedSet(n));
    InstallDisplayTables(sets[0]);

    std::atomic<bool> done = false;
    std::atomic<int> tornSets = 0;
    std::atomic<int> reads = 0;
    std::thread reader([&] {
        while (!done || reads == 0) {
            const auto set = CurrentDisplayTables();
            const QString mark = set->table(TDisplayTableId::Categories).text(0).section(u' ', -1);
            for (const TDisplayTable &table : set->inFileOrder())
                for (const TDisplayName &entry : table.entries)
                    if (!entry.text.endsWith(u' ' + mark))
                        ++tornSets;
            // One table taken alone holds its set too.
            if (!CurrentDisplayTable(TDisplayTableId::ID3v2TagInfos)->text(0).contains(u'#')
                || !CurrentDisplayTable(TDisplayTableId::VorbisFileFormats)->text(1).contains(u'#'))
                ++tornSets;
            ++reads;
        }
    });
    for (int i = 1; i <= Switches; ++i)
        InstallDisplayTables(i % 2 ? numberedSet(i) : sets[size_t(i) % sets.size()]); // new sets, and old ones again
    done = true;
    reader.join();
    EXPECT_EQ(tornSets, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(CurrentDisplayTables(), sets[Switches % sets.size()]);
}

} // namespace
