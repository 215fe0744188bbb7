#include "online/xml/StringAdapter.h"
#include "online/xml/EncodingAdapters.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

QByteArray decode(const QString &encoding, const QByteArray &text, bool raw = false,
    const TStringAdapterOptions &options = TStringAdapterOptions())
{
    return TStringAdapter(encoding, &options).Decode(text, raw);
}

QByteArray encode(const QString &encoding, const QByteArray &text, bool raw = false,
    const TStringAdapterOptions &options = TStringAdapterOptions())
{
    return TStringAdapter(encoding, &options).Encode(text, raw);
}

} // namespace

TEST(StringAdapterTest, RegistryKnowsTheThreeEncodingsInOrderAndIgnoresCase)
{
    const QStringList names = TStringAdapterRegistry::RegisteredNames();
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.mid(0, 3), (QStringList {"UTF-8", "", "ISO-8859-1"}));
    EXPECT_TRUE(TStringAdapterRegistry::IsSupported("utf-8"));
    EXPECT_TRUE(TStringAdapterRegistry::IsSupported("iso-8859-1"));
    EXPECT_FALSE(TStringAdapterRegistry::IsSupported("UTF-16"));

    TStringAdapter adapter("  iso-8859-1 ", nullptr);
    EXPECT_EQ(adapter.EncodingName(), "iso-8859-1");
    EXPECT_EQ(adapter.AdapterEncodingName(), "ISO-8859-1");
    try {
        adapter.SetEncoding("windows-1251");
        FAIL() << "no exception";
    } catch (const ESAWrongEncodingException &error) {
        EXPECT_EQ(error.message(), "Requested encoding type is unkown/unsupported (windows-1251)!");
    }
    EXPECT_EQ(adapter.AdapterEncodingName(), "ISO-8859-1");

    // Registering a name twice keeps the first adapter.
    TStringAdapterRegistry::Register(
        "utf-8", [](const TStringAdapterOptions *o) { return std::make_unique<TDefaultAdapter>(o); });
    EXPECT_EQ(TStringAdapter("UTF-8", nullptr).AdapterEncodingName(), "UTF-8");
}

TEST(StringAdapterTest, EntitiesAreResolvedOnceInOnePass)
{
    struct Case
    {
        QByteArray in;
        QByteArray out;
    };
    const Case cases[] = {
        {"&quot;&#34;&#39;&apos;&amp;&#38;&lt;&#60;&gt;&#62;", R"(""''&&<<>>)"},
        {"&amp;lt;", "&lt;"},
        {"&amp;amp;", "&amp;"},
        {"a & b &unknown; &#65;", "a & b &unknown; &#65;"},
        {"&am", "&am"},
        {"&", "&"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decode("UTF-8", c.in), c.out) << c.in.constData();
    EXPECT_EQ(decode("UTF-8", "&amp;", true), "&amp;");

    EXPECT_EQ(encode("UTF-8", R"(a&b"c'd<e>f)"), "a&amp;b&quot;c&apos;d&lt;e&gt;f");
    EXPECT_EQ(encode("UTF-8", "<raw>", true), "<raw>");
}

TEST(StringAdapterTest, Utf8PassesThroughButRejectsIllegalLeadBytes)
{
    const QByteArray mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5z"; // a é € 🎵 z
    EXPECT_EQ(decode("UTF-8", mixed), mixed);
    EXPECT_EQ(encode("UTF-8", mixed), mixed);

    // A continuation byte or 0xF8..0xFF cannot start a character.
    for (const QByteArray &bad : {QByteArray("x\x80y"), QByteArray("x\xF8y"), QByteArray("\xFF")}) {
        try {
            decode("UTF-8", bad);
            ADD_FAILURE() << "no exception for " << bad.toHex().constData();
        } catch (const ESAIllegalCharacterException &error) {
            EXPECT_EQ(error.message(),
                QStringLiteral("illegal character \"%1\" found!")
                    .arg(QChar(char16_t(uchar(bad[bad.size() > 1 ? 1 : 0])))));
        }
    }

    TStringAdapterOptions lenient;
    lenient.IgnoreIllegalCharacters = true;
    EXPECT_EQ(decode("UTF-8", "x\x80y\xC3\xA9\xFF", false, lenient), "xy\xC3\xA9");
    // A lead byte announcing more bytes than there are is not read past the end.
    EXPECT_EQ(decode("UTF-8", "ab\xF0", false, lenient), "ab\xF0");
}

TEST(StringAdapterTest, Iso8859_1TableHasItsParticularities)
{
    const TCodingTable &table = ISO8859_1CodingTable();
    ASSERT_EQ(table.size(), 98u);
    EXPECT_EQ(table[0].Character, 0x20);
    EXPECT_STREQ(table[0].NamedEntity, "&nbsp;");
    EXPECT_STREQ(table[0].NumericEntity, "&#160;");
    EXPECT_FALSE(table[0].Encode);
    EXPECT_EQ(table[1].Character, 0xA1);
    EXPECT_EQ(table.back().Character, 0xFF);

    QSet<QByteArray> names;
    int afEntries = 0;
    int d0Entries = 0;
    for (const TCodingTableEntry &entry : table) {
        names.insert(entry.NamedEntity);
        afEntries += entry.Character == 0xAF;
        d0Entries += entry.Character == 0xD0;
        EXPECT_EQ(QByteArray(entry.NumericEntity),
            entry.Character == 0x20 ? QByteArray("&#160;") : "&#" + QByteArray::number(entry.Character) + ";");
        const bool written = !QSet<int> {0x20, 0xC4, 0xD6, 0xDC, 0xDF, 0xE4, 0xF6, 0xFC}.contains(entry.Character);
        EXPECT_EQ(entry.Encode, written) << entry.NamedEntity;
    }
    EXPECT_EQ(afEntries, 2);
    EXPECT_EQ(d0Entries, 2);
    EXPECT_EQ(names.size(), 98);
    for (const char *name : {"&copy;", "&macr;", "&hibar;", "&ETH;", "&Dstrok;", "&szlig;", "&yuml;"})
        EXPECT_TRUE(names.contains(name)) << name;
}

TEST(StringAdapterTest, Iso8859_1ConvertsToUtf8AndBack)
{
    // Latin-1 bytes and table entities become UTF-8; "&nbsp;" is read as a plain space.
    EXPECT_EQ(decode("ISO-8859-1", "Caf\xE9 &copy;&#169;&nbsp;&hibar;&Dstrok;&bogus;"),
        QString::fromUtf8("Café ©© ¯Ð&bogus;").toUtf8());

    const QByteArray text = QString::fromUtf8("© ä ß Ð ¯ € x").toUtf8();
    EXPECT_EQ(encode("ISO-8859-1", text), "&copy; \xE4 \xDF &ETH; &macr; &#8364; x");
    TStringAdapterOptions numeric;
    numeric.UseNamedEntities = false;
    EXPECT_EQ(encode("ISO-8859-1", text, false, numeric), "&#169; \xE4 \xDF &#208; &#175; &#8364; x");

    // What is written reads back as it was, characters beyond Latin-1 included; numeric
    // references to Latin-1 characters outside the table stay text.
    const QString all = QString::fromUtf8("© ä ß € 🎵 <&>");
    EXPECT_EQ(QString::fromUtf8(decode("ISO-8859-1", encode("ISO-8859-1", all.toUtf8()))), all);
    EXPECT_EQ(decode("ISO-8859-1", "&#65;&#x20AC;&#55296;"), "&#65;&#x20AC;&#55296;");
}

TEST(StringAdapterTest, DefaultAdapterLeavesTextAlone)
{
    EXPECT_EQ(decode("", "\xE9&amp;", false), "\xE9&");
    EXPECT_EQ(encode("", "\xE9", true), "\xE9");
    EXPECT_EQ(TStringAdapter("", nullptr).AdapterEncodingName(), "");
}
