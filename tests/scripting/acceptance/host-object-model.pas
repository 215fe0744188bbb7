program Tags;
var I, Changed: Integer;
begin
  Changed := 0;
  for I := 0 to Files.Count - 1 do
  begin
    if Files.Items[I].TagID3v2.Title = '' then Continue;
    Files.Items[I].TagID3v2.Title := UpperCase(Files.Items[I].TagID3v2.Title);
    Inc(Changed);
  end;
  Files[2].TagID3v2.Title := 'Untitled';
  SaveChanges;
  for I := 0 to Files.Count - 1 do
    WriteLn(IntToStr(I) + ': ' + Files.Items[I].TagID3v2.Title);
  WriteLn(Format('%d of %d changed', [Changed, Files.Count]));
end.
// host object model: collection, chained and default properties, host call
// out: saved\n0: FIRST SONG\n1: SECOND\n2: Untitled\n2 of 3 changed
