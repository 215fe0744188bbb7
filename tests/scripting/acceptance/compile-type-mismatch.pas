program CeType;
var S: string;
begin
  S := 'Count: ' + 5;
end.
// reported at the token after the operand. compile: [Error] (4:21): Type mismatch
