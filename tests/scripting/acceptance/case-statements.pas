program Cases;
procedure Classify(N: Integer);
begin
  case N of
    0: WriteLn('zero');
    1..9: WriteLn('digit');
    10, 20, 30: WriteLn('round');
  else
    WriteLn('other');
  end;
end;
var S: string;
begin
  Classify(0); Classify(5); Classify(20); Classify(-1);
  S := 'mp3';
  case S of 'flac': WriteLn('lossless'); 'mp3', 'ogg': WriteLn('lossy'); end;
end.
// case: ranges, lists, else; string selector (*). out: zero\ndigit\nround\nother\nlossy
