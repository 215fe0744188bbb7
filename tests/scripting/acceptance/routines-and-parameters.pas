program Procs;
function Fact(N: Integer): Integer; forward;
procedure Swap(var A, B: Integer);
var T: Integer;
begin
  T := A; A := B; B := T;
end;
procedure Split(const S: string; out L, R: string);
begin
  L := Copy(S, 1, Pos('=', S) - 1); R := Copy(S, Pos('=', S) + 1, Length(S));
end;
function Fact(N: Integer): Integer;
begin
  Result := 1;
  if N <= 1 then Exit;
  Result := N * Fact(N - 1);
end;
var X, Y: Integer; K, V: string;
begin
  X := 1; Y := 2; Swap(X, Y); Split('artist=Nobody', K, V);
  WriteLn(IntToStr(X) + IntToStr(Y) + ' ' + K + '/' + V + ' ' + IntToStr(Fact(5)));
end.
// var/const/out, Result, Exit, recursion, forward, interleaved sections. out: 21 artist/Nobody 120
