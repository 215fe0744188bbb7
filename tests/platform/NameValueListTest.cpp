/*
 * Checks NameValueList over lines of the form name=value: names match ignoring case and only
 * whole, the value begins after the first '=', setValue overwrites a line in place with the name
 * as given or appends one and returns its index, and an empty value removes the line and returns
 * -1.
 */
#include "platform/NameValueList.h"

#include <gtest/gtest.h>

TEST(NameValueListTest, LooksUpIgnoringCaseAndSplitsAtTheFirstEquals)
{
    QStringList lines {QStringLiteral("TIT2=a=b"), QStringLiteral("tpe1=Artist")};
    EXPECT_EQ(NameValueList::value(lines, u"tit2"), QStringLiteral("a=b"));
    EXPECT_EQ(NameValueList::indexOfName(lines, u"TPE1"), 1);
    EXPECT_EQ(NameValueList::indexOfName(lines, u"TIT"), -1);
}

TEST(NameValueListTest, SetReplacesAppendsAndEmptyDeletes)
{
    QStringList lines {QStringLiteral("A=1"), QStringLiteral("B=2")};
    EXPECT_EQ(NameValueList::setValue(lines, QStringLiteral("b"), QStringLiteral("3")), 1);
    EXPECT_EQ(lines, (QStringList {QStringLiteral("A=1"), QStringLiteral("b=3")}));
    EXPECT_EQ(NameValueList::setValue(lines, QStringLiteral("C"), QStringLiteral("4")), 2);
    EXPECT_EQ(NameValueList::setValue(lines, QStringLiteral("a"), QString()), -1);
    EXPECT_EQ(lines, (QStringList {QStringLiteral("b=3"), QStringLiteral("C=4")}));
}
