program Dates;
const Sep = ' | '; Year = 2024;
var D: TDateTime; Y, M, Dd: Word;
begin
  D := EncodeDate(Year, 2, 29);
  WriteLn(FormatDateTime('yyyy-mm-dd', D) + Sep + FormatDateTime('dddd d mmmm', D));
  D := D + 1; DecodeDate(D, Y, M, Dd);
  WriteLn(IntToStr(Y) + '-' + IntToStr(M) + '-' + IntToStr(Dd) + Sep + IntToStr(DayOfWeek(D)));
end.
// constants, date routines (D4). out: 2024-02-29 | Thursday 29 February\n2024-3-1 | 6
