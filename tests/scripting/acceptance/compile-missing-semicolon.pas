program CeSemicolon;
var
  X: Integer
begin
  X := 1;
end.
// missing ';' reported at the next token. compile: [Error] (4:1): Semicolon (';') expected
