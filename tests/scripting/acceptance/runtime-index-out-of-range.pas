program RtRange;
var A: array of Integer;
begin
  SetLength(A, 2);
  A[0] := 1;
  A[2] := 5;
  WriteLn('never');
end.
// array index out of range. runtime: Out Of Range @ row 6
