// Answers of the music metadata web service (XML version 1) as the lookups read them, and inputs
// that once broke the reader under fuzzing (replayed as the fuzz target runs them: a crash or a
// sanitizer report fails the test program).
#include "XMLTestSupport.h"
#include "common/TestSupport.h"
#include "xml/XMLFuzzInput.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(XML_FIXTURE_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing fixture ") + name);
    return file.readAll();
}

QString attribute(TXMLNode *node, const QString &name)
{
    if (!node)
        return QStringLiteral("(no node)");
    TXMLAttribute *found = node->Attributes().ByName(name);
    return found ? found->Value().Text() : QString();
}

QString text(TXMLNode *node, const QString &path)
{
    const TXMLNode *found = node->FindNode(path);
    return found ? found->Value().Text() : QStringLiteral("(none)");
}

} // namespace

TEST(WebServiceDocumentsTest, ArtistSearch)
{
    TXMLLib document;
    TXMLNode &metadata = XMLTest::root(document, fixture("artist-search.xml"));
    EXPECT_EQ(metadata.Name(), "metadata");
    TXMLNode *list = metadata.FindNode("artist-list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Nodes().Count(), 3);
    EXPECT_EQ(list->Nodes().CountOf("artist"), 3);

    TXMLNode *first = list->Nodes()[0];
    EXPECT_EQ(attribute(first, "id"), "4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30");
    EXPECT_EQ(attribute(first, "type"), "Group");
    EXPECT_EQ(first->Attributes().ByName("ext:score")->Value().AsInteger(), 100);
    EXPECT_EQ(text(first, "name"), "The Hollow Lanterns");
    EXPECT_EQ(text(first, "sort-name"), "Hollow Lanterns, The");
    EXPECT_EQ(attribute(first->FindNode("life-span"), "begin"), "1994");
    EXPECT_EQ(attribute(first->FindNode("life-span"), "end"), "2003-06-14");
    EXPECT_EQ(first->FindNode("disambiguation"), nullptr);

    TXMLNode *second = list->Nodes()[1];
    EXPECT_EQ(text(second, "name"), QString::fromUtf8("Sigrún Ólafsdóttir"));
    EXPECT_EQ(text(second, "disambiguation"), "Icelandic singer & harpist");
    EXPECT_EQ(attribute(second->FindNode("life-span"), "end"), "");
    EXPECT_EQ(attribute(second, "ext:score"), "87");

    TXMLNode *third = list->FindNode("artist", fmReturnNone, 2);
    EXPECT_EQ(text(third, "name"), QString::fromUtf8("夜の灯台"));
    EXPECT_EQ(third->FindNode("life-span"), nullptr);
    EXPECT_EQ(third->Path(), "metadata/artist-list");
}

TEST(WebServiceDocumentsTest, ReleaseSearchWithEventsAndDiscIds)
{
    TXMLLib document;
    TXMLNode &metadata = XMLTest::root(document, fixture("release-search.xml"));
    TXMLNode *list = metadata.FindNode("release-list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Nodes().Count(), 2);

    TXMLNode *album = list->Nodes()[0];
    EXPECT_EQ(attribute(album, "id"), "0b5e8f3a-71d2-4c9e-a6b4-3f2d1e0c9a87");
    EXPECT_EQ(attribute(album, "type"), "Album Official");
    EXPECT_EQ(text(album, "title"), "Lamps Along the Shore");
    EXPECT_EQ(attribute(album->FindNode("text-representation"), "language"), "ENG");
    EXPECT_EQ(attribute(album->FindNode("text-representation"), "script"), "Latn");
    EXPECT_EQ(text(album, "asin"), "B000001XYZ");
    EXPECT_EQ(attribute(album->FindNode("artist"), "id"), "4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30");
    EXPECT_EQ(text(album, "artist/name"), "The Hollow Lanterns");
    EXPECT_EQ(album->FindNode("track-list")->Attributes().ByName("count")->Value().AsInteger(), 12);

    QStringList dates;
    const TXMLNodeList &events = album->FindNode("release-event-list")->Nodes();
    for (int i = 0; i < events.Count(); ++i)
        dates.append(attribute(events[i], "date") + "=" + attribute(events[i], "country"));
    EXPECT_EQ(dates, (QStringList {"1997-09-22=GB", "1998=US", "=JP"}));
    EXPECT_EQ(attribute(album->FindNode("release-event-list/event"), "catalog-number"), "LANT 002");

    TXMLNodeList discs;
    album->FindNode("disc-list")->FindNodes("*", discs);
    ASSERT_EQ(discs.Count(), 2);
    EXPECT_EQ(attribute(discs[0], "id"), "xK3pL9mQ2rT8vW1yZ4aB6cD0eF-");
    EXPECT_EQ(attribute(discs[1], "id"), "Qw7Er5Ty3Ui1Op9As8Df6Gh4Jk-");

    TXMLNode *single = list->Nodes()[1];
    EXPECT_EQ(text(single, "title"), "Harbour Lights (Remixes) & Other Stories");
    EXPECT_EQ(single->FindNode("disc-list")->Nodes().Count(), 0);
    EXPECT_EQ(attribute(single->FindNode("release-event-list/event"), "date"), "1999-02");
}

TEST(WebServiceDocumentsTest, ErrorAnswersGiveNoDocument)
{
    // An HTML error page reads as some tree, but not as an answer: its root is no "metadata".
    // Its unclosed <br> swallows the rest, and the end tags it then meets become elements.
    TXMLLib page;
    TXMLNode &html = XMLTest::root(page, fixture("error-page.html"));
    EXPECT_EQ(html.Name(), "html");
    EXPECT_EQ(html.Nodes().Names(), (QStringList {"head", "body"}));
    EXPECT_EQ(text(&html, "head/title"), "400 Bad Request");
    EXPECT_EQ(text(&html, "body/h1"), "Bad Request");
    EXPECT_EQ(text(&html, "body/p"), "Error: Invalid UUID for artistid");
    EXPECT_EQ(text(&html, "body/p/br"), "For usage, please see the web service documentation.");
    const TXMLNode *end = html.FindNode("body/p/br");
    QStringList chain;
    while (end && end->Nodes().Count() == 1) {
        end = end->Nodes()[0];
        chain.append(end->Name());
    }
    EXPECT_EQ(chain, (QStringList {"/p", "/body", "/html"}));
    // A plain-text answer holds no element at all.
    TXMLLib document;
    EXPECT_FALSE(XMLTest::load(document, fixture("error-plain.txt")));
    EXPECT_EQ(document.Root(), nullptr);
}

TEST(WebServiceDocumentsTest, FuzzRegressionsLoadOrFailCleanly)
{
    // Each input is read, written, read again, copied and searched; the library's own exceptions
    // are the only way out of a malformed document.
    const QDir folder(QStringLiteral(XML_FUZZ_REGRESSION_DIR));
    const QStringList inputs = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(inputs.isEmpty()) << "no inputs in " << folder.path().toStdString();
    for (const QString &name : inputs) {
        const QByteArray bytes = TestSupport::readFile(folder.filePath(name));
        ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
        EXPECT_NO_THROW(RunXMLFuzzInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())))
            << name.toStdString();
    }
}
