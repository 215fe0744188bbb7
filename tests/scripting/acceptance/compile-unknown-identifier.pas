program CeUnknown;
var Count: Integer;
begin
  Count := 1;
  Cuont := Count + 1;
end.
// compile: [Error] (5:3): Unknown identifier 'Cuont'
