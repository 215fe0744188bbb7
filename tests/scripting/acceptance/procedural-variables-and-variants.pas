program Misc;
type TFormatter = function(const S: string): string;
function Bracket(const S: string): string;
begin
  Result := '[' + S + ']';
end;
var F: TFormatter; O: TObject; L: TStringList; V: Variant;
begin
  F := @Bracket;
  O := TStringList.Create;
  if O is TStrings then
  begin
    L := O as TStringList;
    with L do
    begin
      Add(F('x'));
      WriteLn(Strings[0] + ' ' + IntToStr(Count));
    end;
  end;
  O.Free;
  V := 5; V := V + 10;
  WriteLn(F(V));
end.
// procedural variable, is/as, with, Variant. out: [x] 1\n[15]
