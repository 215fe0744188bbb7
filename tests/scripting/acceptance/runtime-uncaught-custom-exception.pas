program RtCustom;
var N: Integer;
begin
  N := 0;
  WriteLn('start');
  if N = 0 then
    RaiseException(erCustomError, 'N must not be zero');
  WriteLn('end');
end.
// uncaught custom exception. out: start
// runtime: N must not be zero @ row 7
