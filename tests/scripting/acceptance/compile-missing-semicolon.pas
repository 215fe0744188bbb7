program CeSemicolon;
var
  X: Integer
begin
  X := 1;
end.
// T20 missing ';' reported at the next token. compile: [Error] (4:1): Semicolon (';') expected
