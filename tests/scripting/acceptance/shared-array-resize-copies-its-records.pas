program SharedResize;
type TSong = record Title: string; Marks: array[1..2] of Integer; end;
var L, M: array of TSong; A, B: array of Integer;
begin
  SetLength(L, 2);
  L[0].Title := 'a';
  L[0].Marks[1] := 1;
  M := L;
  M[1].Title := 'both';
  SetLength(M, 3);
  M[0].Title := 'x';
  M[0].Marks[1] := 9;
  WriteLn(L[0].Title + IntToStr(L[0].Marks[1]) + ' ' + M[0].Title + IntToStr(M[0].Marks[1]) + ' ' + L[1].Title
    + M[1].Title + ' ' + IntToStr(Length(L)) + IntToStr(Length(M)));
  SetLength(A, 2);
  B := A;
  SetLength(A, 1);
  A[0] := 5;
  SetLength(A, 2);
  WriteLn(IntToStr(A[0]) + IntToStr(A[1]) + ' ' + IntToStr(B[0]) + IntToStr(Length(B)));
end.
// Assignment shares a dynamic array; SetLength gives the resized one its own copy of every record
// and static array in it, and a shrunk then grown array has zeroed new elements.
// out: a1 x9 bothboth 23\n50 02
