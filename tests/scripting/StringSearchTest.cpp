// Pos against a plain position-by-position search written in the script itself, over many short
// texts: the fast search works on blocks of units, so matches near block edges, at the very end,
// needles that repeat their first unit and units that share their low byte all need to agree.
#include "ScriptHarness.h"

#include <gtest/gtest.h>

namespace {

// NextRandom takes one linear congruential step and returns a value from 0 to Range-1. Starting
// from Seed 7, every run sees the same 4000 trials. Each trial draws only from the first Letters
// units of Alphabet, so a small alphabet gives long runs of one unit. S has 0 to 47 units and Sub
// has 1 to 7, so Sub is never empty. On a coin flip Sub is cut out of S, which makes a hit
// certain. PlainPos tries every start with Copy; when Sub is longer than S the loop never runs and
// it returns 0.
const char *const PosAgainstPlainSearch = R"(
var Seed: Int64;

function NextRandom(Range: Integer): Integer;
begin
  Seed := (Seed * 1103515245 + 12345) mod 2147483648;
  Result := (Seed div 65536) mod Range;
end;

function PlainPos(const Sub, S: string): Integer;
var I: Integer;
begin
  Result := 0;
  for I := 1 to Length(S) - Length(Sub) + 1 do
    if Copy(S, I, Length(Sub)) = Sub then begin
      Result := I;
      Exit;
    end;
end;

var Alphabet, S, Sub: string; Trial, I, Letters, Len, Wrong, Found: Integer;
begin
  Alphabet := 'a,1šĬa';
  Seed := 7;
  for Trial := 1 to 4000 do begin
    Letters := 1 + NextRandom(Length(Alphabet));
    S := '';
    Len := NextRandom(48);
    for I := 1 to Len do
      S := S + Alphabet[1 + NextRandom(Letters)];
    Len := 1 + NextRandom(7);
    if (NextRandom(2) = 0) and (Length(S) >= Len) then
      Sub := Copy(S, 1 + NextRandom(Length(S) - Len + 1), Len)
    else begin
      Sub := '';
      for I := 1 to Len do
        Sub := Sub + Alphabet[1 + NextRandom(Letters)];
    end;
    if Pos(Sub, S) <> PlainPos(Sub, S) then begin
      Inc(Wrong);
      if Wrong <= 3 then WriteLn('Pos(''' + Sub + ''', ''' + S + ''')');
    end;
    if Pos(Sub, S) > 0 then Inc(Found);
  end;
  WriteLn(IntToStr(Wrong) + ' wrong, ' + IntToStr(Found) + ' found');
end.
)";

TEST(ScriptStrings, PosAgreesWithAPlainSearch)
{
    const ScriptHarness::Result r = ScriptHarness::runScript(QString::fromUtf8(PosAgainstPlainSearch));
    // A compile failure carries its text in messages, and a run failure carries it in error.
    ASSERT_TRUE(r.compiled) << r.messages.join(u'\n').toStdString();
    ASSERT_TRUE(r.ran) << r.error.toStdString();
    ASSERT_FALSE(r.output.isEmpty());
    // The summary is the last line. Up to three mismatching Pos calls are printed before it, so
    // joining the whole output shows them.
    EXPECT_TRUE(r.output.last().startsWith(QStringLiteral("0 wrong, "))) << r.output.join(u'\n').toStdString();
    // Enough hits that matches, not only misses, were compared.
    EXPECT_GT(r.output.last().section(u' ', 2, 2).toInt(), 1000) << r.output.last().toStdString();
}

// Each expression runs as its own one-statement script and must print exactly one line.
TEST(ScriptStrings, PosAndIntToStrEdgeCases)
{
    struct Case
    {
        const char *expression;
        const char *text;
    };
    // 'aab' in nineteen a's and a b is found at 18, where the match needs the final unit. ',12,'
    // in ',1,2,112,12,' passes partial matches at 1 and 5 before the hit at 9. The smallest Int64
    // is written as -9223372036854775807 - 1 because 9223372036854775808 is out of range as a
    // literal.
    const Case cases[] = {
        {"IntToStr(Pos('', 'abc'))", "0"},
        {"IntToStr(Pos('abc', ''))", "0"},
        {"IntToStr(Pos('abcd', 'abc'))", "0"},
        {"IntToStr(Pos('abc', 'abc'))", "1"},
        {"IntToStr(Pos('c', 'abc'))", "3"},
        {"IntToStr(Pos('aab', 'aaaaaaaaaaaaaaaaaaab'))", "18"},
        {"IntToStr(Pos('xy', 'aaaaaaaaaaaaaaaaaaxy'))", "19"},
        {"IntToStr(Pos(',12,', ',1,2,112,12,'))", "9"},
        {"IntToStr(Pos('B', 'abc'))", "0"},
        {"IntToStr(0)", "0"},
        {"IntToStr(-7) + IntToStr(1234567890)", "-71234567890"},
        {"IntToStr(9223372036854775807)", "9223372036854775807"},
        {"IntToStr(-9223372036854775807 - 1)", "-9223372036854775808"},
        {"Int64ToStr(-1000000000000)", "-1000000000000"},
    };
    for (const Case &c : cases) {
        const QString source = QStringLiteral("begin WriteLn(%1); end.").arg(QString::fromLatin1(c.expression));
        const ScriptHarness::Result r = ScriptHarness::runScript(source);
        // The ASSERT stops the loop at the first expression that fails to run, reporting both the
        // compile messages and the run error.
        ASSERT_TRUE(r.ran) << c.expression << " " << r.messages.join(u'\n').toStdString() << r.error.toStdString();
        EXPECT_EQ(r.output, QStringList {QString::fromLatin1(c.text)}) << c.expression;
    }
}

} // namespace
