program HintUnused;
procedure Run;
var
  Unused: Integer;
begin
  WriteLn('ran');
end;
begin
  Run;
end.
// hint, compile succeeds. compile: [Hint] (4:3): Variable 'Unused' never used
// out: ran
