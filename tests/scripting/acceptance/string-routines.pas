program Strs;
var S: string; I, N: Integer; C: Char;
begin
  S := Trim('  Hello World  ');
  WriteLn('[' + S + '] ' + IntToStr(Length(S)) + ' ' + UpperCase(S) + ' ' + LowerCase(S));
  WriteLn(Copy(S, 7, 5) + ' ' + IntToStr(Pos('World', S)) + ' ' + IntToStr(Pos('world', S)));
  Delete(S, 6, 6); Insert(', there', S, 6); WriteLn(S);
  WriteLn(StringOfChar('-', 3) + PadL('7', 3) + PadZ('7', 3) + PadR('x', 3) + '|');
  N := 0;
  for I := 1 to Length(S) do
    if (S[I] >= 'a') and (S[I] <= 'z') then Inc(N);
  S[1] := 'J'; C := Chr(Ord('a') + 2);
  WriteLn(S + ' ' + IntToStr(N) + ' ' + C + ' ' + IntToStr(Ord(C)));
  if 'Zebra' < 'apple' then WriteLn('ordinal');
end.
// string routines, indexing, Char, ordinal comparison
// out: [Hello World] 11 HELLO WORLD hello world\nWorld 7 0\nHello, there\n---  7007x  |\nJello, there 9 c 99\nordinal
