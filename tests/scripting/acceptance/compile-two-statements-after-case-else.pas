program CeCaseElse;
var N: Integer;
begin
  N := 2;
  case N of
    1: WriteLn('one');
  else
    WriteLn('a');
    WriteLn('b');
  end;
end.
// two statements after case else (*). compile: [Error] (9:5): 'END' expected
