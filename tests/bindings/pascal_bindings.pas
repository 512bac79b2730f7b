{ The Pascal unit (bindings/pascal/VossFilters.pas) as a Delphi or Free
  Pascal program uses it, linked to the shipped libraries by name, in Free
  Pascal's default floating-point state (invalid operation, division by zero
  and overflow unmasked). Every reference vector (the file given as the
  first argument) must come out bit for bit through:
  - the batch calls over open arrays, and over arrays of series;
  - a batch of calls (all the cases in one), a row-major table of two
    copies of the series, and a long table of two copies by group;
  - a stream fed value by value (with Peek before each Update), a stream fed
    in blocks of uneven sizes, and one stream per case fed together one value
    at a time (UpdateEach);
  - a stream saved half way and restored, and a clone, each fed the rest.
  Then empty arrays, and the errors: a bad argument, altered bytes, bytes of the other kind,
  an output too short, each an EVossFiltersError with the library's status
  and text; and the record of a batch call laid out as in C. }
program pascal_bindings;

{$H+}

uses
  SysUtils, Math, Types, VossFilters;

type
  TCase = record
    Name: string;
    IsVoss: Boolean;
    Period, Predict, Count: Int32;
    Input: TSingleDynArray;
    Expected: array of LongWord;
    ExpectedNaN: array of Boolean;
  end;

var
  Cases: array of TCase;
  Failures: Integer;
  MaskBefore: TFPUExceptionMask;

procedure Fail(const What: string);
begin
  WriteLn('FAIL ', What);
  Inc(Failures);
end;

function Bits(Value: Single): LongWord;
begin
  Result := PLongWord(@Value)^;
end;

function BitsAreNaN(B: LongWord): Boolean;
begin
  Result := ((B and $7F800000) = $7F800000) and ((B and $007FFFFF) <> 0);
end;

{ Empty when Output holds the case's floats (a NaN for "nan"), else the first
  fault. Compares bits: no floating-point operation on the results. }
function Mismatch(const C: TCase; const Output: array of Single): string;
var
  I: Integer;
  B: LongWord;
begin
  Result := '';
  if Length(Output) < C.Count then
    Exit(Format('%d values, not %d', [Length(Output), C.Count]));
  for I := 0 to C.Count - 1 do
  begin
    B := Bits(Output[I]);
    if (C.ExpectedNaN[I] and not BitsAreNaN(B)) or (not C.ExpectedNaN[I] and (B <> C.Expected[I])) then
      Exit(Format('index %d gives %.8x, expected %.8x', [I, B, C.Expected[I]]));
  end;
end;

procedure Expect(const C: TCase; const Output: array of Single; const How: string);
var
  Fault: string;
begin
  Fault := Mismatch(C, Output);
  if Fault <> '' then
    Fail(C.Name + ', ' + How + ': ' + Fault);
end;

{ The reference vectors: "series NAME COUNT" then COUNT hex floats; "case
  FILTER SERIES PERIOD PREDICT COUNT three hex doubles" then COUNT hex floats
  or "nan". }
procedure LoadCases(const Path: string);
var
  Words: array of string = nil;
  SeriesNames: array of string;
  SeriesValues: array of TSingleDynArray;
  Content: string;
  F: TextFile;
  Line: string;
  N, W, I, K: Integer;

  function NextWord: string;
  begin
    if W >= Length(Words) then
      raise Exception.Create(Path + ': ends too early');
    Result := Words[W];
    Inc(W);
  end;

  function FindSeries(const Name: string): TSingleDynArray;
  var
    S: Integer;
  begin
    for S := 0 to High(SeriesNames) do
      if SeriesNames[S] = Name then
        Exit(SeriesValues[S]);
    raise Exception.Create(Path + ': no series ' + Name);
  end;

  procedure ReadCase;
  var
    C: TCase;
    Filter, SeriesName, PredictWord, Word: string;
    J: Integer;
    V: LongWord;
  begin
    Filter := NextWord;
    SeriesName := NextWord;
    C.Period := StrToInt(NextWord);
    PredictWord := NextWord;
    C.Count := StrToInt(NextWord);
    NextWord; NextWord; NextWord; { the band-pass coefficients }
    C.IsVoss := Filter = 'Voss';
    if C.IsVoss then
      C.Predict := StrToInt(PredictWord)
    else
      C.Predict := 0;
    C.Name := Format('%s %s %d %s %d', [Filter, SeriesName, C.Period, PredictWord, C.Count]);
    C.Input := Copy(FindSeries(SeriesName), 0, C.Count);
    SetLength(C.Expected, C.Count);
    SetLength(C.ExpectedNaN, C.Count);
    for J := 0 to C.Count - 1 do
    begin
      Word := NextWord;
      C.ExpectedNaN[J] := Word = 'nan';
      if C.ExpectedNaN[J] then
        V := 0
      else
        V := LongWord(StrToInt64('$' + Word));
      C.Expected[J] := V;
    end;
    SetLength(Cases, Length(Cases) + 1);
    Cases[High(Cases)] := C;
  end;

  procedure ReadSeries;
  var
    Name: string;
    Values: TSingleDynArray;
    Count, J: Integer;
    V: LongWord;
  begin
    Name := NextWord;
    Count := StrToInt(NextWord);
    SetLength(Values, Count);
    for J := 0 to Count - 1 do
    begin
      V := LongWord(StrToInt64('$' + NextWord));
      Values[J] := PSingle(@V)^;
    end;
    SetLength(SeriesNames, Length(SeriesNames) + 1);
    SetLength(SeriesValues, Length(SeriesValues) + 1);
    SeriesNames[High(SeriesNames)] := Name;
    SeriesValues[High(SeriesValues)] := Values;
  end;

begin
  { Every word of the file but the comments, in order. }
  Content := '';
  AssignFile(F, Path);
  Reset(F);
  while not Eof(F) do
  begin
    ReadLn(F, Line);
    if (Line <> '') and (Line[1] <> '#') then
      Content := Content + ' ' + Line;
  end;
  CloseFile(F);
  N := 0;
  I := 1;
  while I <= Length(Content) do
  begin
    while (I <= Length(Content)) and (Content[I] <= ' ') do
      Inc(I);
    K := I;
    while (I <= Length(Content)) and (Content[I] > ' ') do
      Inc(I);
    if I > K then
    begin
      if N = Length(Words) then
        SetLength(Words, 2 * N + 1024);
      Words[N] := Copy(Content, K, I - K);
      Inc(N);
    end;
  end;
  SetLength(Words, N);
  W := 0;
  while W < Length(Words) do
  begin
    Line := NextWord;
    if Line = 'series' then
      ReadSeries
    else if Line = 'case' then
      ReadCase
    else
      raise Exception.Create(Path + ': unexpected ' + Line);
  end;
  N := Length(Cases);
  K := 0;
  for I := 0 to N - 1 do
    if Cases[I].IsVoss then
      Inc(K);
  WriteLn(Format('%d cases (%d Voss, %d WideBandPassFilter)', [N, K, N - K]));
end;

function OpenStream(const C: TCase): TVossFiltersStream;
begin
  if C.IsVoss then
    Result := TVossStream.Create(C.Period, C.Predict)
  else
    Result := TWideBandPassStream.Create(C.Period);
end;

procedure CheckBatch(const C: TCase);
var
  Output: TSingleDynArray;
  Outputs: array of TSingleDynArray;
begin
  SetLength(Output, C.Count);
  if C.IsVoss then
    Voss(C.Input, C.Period, C.Predict, Output)
  else
    WideBandPassFilter(C.Input, C.Period, Output);
  Expect(C, Output, 'batch call');

  SetLength(Outputs, 2);
  if C.IsVoss then
    Voss([C.Input, C.Input], C.Period, C.Predict, Outputs)
  else
    WideBandPassFilter([C.Input, C.Input], C.Period, Outputs);
  Expect(C, Outputs[0], 'series 1 of 2');
  Expect(C, Outputs[1], 'series 2 of 2');
end;

{ A row-major table of two copies of the series, the second negated: the
  band-pass and Voss are linear but for the rounding, so only the first
  copy is held to the vectors, the second to its own batch call. }
procedure CheckTable(const C: TCase);
var
  Table, Filtered, Column, Negated, Alone: TSingleDynArray;
  Kind, I: Integer;
begin
  SetLength(Table, 2 * C.Count);
  SetLength(Negated, C.Count);
  for I := 0 to C.Count - 1 do
  begin
    Table[2 * I] := C.Input[I];
    PLongWord(@Negated[I])^ := Bits(C.Input[I]) xor $80000000;
    Table[2 * I + 1] := Negated[I];
  end;
  SetLength(Filtered, 2 * C.Count);
  if C.IsVoss then
    Kind := VOSSFILTERS_STREAM_VOSS
  else
    Kind := VOSSFILTERS_STREAM_WIDE_BAND_PASS;
  FilterTable(Kind, C.Period, C.Predict, Table, C.Count, 2, Filtered);
  SetLength(Column, C.Count);
  for I := 0 to C.Count - 1 do
    Column[I] := Filtered[2 * I];
  Expect(C, Column, 'table column 1');

  SetLength(Alone, C.Count);
  if C.IsVoss then
    Voss(Negated, C.Period, C.Predict, Alone)
  else
    WideBandPassFilter(Negated, C.Period, Alone);
  for I := 0 to C.Count - 1 do
    if Bits(Filtered[2 * I + 1]) <> Bits(Alone[I]) then
      if not (BitsAreNaN(Bits(Alone[I])) and BitsAreNaN(Bits(Filtered[2 * I + 1]))) then
      begin
        Fail(Format('%s, table column 2: index %d differs from its batch call', [C.Name, I]));
        Break;
      end;

  { In place: the table filtered into itself gives the column 1 floats of
    the batch call in place. }
  FilterTable(Kind, C.Period, C.Predict, Table, C.Count, 2, Table);
  Column := Copy(C.Input, 0, C.Count);
  if C.IsVoss then
    Voss(Column, C.Period, C.Predict, Column)
  else
    WideBandPassFilter(Column, C.Period, Column);
  for I := 0 to C.Count - 1 do
    if (Bits(Table[2 * I]) <> Bits(Column[I])) and not (BitsAreNaN(Bits(Column[I])) and BitsAreNaN(Bits(Table[2 * I]))) then
    begin
      Fail(Format('%s, table in place: index %d differs from the batch call in place', [C.Name, I]));
      Break;
    end;
end;

{ The cases a stream is opened for: not Voss with predict <= -2 (zeros from
  the batch call, an error from a stream), nor the largest predict, whose
  stream holds 4 * 3 * predict doubles (the batch call needs none at this
  count). }
function Streamable(const C: TCase): Boolean;
begin
  Result := not C.IsVoss or ((C.Predict >= -1) and (C.Predict <= 1000));
end;

procedure CheckStreams(const C: TCase);
const
  Blocks: array[0 .. 5] of Integer = (1, 7, 2, 64, 3, 30);
var
  S, Restored, Copied: TVossFiltersStream;
  Output, Rest: TSingleDynArray;
  Saved: TBytes;
  I, At, Size, B, Half, Zeros: Integer;
  Forming: Single;
begin
  if not Streamable(C) then
    Exit;
  SetLength(Output, C.Count);
  S := OpenStream(C);
  for I := 0 to C.Count - 1 do
  begin
    Forming := S.Peek(C.Input[I]);
    Output[I] := S.Update(C.Input[I]);
    if Bits(Forming) <> Bits(Output[I]) then
    begin
      Fail(Format('%s: Peek at %d differs from Update', [C.Name, I]));
      Break;
    end;
  end;
  Expect(C, Output, 'value by value');
  if S.Count <> C.Count then
    Fail(Format('%s: Count %d after %d values', [C.Name, S.Count, C.Count]));
  { Ready once past the leading zeros; never at predict -1. }
  Zeros := 5;
  if C.IsVoss then
    Zeros := 3 * C.Predict + 5;
  if S.Ready <> ((C.Count > Zeros) and not (C.IsVoss and (C.Predict < 0))) then
    Fail(C.Name + ': Ready disagrees with the leading zeros');

  { Blocks of uneven sizes. }
  S.Reset;
  FillChar(Output[0], Length(Output) * SizeOf(Single), 0);
  At := 0;
  B := 0;
  while At < C.Count do
  begin
    Size := Min(Blocks[B mod Length(Blocks)], C.Count - At);
    SetLength(Rest, Size);
    S.UpdateMany(Copy(C.Input, At, Size), Rest);
    Move(Rest[0], Output[At], Size * SizeOf(Single));
    Inc(B);
    Inc(At, Size);
  end;
  Expect(C, Output, 'in blocks');

  { Saved half way, restored, and cloned: each goes on as the original. }
  S.Reset;
  Half := C.Count div 2;
  for I := 0 to Half - 1 do
    Output[I] := S.Update(C.Input[I]);
  Saved := S.Save;
  Restored := TVossFiltersStream.Restore(Saved);
  Copied := S.Clone;
  try
    if (Restored.Kind <> S.Kind) or (Restored.Period <> S.Period) or (Restored.Predict <> S.Predict)
       or (Restored.ClassType <> S.ClassType) or (Copied.ClassType <> S.ClassType) then
      Fail(C.Name + ': restored as ' + Restored.ClassName);
    SetLength(Rest, C.Count - Half);
    Restored.UpdateMany(Copy(C.Input, Half, C.Count - Half), Rest);
    if Length(Rest) > 0 then
      Move(Rest[0], Output[Half], Length(Rest) * SizeOf(Single));
    Expect(C, Output, 'restored half way');
    for I := Half to C.Count - 1 do
      Output[I] := Copied.Update(C.Input[I]);
    Expect(C, Output, 'cloned half way');
  finally
    S.Free;
    Restored.Free;
    Copied.Free;
  end;
end;

{ One stream per case, all fed one value at a time together. }
procedure CheckUpdateEach;
var
  Streams: array of TVossFiltersStream;
  Outputs: array of TSingleDynArray;
  Live: array of TVossFiltersStream;
  Owners: array of Integer;
  Values, Results: TSingleDynArray;
  I, K, N, Longest: Integer;
begin
  SetLength(Streams, Length(Cases));
  SetLength(Outputs, Length(Cases));
  Longest := 0;
  for K := 0 to High(Cases) do
  begin
    Streams[K] := nil;
    if Streamable(Cases[K]) then
      Streams[K] := OpenStream(Cases[K]);
    SetLength(Outputs[K], Cases[K].Count);
    Longest := Max(Longest, Cases[K].Count);
  end;
  try
    for I := 0 to Longest - 1 do
    begin
      N := 0;
      SetLength(Live, Length(Cases));
      SetLength(Owners, Length(Cases));
      SetLength(Values, Length(Cases));
      for K := 0 to High(Cases) do
        if (Streams[K] <> nil) and (I < Cases[K].Count) then
        begin
          Live[N] := Streams[K];
          Owners[N] := K;
          Values[N] := Cases[K].Input[I];
          Inc(N);
        end;
      SetLength(Live, N);
      SetLength(Values, N);
      SetLength(Results, N);
      TVossFiltersStream.UpdateEach(Live, Values, Results);
      for K := 0 to N - 1 do
        Outputs[Owners[K]][I] := Results[K];
    end;
    for K := 0 to High(Cases) do
      if Streams[K] <> nil then
        Expect(Cases[K], Outputs[K], 'UpdateEach');
  finally
    for K := 0 to High(Streams) do
      Streams[K].Free;
  end;
end;

{ Every case in one batch of calls. }
procedure CheckRunCalls;
var
  Calls: array of TVossFiltersCall;
  Outputs: array of TSingleDynArray;
  K: Integer;
begin
  SetLength(Calls, Length(Cases));
  SetLength(Outputs, Length(Cases));
  for K := 0 to High(Cases) do
  begin
    SetLength(Outputs[K], Cases[K].Count);
    Calls[K].Input := @Cases[K].Input[0];
    Calls[K].Output := @Outputs[K][0];
    if Cases[K].IsVoss then
      Calls[K].Kind := VOSSFILTERS_STREAM_VOSS
    else
      Calls[K].Kind := VOSSFILTERS_STREAM_WIDE_BAND_PASS;
    Calls[K].Period := Cases[K].Period;
    Calls[K].Predict := Cases[K].Predict;
    Calls[K].Count := Cases[K].Count;
    Calls[K].Status := -1;
    Calls[K].Reserved := 0;
  end;
  RunCalls(Calls);
  for K := 0 to High(Cases) do
  begin
    if Calls[K].Status <> VOSSFILTERS_STREAM_OK then
      Fail(Format('%s: call status %d', [Cases[K].Name, Calls[K].Status]));
    Expect(Cases[K], Outputs[K], 'batch of calls');
  end;
end;

{ Each case twice in one long table by VossFiltersRunGrouped, its values in
  turn with a copy's after a row of no group: each copy its batch call's
  floats, the row of no group NaN; and the table's record laid out as in C
  (8 pointer-sized fields beside 32 bytes). }
procedure CheckGrouped;
var
  Table: TVossFiltersGroups;
  Codes: array of Int32;
  Values, Results, Copy0, Copy1: TSingleDynArray;
  Period, Predict: Int32;
  Status: TVossFiltersStatus;
  K, I, N: Integer;
begin
  if (SizeOf(TVossFiltersGroups) <> 32 + 8 * SizeOf(Pointer))
     or (NativeUInt(@Table.Input) - NativeUInt(@Table) <> 32 + SizeOf(Pointer))
     or (NativeUInt(@Table.OutputSettingStride) - NativeUInt(@Table) <> 32 + 7 * SizeOf(Pointer)) then
    Fail('TVossFiltersGroups is not laid out as VossFiltersGroups');
  for K := 0 to High(Cases) do
  begin
    N := Cases[K].Count;
    SetLength(Codes, 2 * N + 1);
    SetLength(Values, 2 * N + 1);
    SetLength(Results, 2 * N + 1);
    SetLength(Copy0, N);
    SetLength(Copy1, N);
    Codes[0] := -1;
    Values[0] := 1.0;
    for I := 0 to N - 1 do
    begin
      Codes[1 + 2 * I] := 0;
      Values[1 + 2 * I] := Cases[K].Input[I];
      Codes[2 + 2 * I] := 1;
      Values[2 + 2 * I] := Cases[K].Input[I];
    end;
    FillChar(Table, SizeOf(Table), 0);
    Table.Rows := 2 * N + 1;
    Table.Codes := @Codes[0];
    Table.Groups := 2;
    Table.EndGroup := 2;
    Table.Columns := 1;
    Table.Input := @Values[0];
    Table.InputRowStride := 1;
    Table.Output := @Results[0];
    Table.OutputRowStride := 1;
    Period := Cases[K].Period;
    Predict := Cases[K].Predict;
    if Cases[K].IsVoss then
      Status := VossFiltersRunGrouped(@Table, VOSSFILTERS_STREAM_VOSS, @Period, @Predict, 1)
    else
      Status := VossFiltersRunGrouped(@Table, VOSSFILTERS_STREAM_WIDE_BAND_PASS, @Period, nil, 1);
    if Status <> VOSSFILTERS_STREAM_OK then
    begin
      Fail(Format('%s: grouped status %d', [Cases[K].Name, Status]));
      Continue;
    end;
    for I := 0 to N - 1 do
    begin
      Copy0[I] := Results[1 + 2 * I];
      Copy1[I] := Results[2 + 2 * I];
    end;
    Expect(Cases[K], Copy0, 'grouped, group 0');
    Expect(Cases[K], Copy1, 'grouped, group 1');
    if not BitsAreNaN(Bits(Results[0])) then
      Fail(Cases[K].Name + ': grouped, the row of no group is not NaN');
  end;
end;

{ Each wrong use raises EVossFiltersError with that status and its text. }
procedure ExpectError(Status: TVossFiltersStatus; const Text, What: string; E: Exception);
begin
  if E = nil then
    Fail(What + ': no exception')
  else if not (E is EVossFiltersError) then
    Fail(What + ': ' + E.ClassName + ' ' + E.Message)
  else if (EVossFiltersError(E).Status <> Status) or (Pos(Text, E.Message) = 0) then
    Fail(Format('%s: status %d "%s"', [What, EVossFiltersError(E).Status, E.Message]))
  else
    WriteLn(What, ': ', E.Message);
end;

procedure CheckErrors;
var
  S: TVossFiltersStream;
  Saved: TBytes;
  Short: array[0 .. 2] of Single;
  Input: array[0 .. 9] of Single;
begin
  FillChar(Input, SizeOf(Input), 0);
  try
    S := TVossStream.Create(20, -2);
    S.Free;
    ExpectError(VOSSFILTERS_STREAM_ERROR_ARGUMENT, 'invalid argument', 'predict -2', nil);
  except
    on E: Exception do ExpectError(VOSSFILTERS_STREAM_ERROR_ARGUMENT, 'invalid argument', 'predict -2', E);
  end;

  S := TVossStream.Create(20, 1);
  try
    S.Update(101);
    Saved := S.Save;
  finally
    S.Free;
  end;
  Saved[Length(Saved) div 2] := Saved[Length(Saved) div 2] xor $10;
  try
    S := TVossFiltersStream.Restore(Saved);
    S.Free;
    ExpectError(VOSSFILTERS_STREAM_ERROR_CORRUPT, 'altered', 'altered bytes', nil);
  except
    on E: Exception do ExpectError(VOSSFILTERS_STREAM_ERROR_CORRUPT, 'altered', 'altered bytes', E);
  end;

  S := TWideBandPassStream.Create(20);
  try
    Saved := S.Save;
  finally
    S.Free;
  end;
  try
    S := TVossStream.Restore(Saved);
    S.Free;
    ExpectError(VOSSFILTERS_STREAM_ERROR_MISMATCH, 'different kinds', 'band-pass bytes as a Voss stream', nil);
  except
    on E: Exception do ExpectError(VOSSFILTERS_STREAM_ERROR_MISMATCH, 'different kinds', 'band-pass bytes as a Voss stream', E);
  end;

  try
    Voss(Input, 20, 1, Short);
    ExpectError(VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER, 'too small', 'output too short', nil);
  except
    on E: Exception do ExpectError(VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER, 'too small', 'output too short', E);
  end;
end;

{ Empty arrays through every wrapper: nothing fed, no exception. }
procedure CheckEmpty;
var
  Empty, Output: TSingleDynArray;
  Outputs: array of TSingleDynArray;
  S: TVossFiltersStream;
begin
  Empty := nil;
  Output := nil;
  Voss(Empty, 20, 1, Output);
  WideBandPassFilter(Empty, 20, Output);
  SetLength(Outputs, 1);
  Voss([Empty], 20, 1, Outputs);
  FilterTable(VOSSFILTERS_STREAM_VOSS, 20, 1, Empty, 0, 3, Output);
  TVossFiltersStream.UpdateEach([], Empty, Output);
  S := TVossStream.Create(20, 1);
  try
    S.UpdateMany(Empty, Output);
    if (S.Count <> 0) or (Length(Outputs[0]) <> 0) then
      Fail('empty arrays fed values');
  finally
    S.Free;
  end;
end;

procedure CheckLayout;
var
  Call: TVossFiltersCall;
  P: NativeUInt;
begin
  P := SizeOf(Pointer);
  if (SizeOf(TVossFiltersCall) <> 2 * P + 24)
     or (NativeUInt(@Call.Output) - NativeUInt(@Call) <> P)
     or (NativeUInt(@Call.Kind) - NativeUInt(@Call) <> 2 * P)
     or (NativeUInt(@Call.Period) - NativeUInt(@Call) <> 2 * P + 4)
     or (NativeUInt(@Call.Predict) - NativeUInt(@Call) <> 2 * P + 8)
     or (NativeUInt(@Call.Count) - NativeUInt(@Call) <> 2 * P + 12)
     or (NativeUInt(@Call.Status) - NativeUInt(@Call) <> 2 * P + 16)
     or (NativeUInt(@Call.Reserved) - NativeUInt(@Call) <> 2 * P + 20) then
    Fail('TVossFiltersCall is not laid out as VossFiltersCall')
  else
    WriteLn(Format('TVossFiltersCall: %d bytes, as VossFiltersCall with %d-byte pointers',
      [SizeOf(TVossFiltersCall), P]));
end;

var
  K: Integer;
begin
  Failures := 0;
  if ParamCount < 1 then
  begin
    WriteLn('usage: pascal_bindings REFERENCE_VECTORS_FILE');
    Halt(2);
  end;
  MaskBefore := GetExceptionMask;
  if exInvalidOp in MaskBefore then
    WriteLn('note: the invalid-operation exception is masked in this run-time library');
  LoadCases(ParamStr(1));
  if Length(Cases) < 40 then
    Fail('too few cases');
  CheckLayout;
  for K := 0 to High(Cases) do
  begin
    CheckBatch(Cases[K]);
    CheckTable(Cases[K]);
    CheckStreams(Cases[K]);
  end;
  CheckRunCalls;
  CheckGrouped;
  CheckUpdateEach;
  CheckEmpty;
  CheckErrors;
  if GetExceptionMask <> MaskBefore then
    Fail('the exception mask changed');
  if Failures > 0 then
  begin
    WriteLn(Failures, ' failed');
    Halt(1);
  end;
  WriteLn(Format('all %d cases bit for bit: batch, series, calls, table, grouped, streams, saved and cloned', [Length(Cases)]));
end.
