program EnumSet;
type TGenre = (gRock, gPop, gJazz, gFolk); TGenres = set of TGenre;
var G: TGenre; S: TGenres; Txt: string;
begin
  S := [gRock, gJazz]; Include(S, gFolk); Exclude(S, gRock);
  Txt := '';
  for G := gRock to gFolk do
    if G in S then Txt := Txt + IntToStr(Ord(G));
  G := Succ(gRock);
  WriteLn(Txt + ' ' + IntToStr(Ord(G)) + ' ' + IntToStr(Ord(Pred(gFolk))));
  if gPop in [gPop, gFolk] then WriteLn('yes');
end.
// enumerations and sets. out: 23 1 2\nyes
