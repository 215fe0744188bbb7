program Arrays;
type TPair = record Name: string; Value: Integer; end;
var Fixed: array[1..3] of Integer; Dyn: array of TPair; I, Total: Integer;
begin
  for I := Low(Fixed) to High(Fixed) do Fixed[I] := I * 10;
  SetLength(Dyn, 2);
  Dyn[0].Name := 'a'; Dyn[0].Value := 1; Dyn[1].Name := 'b'; Dyn[1].Value := 2;
  Total := 0;
  for I := 0 to GetArrayLength(Dyn) - 1 do Total := Total + Dyn[I].Value;
  WriteLn(IntToStr(Fixed[2]) + ' ' + IntToStr(Length(Dyn)) + ' ' + IntToStr(High(Dyn)) + ' ' + IntToStr(Total));
end.
// records, static and dynamic arrays. out: 20 2 1 3
