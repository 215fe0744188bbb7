begin
  { never closed
  WriteLn('x');
end.
