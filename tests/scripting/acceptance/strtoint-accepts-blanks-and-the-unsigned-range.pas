program StrToIntForms;
begin
  WriteLn(IntToStr(StrToInt('12 ')) + ' ' + IntToStr(StrToInt(#9'  -7'#9' ')) + ' ' + IntToStr(StrToInt('4294967295'))
    + ' ' + IntToStr(StrToInt('2147483648')) + ' ' + IntToStr(StrToInt('$FFFFFFFF')) + ' '
    + IntToStr(StrToInt('-2147483648')));
  WriteLn(IntToStr(StrToIntDef('4294967296', -5)) + ' ' + IntToStr(StrToIntDef('-2147483649', -5)) + ' '
    + IntToStr(StrToIntDef('1 2', -5)) + ' ' + IntToStr(StrToIntDef(' ', -5)) + ' '
    + IntToStr(StrToInt64(' 9223372036854775807 ')));
  WriteLn(IntToStr(StrToIntDef('$ 1', -5)) + ' ' + IntToStr(StrToIntDef('$+1', -5)) + ' '
    + IntToStr(StrToIntDef('- 5', -5)) + ' ' + IntToStr(StrToIntDef('-+5', -5)) + ' ' + IntToStr(StrToIntDef('0x1f', -5))
    + ' ' + IntToStr(StrToIntDef('$', -5)) + ' ' + IntToStr(StrToIntDef('1e3', -5)) + ' '
    + IntToStr(StrToInt64Def('-9223372036854775809', -5)));
  WriteLn(IntToStr(StrToInt('12 x')));
end.
// Blanks around the number are allowed, nowhere else; decimal text up to 4294967295 wraps into an
// Integer as hexadecimal text does.
// out: 12 -7 -1 -2147483648 -1 -2147483648\n-5 -5 -5 -5 9223372036854775807\n-5 -5 -5 -5 31 -5 -5 -5
// runtime: Exception: '12 x' is not a valid integer value @ row 13
