program Hello;
begin
  ShowMessage('Hello, world');
  WriteLn('second line');
end.
// T01 output via ShowMessage and WriteLn. out: Hello, world\nsecond line
