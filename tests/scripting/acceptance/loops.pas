program Loops;
var I, Sum: Integer; S: string;
begin
  S := ''; for I := 5 downto 1 do S := S + IntToStr(I); WriteLn(S);
  Sum := 0;
  for I := 1 to 10 do
  begin
    if I mod 2 = 0 then Continue;
    if I > 7 then Break;
    Sum := Sum + I;
  end;
  WriteLn(IntToStr(Sum));
  I := 0; while I < 3 do Inc(I, 2);
  repeat Dec(I) until I <= 1;
  WriteLn(IntToStr(I));
end.
// loops, Break, Continue, Inc/Dec. out: 54321\n16\n1
