program Excepts;
procedure Check(const S: string);
begin
  if S = '' then RaiseException(erCustomError, 'Title is empty');
  WriteLn('ok: ' + S);
end;
begin
  try
    try
      Check('A'); Check(''); WriteLn('not reached');
    finally
      WriteLn('cleanup');
    end;
  except
    WriteLn('caught: ' + ExceptionParam);
    WriteLn(ExceptionToString(ExceptionType, ExceptionParam));
  end;
  WriteLn('done');
end.
// try/finally inside try/except, exception info
// out: ok: A\ncleanup\ncaught: Title is empty\nTitle is empty\ndone
