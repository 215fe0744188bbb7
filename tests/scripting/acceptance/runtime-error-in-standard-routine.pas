program RtConvert;
var S: string; N: Integer;
begin
  S := '12a';
  N := StrToIntDef(S, -1);
  WriteLn(IntToStr(N));
  N := StrToInt(S);
  WriteLn(IntToStr(N));
end.
// exception inside a standard routine. out: -1
// runtime: Exception: '12a' is not a valid integer value @ row 7
