program CeElse;
var N: Integer;
begin
  N := 1;
  if N = 1 then
    WriteLn('one');
  else
    WriteLn('other');
end.
// ';' before else. compile: [Error] (7:3): Identifier expected
