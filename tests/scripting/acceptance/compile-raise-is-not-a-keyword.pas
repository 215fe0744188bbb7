program CeRaise;
begin
  try
    raise Exception.Create('boom');
  except
    WriteLn('caught');
  end;
end.
// raise is not a keyword. compile: [Error] (4:5): Unknown identifier 'raise'
