program SL;
var L: TStringList; I: Integer;
begin
  L := TStringList.Create;
  try
    L.Add('b=2'); L.Add('a=1'); L.Add('c=3'); L.Sort;
    WriteLn(L.CommaText + ' ' + IntToStr(L.Count));
    WriteLn(L[0] + ' ' + L.Names[1] + ' ' + L.Values['c']);
    I := L.IndexOf('C=3'); L.Delete(I); L.Insert(0, 'z=0');
    WriteLn(L.CommaText);
  finally
    L.Free;
  end;
end.
// TStringList: default property, Sort, Names/Values, case-insensitive IndexOf
// out: a=1,b=2,c=3 3\na=1 b 3\nz=0,a=1,b=2
