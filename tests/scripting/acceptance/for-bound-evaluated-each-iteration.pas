program ForBound;
var I, N, Count: Integer;
begin
  N := 3; Count := 0;
  for I := 1 to N do
  begin
    Inc(Count);
    if I = 1 then N := 5;
  end;
  WriteLn(IntToStr(Count) + ' ' + IntToStr(I));
end.
// for bound re-evaluated each iteration (*). out: 5 6
