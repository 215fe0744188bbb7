program Hello;
begin
  ShowMessage('Hello, world');
  WriteLn('second line');
end.
// output via ShowMessage and WriteLn. out: Hello, world\nsecond line
