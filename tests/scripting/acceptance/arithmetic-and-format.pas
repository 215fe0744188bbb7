program Arith;
var A, B: Integer; X: Double;
begin
  A := 7; B := 2; X := 2.5;
  WriteLn(IntToStr(A div B) + ' ' + IntToStr(A mod B) + ' ' + IntToStr(-A div B));
  WriteLn(IntToStr(2 + 3 * 4) + ' ' + IntToStr(A shl 2) + ' ' + IntToStr(A and 3) + ' ' + IntToStr(A xor 5));
  WriteLn(FloatToStr(X * 2) + ' ' + FloatToStr(X / 2) + ' ' + FloatToStr(A / B));
  WriteLn(IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Trunc(-2.7)));
  WriteLn(Format('%.2f|%5d|%-4s|%x', [3.14159, 42, 'ab', 255]));
end.
// arithmetic, precedence, reals, Format; A / B per D1
// out: 3 1 -3\n14 28 3 2\n5 1.25 3.5\n2 4 -2\n3.14|   42|ab  |FF
