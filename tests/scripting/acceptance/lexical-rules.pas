program Lex;
var S: string; N: Integer;
begin
  { brace } (* paren *) // line comment
  s := 'It''s ' + #65#66 + 'C'; N := $1F + 1;
  WRITELN(S + ' ' + IntToStr(n) + ' ' + IntToStr(Length(#13#10)));
end.
// case-insensitivity, comments, quotes, char codes, hex. out: It's ABC 32 2
