{ A Free Pascal host, as such programs run: its run-time library leaves the
  invalid, divide-by-zero and overflow exceptions unmasked. It loads the
  library at run time by the path it is given, calls both entry points on
  inputs whose arithmetic raises those exceptions inside the library (period
  0, an infinity, the largest floats), and checks that each call returns
  normally with IEEE results and leaves the floating-point state as it was.
  Given the stream library's path too, it does the same through streams,
  value by value and in a block. An exception raised inside a library ends
  the program with a run-time error instead. }
program pascal_host;

{$mode objfpc}

uses
  SysUtils, Math, dynlibs;

type
  TWideBandPassFilter = procedure(input: PSingle; period, count: LongInt; output: PSingle); cdecl;
  TVoss = procedure(input: PSingle; period, predict, count: LongInt; output: PSingle); cdecl;
  TStreamCreate = function(period, predict: LongInt; out stream: Pointer): LongInt; cdecl;
  TStreamUpdate = function(stream: Pointer; value: Single; out result: Single): LongInt; cdecl;
  TStreamUpdateMany = function(stream: Pointer; input: PSingle; count: LongInt; output: PSingle): LongInt; cdecl;
  TStreamDestroy = function(stream: Pointer): LongInt; cdecl;

const
  Count = 40;

var
  handle, streams: TLibHandle;
  streamCreate: TStreamCreate;
  streamUpdate: TStreamUpdate;
  streamUpdateMany: TStreamUpdateMany;
  streamDestroy: TStreamDestroy;
  stream: Pointer;
  status: LongInt;
  wideBandPass: TWideBandPassFilter;
  voss: TVoss;
  input, output: array[0 .. Count - 1] of Single;
  maskBefore: TFPUExceptionMask;
{$if defined(CPUX86_64) or defined(CPUI386)}
  controlBefore: DWord;
{$endif}
  i, zeros, nans, infinities: Integer;
  failed: Boolean;

procedure Tally;
var
  k: Integer;
begin
  zeros := 0; nans := 0; infinities := 0;
  for k := 0 to Count - 1 do
    if IsNan(output[k]) then Inc(nans)
    else if IsInfinite(output[k]) then Inc(infinities)
    else if output[k] = 0 then Inc(zeros);
end;

procedure CheckState(const what: string);
begin
  if GetExceptionMask <> maskBefore then
  begin
    WriteLn(what, ': the exception mask changed');
    failed := True;
  end;
{$if defined(CPUX86_64) or defined(CPUI386)}
  if GetMXCSR <> controlBefore then
  begin
    WriteLn(what, ': MXCSR changed from $', IntToHex(controlBefore, 4), ' to $', IntToHex(GetMXCSR, 4));
    failed := True;
  end;
{$endif}
end;

begin
  failed := False;
  handle := LoadLibrary(ParamStr(1));
  if handle = NilHandle then
  begin
    WriteLn('cannot load ', ParamStr(1));
    Halt(2);
  end;
  Pointer(wideBandPass) := GetProcedureAddress(handle, 'WideBandPassFilter');
  Pointer(voss) := GetProcedureAddress(handle, 'Voss');
  if (Pointer(wideBandPass) = nil) or (Pointer(voss) = nil) then
  begin
    WriteLn('entry points not found');
    Halt(2);
  end;

  maskBefore := GetExceptionMask;
{$if defined(CPUX86_64) or defined(CPUI386)}
  controlBefore := GetMXCSR;
{$endif}
  if exInvalidOp in maskBefore then
    WriteLn('note: the invalid-operation exception is masked in this run-time library');

  for i := 0 to Count - 1 do input[i] := 100 + i;
  wideBandPass(@input[0], 0, Count, @output[0]);
  Tally;
  WriteLn('WideBandPassFilter period 0: ', zeros, ' zeros, ', nans, ' NaN');
  if (zeros <> 5) or (nans <> Count - 5) then failed := True;
  CheckState('period 0');

  input[20] := Infinity;
  voss(@input[0], 20, 1, Count, @output[0]);
  Tally;
  WriteLn('Voss with an infinity at 20: ', zeros, ' zeros, ', nans + infinities, ' not finite');
  if (zeros <> 8) or (nans + infinities <> Count - 20) then failed := True;
  CheckState('infinity');

  for i := 0 to Count - 1 do
    if i mod 4 < 2 then input[i] := MaxSingle else input[i] := -MaxSingle;
  voss(@input[0], 20, 3, Count, @output[0]);
  Tally;
  WriteLn('Voss on the largest floats: ', zeros, ' zeros, ', nans, ' NaN');
  if (zeros <> 14) or (nans <> 0) then failed := True;
  CheckState('largest floats');

  UnloadLibrary(handle);

  if ParamCount >= 2 then
  begin
    streams := LoadLibrary(ParamStr(2));
    if streams = NilHandle then
    begin
      WriteLn('cannot load ', ParamStr(2));
      Halt(2);
    end;
    Pointer(streamCreate) := GetProcedureAddress(streams, 'VossFiltersVossStreamCreate');
    Pointer(streamUpdate) := GetProcedureAddress(streams, 'VossFiltersStreamUpdate');
    Pointer(streamUpdateMany) := GetProcedureAddress(streams, 'VossFiltersStreamUpdateMany');
    Pointer(streamDestroy) := GetProcedureAddress(streams, 'VossFiltersStreamDestroy');
    if (Pointer(streamCreate) = nil) or (Pointer(streamUpdate) = nil) or (Pointer(streamUpdateMany) = nil)
       or (Pointer(streamDestroy) = nil) then
    begin
      WriteLn('stream functions not found');
      Halt(2);
    end;

    { Period 0, value by value: NaN after the leading zeros. }
    status := streamCreate(0, 1, stream);
    for i := 0 to Count - 1 do
      if status = 0 then status := streamUpdate(stream, 100 + i, output[i]);
    if status = 0 then status := streamDestroy(stream);
    Tally;
    WriteLn('Voss stream period 0: ', zeros, ' zeros, ', nans, ' NaN');
    if (status <> 0) or (zeros <> 8) or (nans <> Count - 8) then failed := True;
    CheckState('stream, period 0');

    { The largest floats in one block. }
    for i := 0 to Count - 1 do
      if i mod 4 < 2 then input[i] := MaxSingle else input[i] := -MaxSingle;
    status := streamCreate(20, 3, stream);
    if status = 0 then status := streamUpdateMany(stream, @input[0], Count, @output[0]);
    if status = 0 then status := streamDestroy(stream);
    Tally;
    WriteLn('Voss stream on the largest floats: ', zeros, ' zeros, ', nans, ' NaN');
    if (status <> 0) or (zeros <> 14) or (nans <> 0) then failed := True;
    CheckState('stream, largest floats');
    UnloadLibrary(streams);
  end;

  if failed then
  begin
    WriteLn('FAILED');
    Halt(1);
  end;
  WriteLn('all calls returned, state unchanged');
end.
