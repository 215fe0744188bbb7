program Widen;
var B, R: Byte; W: Word; S: ShortInt; I: Integer; C, D: Cardinal; L: Int64;
begin
  B := 200; W := 40000; S := -100; I := 2000000000; C := 4000000000; D := 1; L := 5000000000;
  WriteLn(IntToStr(B + 100) + ' ' + IntToStr(100 + B) + ' ' + IntToStr(W * 2) + ' ' + IntToStr(B * B) + ' '
    + IntToStr(S * B) + ' ' + IntToStr(B - 201));
  WriteLn(IntToStr(-B) + ' ' + IntToStr(not B) + ' ' + IntToStr(B shl 4) + ' ' + IntToStr(B div 3 * W));
  WriteLn(IntToStr(I + L) + ' ' + IntToStr(L + I) + ' ' + IntToStr(I + I) + ' ' + IntToStr(I - L));
  WriteLn(IntToStr(C + D) + ' ' + IntToStr(C * 2) + ' ' + IntToStr(D - C) + ' ' + IntToStr(C - I) + ' '
    + IntToStr(C + S) + ' ' + IntToStr(C + B) + ' ' + IntToStr(-C));
  R := B + 100;
  if B + 100 > 255 then WriteLn('300 > 255, stored ' + IntToStr(R));
  D := 0;
  WriteLn(IntToStr(D - 1) + ' ' + IntToStr(Int64(D) - 1));
end.
// An integer operation is computed in the wider of its operands' types, at least Integer: Int64
// if either is, Cardinal when both are unsigned, Int64 when a Cardinal meets a signed variable.
// The result wraps only in its own type or when it is stored into a narrower variable.
// out: 300 300 80000 40000 -20000 -1\n-200 -201 3200 2640000\n7000000000 7000000000 -294967296 -3000000000\n4000000001 3705032704 294967297 2000000000 3999999900 4000000200 -4000000000\n300 > 255, stored 44\n4294967295 -1
