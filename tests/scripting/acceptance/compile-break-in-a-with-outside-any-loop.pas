program WithNoLoop;
var L: TStringList;
begin
  L := TStringList.Create;
  with L do
    Break;
end.
// compile: [Error] (6:5): Not in a loop
