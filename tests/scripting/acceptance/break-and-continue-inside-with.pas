program WithBreak;
type TTotal = record Count: Integer; end;
  TFlags = record Break: Integer; end;
var R: TTotal; F: TFlags; I: Integer; L: TStringList;
begin
  for I := 1 to 10 do
    with R do
    begin
      if I mod 2 = 0 then Continue;
      Count := Count + I;
      if I >= 7 then Break;
    end;
  WriteLn(IntToStr(R.Count) + ' ' + IntToStr(I));
  L := TStringList.Create;
  repeat
    with L do
    begin
      Add('x');
      if Count < 3 then Continue;
      Break;
    end;
  until False;
  WriteLn(IntToStr(L.Count));
  L.Free;
  with F do
    Break := 5;
  WriteLn(IntToStr(F.Break));
end.
// Break and Continue leave the loop around a with; a member named Break shadows the statement.
// out: 16 7\n3\n5
