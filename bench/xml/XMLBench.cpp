// Helper of bench/xml.sh.
//   xml_bench make FILE   writes a 5 MB document shaped like web-service search answers
//   xml_bench load FILE   reads FILE with TXMLLib and prints the number of elements
#include "online/xml/XMLLib.h"

#include <QFile>

#include <cstdio>

namespace {

// document() stops adding releases only once the text has reached this size, so the file ends up a
// little over 5 MB.
constexpr qsizetype TargetSize = 5 * 1024 * 1024;

// Builds one release whose id, score, catalog number, ASIN and disc ids vary with n, and which
// includes an entity reference, a comment and a CDATA section, so the loader meets each of those
// constructs in every release.
QByteArray release(int n)
{
    // The id prefix grows by a fixed step per release and is written in lowercase hex; the rest of
    // the id is a fixed suffix.
    const QByteArray id = QByteArray::number(0x10000000 + n * 7919, 16);
    const QByteArray number = QByteArray::number(n);
    QByteArray text;
    // The score cycles from 100 down to 1: n = 0 gives 100, n = 99 gives 1, n = 100 gives 100
    // again.
    text += "    <release id=\"" + id + "-8d3a-4c57-9a0e-2b7d5e1f9c30\" type=\"Album Official\" ext:score=\""
        + QByteArray::number(100 - n % 100) + "\">\n";
    text += "      <title>Lamps Along the Shore, Part " + number + " &amp; Other Stories</title>\n";
    text += "      <text-representation language=\"ENG\" script=\"Latn\"/>\n";
    text += "      <asin>B00000" + number + "</asin>\n";
    text += "      <artist id=\"4f6c1b2e-8d3a-4c57-9a0e-2b7d5e1f9c30\">\n";
    text += "        <name>Sigrún Ólafsdóttir &amp; The Hollow Lanterns</name>\n";
    text += "        <sort-name>Ólafsdóttir, Sigrún</sort-name>\n";
    text += "      </artist>\n";
    text += "      <release-event-list>\n";
    text += "        <event date=\"1997-09-22\" country=\"GB\" catalog-number=\"LANT " + number
        + "\" barcode=\"5012345678900\" format=\"CD\"/>\n";
    text += "        <event date=\"1998\" country=\"US\" format=\"CD\"/>\n";
    text += "      </release-event-list>\n";
    text += "      <disc-list count=\"2\">\n";
    text += "        <disc id=\"xK3pL9mQ2rT8vW1yZ4aB6cD" + number + "-\" sectors=\"231845\"/>\n";
    text += "        <disc id=\"Qw7Er5Ty3Ui1Op9As8Df6Gh" + number + "-\" sectors=\"231920\"/>\n";
    text += "      </disc-list>\n";
    text += "      <!-- notes of release " + number + " -->\n";
    // The CDATA holds a literal "<live>" that a parser must not read as an element.
    text += "      <annotation><![CDATA[Recorded <live> in " + number + " takes]]></annotation>\n";
    text += "      <track-list count=\"12\"/>\n";
    text += "    </release>\n";
    return text;
}

QByteArray document()
{
    // The count attribute stays "0" whatever number of releases follows.
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<metadata xmlns=\"http://musicbrainz.org/ns/mmd-1.0#\" "
                      "xmlns:ext=\"http://musicbrainz.org/ns/ext-1.0#\">\n"
                      "  <release-list count=\"0\" offset=\"0\">\n";
    // The 4096 spare bytes are meant to hold the one release that crosses the target plus the
    // closing tags.
    text.reserve(TargetSize + 4096);
    // Size is tested before each release, so the last release appended is the one that pushes the
    // text past TargetSize.
    for (int n = 0; text.size() < TargetSize; ++n)
        text += release(n);
    text += "  </release-list>\n</metadata>\n";
    return text;
}

// Counts the root and every node reached through Nodes(), using an explicit stack instead of
// recursion, so deep nesting cannot exhaust the call stack.
int countElements(const TXMLNode &root)
{
    int count = 0;
    std::vector<const TXMLNode *> pending {&root};
    while (!pending.empty()) {
        const TXMLNode *node = pending.back();
        pending.pop_back();
        ++count;
        for (int i = 0; i < node->Nodes().Count(); ++i)
            pending.push_back(node->Nodes()[i]);
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    // Exit codes: 2 for bad usage, an unknown command or an unopenable input file, 1 for a failed
    // write or load, 0 otherwise.
    if (argc != 3) {
        std::fprintf(stderr, "usage: xml_bench make|load FILE\n");
        return 2;
    }
    const QByteArray command = argv[1];
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (command == "make") {
        if (!file.open(QIODevice::WriteOnly) || file.write(document()) < 0)
            return 1;
        return 0;
    }
    // An unknown command and an unreadable file both give 2.
    if (command != "load" || !file.open(QIODevice::ReadOnly))
        return 2;
    TXMLLib xml;
    // A load can fail in two ways, by returning false or by throwing Exception; both give 1, and
    // only the exception prints a message.
    try {
        if (!xml.LoadFromStream(file))
            return 1;
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%d\n", countElements(*xml.Root()));
    return 0;
}
