{ A Free Pascal host, as such programs run: its run-time library leaves the
  invalid, divide-by-zero and overflow exceptions unmasked. It loads the
  library at run time by the path it is given, calls both entry points on
  inputs whose arithmetic raises those exceptions inside the library (period
  0, an infinity, the largest floats), and checks that each call returns
  normally with IEEE results and leaves the floating-point state as it was.
  An exception raised inside the library ends the program with a run-time
  error instead. }
program pascal_host;

{$mode objfpc}

uses
  SysUtils, Math, dynlibs;

type
  TWideBandPassFilter = procedure(input: PSingle; period, count: LongInt; output: PSingle); cdecl;
  TVoss = procedure(input: PSingle; period, predict, count: LongInt; output: PSingle); cdecl;

const
  Count = 40;

var
  handle: TLibHandle;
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
  if failed then
  begin
    WriteLn('FAILED');
    Halt(1);
  end;
  WriteLn('all calls returned, state unchanged');
end.
