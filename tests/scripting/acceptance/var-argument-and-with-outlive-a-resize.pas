program ResizeInsideCall;
type TSong = record Title: string; Plays: Integer; end;
var Songs: array of TSong; Counts: array of Integer;
procedure Rename(var S: string);
begin
  SetLength(Songs, 0);
  S := 'renamed';
end;
procedure Count(var N: Integer);
begin
  SetLength(Counts, 100000);
  N := 42;
end;
begin
  SetLength(Songs, 1);
  Songs[0].Title := 'first';
  Rename(Songs[0].Title);
  WriteLn(IntToStr(Length(Songs)));
  SetLength(Songs, 2);
  Songs[1].Title := 'second';
  Rename(Songs[1].Title);
  SetLength(Counts, 1);
  Counts[0] := 7;
  Count(Counts[0]);
  WriteLn(IntToStr(Length(Counts)) + ' ' + IntToStr(Counts[0]) + ' ' + IntToStr(Counts[99999]));
  SetLength(Songs, 1);
  Songs[0].Title := 'a';
  with Songs[0] do
  begin
    SetLength(Songs, 100000);
    Title := Title + 'b';
    Plays := 3;
  end;
  WriteLn(Songs[0].Title + ' ' + IntToStr(Songs[0].Plays) + ' ' + IntToStr(Length(Songs)));
end.
// A var argument or a with that names an element of a dynamic array keeps that storage alive
// while the routine resizes the array. A with on a record element works on the record, which
// stays in the array; a var argument for a plain element names the element as it was when the
// call began: the resize copies the array, as it does for an array another variable shares.
// out: 0\n100000 7 0\nab 3 100000
