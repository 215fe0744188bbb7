program ForLimits;
var B: Byte; W: Word; S: ShortInt; I: Integer; C: Cardinal; L: Int64; N: Integer; T: string;
begin
  T := '';
  N := 0; for B := 250 to 255 do Inc(N); T := T + IntToStr(N) + ' ';
  N := 0; for W := 3 downto 0 do Inc(N); T := T + IntToStr(N) + ' ';
  N := 0; for I := High(I) - 2 to High(I) do Inc(N); T := T + IntToStr(N) + ' ';
  N := 0; for I := Low(I) + 1 downto Low(I) do Inc(N); T := T + IntToStr(N) + ' ';
  N := 0; for S := -126 downto -128 do Inc(N); T := T + IntToStr(N) + ' ';
  N := 0; for C := 4294967294 to 4294967295 do Inc(N); T := T + IntToStr(N) + ' ';
  N := 0; for L := High(L) - 1 to High(L) do Inc(N); T := T + IntToStr(N) + ' ';
  N := 0; for L := Low(L) downto Low(L) do Inc(N); T := T + IntToStr(N);
  WriteLn(T);
  N := 0;
  for B := 254 to 255 do
  begin
    Inc(N);
    if B = 255 then B := 254;
    if N = 5 then Break;
  end;
  WriteLn(IntToStr(N) + ' ' + IntToStr(B));
end.
// A counter that reaches the bound at the limit of its type ends the loop; the body may still move
// the counter back. out: 6 4 3 2 3 2 2 1\n5 254
