{ VossFilters: the vossfilters libraries for Delphi and Free Pascal.

  One unit over both libraries: the two batch functions of vossfilters
  (vossfilters.h) and the whole stream library (vossfilters_stream.h),
  declared exactly as the headers declare them (cdecl, Single for float,
  Int32 for int32_t, NativeUInt for size_t, NativeInt for ptrdiff_t), then
  a thin layer for Pascal code:

  - WideBandPassFilter and Voss over open arrays, and over arrays of series
    (many series at once);
  - TVossStream and TWideBandPassStream, each owning its stream in memory of
    its own (GetMem), raising EVossFiltersError with the library's status
    text when a call fails, and freeing everything in its destructor.

  Both libraries are imported by name when the program starts:
  vossfilters.dll and vossfilters_stream.dll beside the program on Windows
  (the 32-bit DLLs for a 32-bit program), libvossfilters.so.1 and
  libvossfilters_stream.so.1 on the loader's path on Linux.

  In Free Pascal the unit sets its own mode, delphi (a program's mode does
  not carry into the units it uses), so it compiles the same under a
  program of any mode, plain `fpc demo.pas` included; Delphi skips that
  switch. The library keeps the caller's floating-point state as it finds
  it, so a program with Delphi's or Free Pascal's default exception masks
  (invalid operation, division by zero and overflow unmasked) gets IEEE
  results (NaN, infinity) and no exception from any call. Comparing those
  results with Pascal's operators may raise in such a program: compare
  bits, or use Math.IsNan. }
{$IFDEF FPC}
  {$MODE DELPHI}
  {$H+}
{$ENDIF}

unit VossFilters;

interface

uses
  SysUtils, Types;

const
  { The files the program loads, as the headers name them
    (VOSSFILTERS_LIBRARY_NAME, VOSSFILTERS_STREAM_LIBRARY_NAME). }
{$IF defined(MSWINDOWS)}
  VossFiltersLibrary = 'vossfilters.dll';
  VossFiltersStreamLibrary = 'vossfilters_stream.dll';
{$ELSEIF defined(DARWIN) or defined(MACOS)}
  VossFiltersLibrary = 'libvossfilters.dylib';
  VossFiltersStreamLibrary = 'libvossfilters_stream.dylib';
{$ELSE}
  VossFiltersLibrary = 'libvossfilters.so.1';
  VossFiltersStreamLibrary = 'libvossfilters_stream.so.1';
{$IFEND}

  { What a stream function did (VossFiltersStreamStatus). }
  VOSSFILTERS_STREAM_OK = 0;
  VOSSFILTERS_STREAM_ERROR_NULL = 1;         { a pointer argument is nil }
  VOSSFILTERS_STREAM_ERROR_ARGUMENT = 2;     { predict <= -2, count < 0, or not an open stream }
  VOSSFILTERS_STREAM_ERROR_TOO_LARGE = 3;    { the state's size cannot be represented }
  VOSSFILTERS_STREAM_ERROR_NO_MEMORY = 4;    { the heap refused the state }
  VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER = 5; { the memory or byte buffer given is too small }
  VOSSFILTERS_STREAM_ERROR_ALIGNMENT = 6;    { the memory given is not aligned to 8 bytes }
  VOSSFILTERS_STREAM_ERROR_MISMATCH = 7;     { copy between streams of other kinds or parameters }
  VOSSFILTERS_STREAM_ERROR_NOT_A_STREAM = 8; { restore: the bytes are not a saved stream }
  VOSSFILTERS_STREAM_ERROR_VERSION = 9;      { restore: saved in another format version }
  VOSSFILTERS_STREAM_ERROR_CORRUPT = 10;     { restore: short, altered or inconsistent bytes }
  VOSSFILTERS_STREAM_ERROR_GROUP_CODE = 11;  { grouped runs: a group code below -1 or >= groups }

  { TVossFiltersGroups.Flags. }
  VOSSFILTERS_GROUPS_FROM_FIRST_VALID = 1;   { each group's series starts at its first value not NaN }
  VOSSFILTERS_GROUPS_WARM_UP_NAN = 2;        { each series' warm-up written NaN }

  { The kinds of stream, and of a call of a batch. }
  VOSSFILTERS_STREAM_WIDE_BAND_PASS = 1;
  VOSSFILTERS_STREAM_VOSS = 2;

  { The version of the saved bytes' format the library writes and reads. }
  VOSSFILTERS_STREAM_FORMAT_VERSION = 1;

type
  TVossFiltersStatus = Int32;
  { An open stream; its layout is the library's own. }
  PVossFiltersStream = Pointer;
  PPVossFiltersStream = ^PVossFiltersStream;

  { One call of a batch (VossFiltersCall): the library reads every field but
    Status, and writes Status and the output only. Natural alignment, no
    padding: 24 bytes beside the two pointers on 32 and 64 bits. }
  TVossFiltersCall = record
    Input: PSingle;             { Count values, only read; may be Output }
    Output: PSingle;            { room for Count values }
    Kind: Int32;                { VOSSFILTERS_STREAM_WIDE_BAND_PASS or _VOSS }
    Period: Int32;
    Predict: Int32;             { Voss only }
    Count: Int32;               { <= 0: nothing read or written }
    Status: TVossFiltersStatus; { written: what happened to this call }
    Reserved: Int32;            { value types (values in C): 0 for Single in and out }
  end;
  PVossFiltersCall = ^TVossFiltersCall;

  { A long table for VossFiltersRunGrouped (VossFiltersGroups): one group
    code per row (-1: no group), strides counted in elements. No padding on
    32 and 64 bits: 64 and 96 bytes. }
  TVossFiltersGroups = record
    Rows: Int64;
    Codes: PInt32;
    Groups: Int32;
    FirstGroup: Int32;          { groups FirstGroup .. EndGroup - 1 are filtered }
    EndGroup: Int32;
    Values: Int32;              { 0 for Single in and out; 1 (input), 2 (output) or 3 (both) for Double }
    Flags: Int32;               { VOSSFILTERS_GROUPS_* }
    Columns: Int32;
    Input: Pointer;
    InputRowStride: NativeInt;
    InputColumnStride: NativeInt;
    Output: Pointer;
    OutputRowStride: NativeInt;
    OutputColumnStride: NativeInt;
    OutputSettingStride: NativeInt;
  end;
  PVossFiltersGroups = ^TVossFiltersGroups;

  { A failed call: Status is the library's status, the message its text. }
  EVossFiltersError = class(Exception)
  private
    FStatus: TVossFiltersStatus;
  public
    constructor CreateStatus(AStatus: TVossFiltersStatus; const What: string);
    property Status: TVossFiltersStatus read FStatus;
  end;

{ ---- vossfilters.h: the batch functions ------------------------------------ }

procedure WideBandPassFilter(Input: PSingle; Period, Count: Int32; Output: PSingle);
  cdecl; overload; external VossFiltersLibrary name 'WideBandPassFilter';
procedure Voss(Input: PSingle; Period, Predict, Count: Int32; Output: PSingle);
  cdecl; overload; external VossFiltersLibrary name 'Voss';

{ ---- vossfilters_stream.h -------------------------------------------------- }

function VossFiltersWideBandPassStreamSize(Period: Int32; out Size: NativeUInt): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersWideBandPassStreamSize';
function VossFiltersWideBandPassStreamInit(Period: Int32; Memory: Pointer; Size: NativeUInt;
  out Stream: PVossFiltersStream): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersWideBandPassStreamInit';
function VossFiltersWideBandPassStreamCreate(Period: Int32; out Stream: PVossFiltersStream): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersWideBandPassStreamCreate';
function VossFiltersVossStreamSize(Period, Predict: Int32; out Size: NativeUInt): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersVossStreamSize';
function VossFiltersVossStreamInit(Period, Predict: Int32; Memory: Pointer; Size: NativeUInt;
  out Stream: PVossFiltersStream): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersVossStreamInit';
function VossFiltersVossStreamCreate(Period, Predict: Int32; out Stream: PVossFiltersStream): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersVossStreamCreate';
function VossFiltersStreamDestroy(Stream: PVossFiltersStream): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamDestroy';

function VossFiltersStreamUpdate(Stream: PVossFiltersStream; Value: Single; out Output: Single): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamUpdate';
function VossFiltersStreamUpdateMany(Stream: PVossFiltersStream; Input: PSingle; Count: Int32;
  Output: PSingle): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamUpdateMany';
function VossFiltersStreamPeek(Stream: PVossFiltersStream; Value: Single; out Output: Single): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamPeek';
function VossFiltersStreamReset(Stream: PVossFiltersStream): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamReset';
function VossFiltersStreamCopy(Source, Target: PVossFiltersStream): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamCopy';
function VossFiltersStreamClone(Source: PVossFiltersStream; out Copy: PVossFiltersStream): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamClone';

function VossFiltersStreamCount(Stream: PVossFiltersStream; out Count: Int64): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamCount';
function VossFiltersStreamReady(Stream: PVossFiltersStream; out Ready: Int32): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamReady';
function VossFiltersStreamParameters(Stream: PVossFiltersStream; out Kind, Period, Predict: Int32): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamParameters';

function VossFiltersStreamSavedSize(Stream: PVossFiltersStream; out Size: NativeUInt): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamSavedSize';
function VossFiltersStreamSave(Stream: PVossFiltersStream; Bytes: Pointer; Capacity: NativeUInt;
  out Written: NativeUInt): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamSave';
function VossFiltersStreamRestoredSize(Bytes: Pointer; Length: NativeUInt; out Size: NativeUInt): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamRestoredSize';
function VossFiltersStreamRestoreInit(Bytes: Pointer; Length: NativeUInt; Memory: Pointer; Size: NativeUInt;
  out Stream: PVossFiltersStream): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamRestoreInit';
function VossFiltersStreamRestore(Bytes: Pointer; Length: NativeUInt; out Stream: PVossFiltersStream): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamRestore';

{ Many series at once. }
function VossFiltersRunCalls(Calls: PVossFiltersCall; CallCount: Int32): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersRunCalls';
function VossFiltersRunStrided(Kind, Period, Predict, Count, Series: Int32;
  Input: PSingle; InputTimeStride, InputSeriesStride: NativeInt;
  Output: PSingle; OutputTimeStride, OutputSeriesStride: NativeInt): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersRunStrided';
{ Values: 0 for Single in and out; 1 (input), 2 (output) or 3 (both) for Double. }
function VossFiltersRunStridedTyped(Values, Kind, Period, Predict, Count, Series: Int32;
  Input: Pointer; InputTimeStride, InputSeriesStride: NativeInt;
  Output: Pointer; OutputTimeStride, OutputSeriesStride: NativeInt): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersRunStridedTyped';
{ Each group's rows of a long table one series, with each of Settings
  periods (and predicts, for Voss; Predicts may be nil for the band-pass). }
function VossFiltersRunGrouped(Table: PVossFiltersGroups; Kind: Int32; Periods, Predicts: PInt32;
  Settings: Int32): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersRunGrouped';
function VossFiltersStreamUpdateEach(Streams: PPVossFiltersStream; StreamCount: Int32; Values: PSingle;
  Results: PSingle): TVossFiltersStatus;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamUpdateEach';

function VossFiltersStreamStatusText(Status: TVossFiltersStatus): PAnsiChar;
  cdecl; external VossFiltersStreamLibrary name 'VossFiltersStreamStatusText';

{ ---- For Pascal code ------------------------------------------------------- }

{ The batch calls over the whole of Input; Output must be at least as long
  (else EVossFiltersError, VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER). Input and
  Output may be one array (the in-place rule of vossfilters.h). }
procedure WideBandPassFilter(const Input: array of Single; Period: Int32; var Output: array of Single); overload;
procedure Voss(const Input: array of Single; Period, Predict: Int32; var Output: array of Single); overload;

{ Many series at once: Outputs[k] gets the length of Inputs[k] and the batch
  call's floats for it. Outputs needs as many elements as Inputs. }
procedure WideBandPassFilter(const Inputs: array of TSingleDynArray; Period: Int32;
  var Outputs: array of TSingleDynArray); overload;
procedure Voss(const Inputs: array of TSingleDynArray; Period, Predict: Int32;
  var Outputs: array of TSingleDynArray); overload;

{ Runs every call, then raises EVossFiltersError if one failed (the status of
  the first; each call's Status says what happened to it). }
procedure RunCalls(var Calls: array of TVossFiltersCall);

{ A table of Series series of Count values, row by row (value i of series s
  at [i * Series + s]), each series filtered alone into Output laid out the
  same way. Input and Output may be one array. }
procedure FilterTable(Kind, Period, Predict: Int32; const Input: array of Single; Count, Series: Int32;
  var Output: array of Single);

type
  { A stream in memory the object owns. Use TVossStream or TWideBandPassStream. }
  TVossFiltersStream = class
  private
    FMemory: Pointer;
    FStream: PVossFiltersStream;
    FKind, FPeriod, FPredict: Int32;
    procedure TakeParameters;
  protected
    { Allocates Size bytes, to be built by the descendant's constructor. }
    procedure Allocate(Size: NativeUInt);
  public
    { An object without a stream yet, for the descendants' constructors. }
    constructor CreateEmpty;
    destructor Destroy; override;
    { One value; the float the batch call writes at this index. }
    function Update(Value: Single): Single;
    { A block; Output must be at least as long as Input, and may be Input. }
    procedure UpdateMany(const Input: array of Single; var Output: array of Single);
    { What Update(Value) would give; the stream goes on as before. }
    function Peek(Value: Single): Single;
    { Back to a stream just opened. }
    procedure Reset;
    { The values fed so far. }
    function Count: Int64;
    { True once the values fed are more than the leading zeros. }
    function Ready: Boolean;
    { A new stream, in memory of its own, going on exactly as this one. }
    function Clone: TVossFiltersStream;
    { The stream as bytes that are the same on every build. }
    function Save: TBytes;
    { A stream from saved bytes: a TVossStream or a TWideBandPassStream, as
      saved. Called on TVossStream or TWideBandPassStream, bytes of the other
      kind raise VOSSFILTERS_STREAM_ERROR_MISMATCH. }
    class function Restore(const Bytes: array of Byte): TVossFiltersStream;
    { One value for each stream: Results[k] := Streams[k].Update(Values[k]),
      every stream checked before any is fed. }
    class procedure UpdateEach(const Streams: array of TVossFiltersStream; const Values: array of Single;
      var Results: array of Single);
    property Handle: PVossFiltersStream read FStream;
    property Kind: Int32 read FKind;
    property Period: Int32 read FPeriod;
    property Predict: Int32 read FPredict;
  end;

  { The stream of Voss(Input, Period, Predict, ...); Predict >= -1. }
  TVossStream = class(TVossFiltersStream)
  public
    constructor Create(APeriod, APredict: Int32);
  end;

  { The stream of WideBandPassFilter(Input, Period, ...). }
  TWideBandPassStream = class(TVossFiltersStream)
  public
    constructor Create(APeriod: Int32);
  end;

  TVossFiltersStreamClass = class of TVossFiltersStream;

implementation

constructor EVossFiltersError.CreateStatus(AStatus: TVossFiltersStatus; const What: string);
begin
  inherited Create(What + ': ' + string(AnsiString(VossFiltersStreamStatusText(AStatus))));
  FStatus := AStatus;
end;

procedure Check(Status: TVossFiltersStatus; const What: string);
begin
  if Status <> VOSSFILTERS_STREAM_OK then
    raise EVossFiltersError.CreateStatus(Status, What);
end;

procedure CheckRoom(Needed, Room: NativeInt; const What: string);
begin
  if Room < Needed then
    raise EVossFiltersError.CreateStatus(VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER, What);
end;

{ The first element of an open array, nil when it is empty. }
function First(const Values: array of Single): PSingle;
begin
  if Length(Values) = 0 then
    Result := nil
  else
    Result := @Values[0];
end;

procedure WideBandPassFilter(const Input: array of Single; Period: Int32; var Output: array of Single); overload;
begin
  CheckRoom(Length(Input), Length(Output), 'WideBandPassFilter');
  WideBandPassFilter(First(Input), Period, Length(Input), First(Output));
end;

procedure Voss(const Input: array of Single; Period, Predict: Int32; var Output: array of Single); overload;
begin
  CheckRoom(Length(Input), Length(Output), 'Voss');
  Voss(First(Input), Period, Predict, Length(Input), First(Output));
end;

procedure RunSeries(Kind: Int32; const Inputs: array of TSingleDynArray; Period, Predict: Int32;
  var Outputs: array of TSingleDynArray; const What: string);
var
  Calls: array of TVossFiltersCall;
  K: Integer;
begin
  CheckRoom(Length(Inputs), Length(Outputs), What);
  SetLength(Calls, Length(Inputs));
  for K := 0 to High(Inputs) do
  begin
    SetLength(Outputs[K], Length(Inputs[K]));
    Calls[K].Input := First(Inputs[K]);
    Calls[K].Output := First(Outputs[K]);
    Calls[K].Kind := Kind;
    Calls[K].Period := Period;
    Calls[K].Predict := Predict;
    Calls[K].Count := Length(Inputs[K]);
    Calls[K].Status := VOSSFILTERS_STREAM_OK;
    Calls[K].Reserved := 0;
  end;
  if Length(Calls) > 0 then
    Check(VossFiltersRunCalls(@Calls[0], Length(Calls)), What);
end;

procedure WideBandPassFilter(const Inputs: array of TSingleDynArray; Period: Int32;
  var Outputs: array of TSingleDynArray); overload;
begin
  RunSeries(VOSSFILTERS_STREAM_WIDE_BAND_PASS, Inputs, Period, 0, Outputs, 'WideBandPassFilter');
end;

procedure Voss(const Inputs: array of TSingleDynArray; Period, Predict: Int32;
  var Outputs: array of TSingleDynArray); overload;
begin
  RunSeries(VOSSFILTERS_STREAM_VOSS, Inputs, Period, Predict, Outputs, 'Voss');
end;

procedure RunCalls(var Calls: array of TVossFiltersCall);
begin
  if Length(Calls) > 0 then
    Check(VossFiltersRunCalls(@Calls[0], Length(Calls)), 'VossFiltersRunCalls');
end;

procedure FilterTable(Kind, Period, Predict: Int32; const Input: array of Single; Count, Series: Int32;
  var Output: array of Single);
var
  Cells: NativeInt;
begin
  if (Count < 0) or (Series < 0) then
    Check(VOSSFILTERS_STREAM_ERROR_ARGUMENT, 'FilterTable');
  Cells := NativeInt(Count) * Series;
  CheckRoom(Cells, Length(Input), 'FilterTable');
  CheckRoom(Cells, Length(Output), 'FilterTable');
  if Cells > 0 then
    Check(VossFiltersRunStrided(Kind, Period, Predict, Count, Series, First(Input), Series, 1,
      First(Output), Series, 1), 'FilterTable');
end;

{ ---- TVossFiltersStream ---- }

constructor TVossFiltersStream.CreateEmpty;
begin
  inherited Create;
end;

procedure TVossFiltersStream.Allocate(Size: NativeUInt);
begin
  GetMem(FMemory, Size); { 8-byte aligned or more, as the library needs }
end;

procedure TVossFiltersStream.TakeParameters;
begin
  Check(VossFiltersStreamParameters(FStream, FKind, FPeriod, FPredict), 'VossFiltersStreamParameters');
end;

destructor TVossFiltersStream.Destroy;
begin
  if FStream <> nil then
    VossFiltersStreamDestroy(FStream);
  FStream := nil;
  if FMemory <> nil then
    FreeMem(FMemory);
  FMemory := nil;
  inherited Destroy;
end;

function TVossFiltersStream.Update(Value: Single): Single;
begin
  Check(VossFiltersStreamUpdate(FStream, Value, Result), 'VossFiltersStreamUpdate');
end;

procedure TVossFiltersStream.UpdateMany(const Input: array of Single; var Output: array of Single);
begin
  CheckRoom(Length(Input), Length(Output), 'VossFiltersStreamUpdateMany');
  if Length(Input) > 0 then
    Check(VossFiltersStreamUpdateMany(FStream, @Input[0], Length(Input), @Output[0]),
      'VossFiltersStreamUpdateMany');
end;

function TVossFiltersStream.Peek(Value: Single): Single;
begin
  Check(VossFiltersStreamPeek(FStream, Value, Result), 'VossFiltersStreamPeek');
end;

procedure TVossFiltersStream.Reset;
begin
  Check(VossFiltersStreamReset(FStream), 'VossFiltersStreamReset');
end;

function TVossFiltersStream.Count: Int64;
begin
  Check(VossFiltersStreamCount(FStream, Result), 'VossFiltersStreamCount');
end;

function TVossFiltersStream.Ready: Boolean;
var
  Flag: Int32;
begin
  Check(VossFiltersStreamReady(FStream, Flag), 'VossFiltersStreamReady');
  Result := Flag <> 0;
end;

function TVossFiltersStream.Clone: TVossFiltersStream;
begin
  { A stream opened with the same arguments, then a copy of this one. }
  if FKind = VOSSFILTERS_STREAM_VOSS then
    Result := TVossStream.Create(FPeriod, FPredict)
  else
    Result := TWideBandPassStream.Create(FPeriod);
  try
    Check(VossFiltersStreamCopy(FStream, Result.FStream), 'VossFiltersStreamCopy');
  except
    Result.Free;
    raise;
  end;
end;

function TVossFiltersStream.Save: TBytes;
var
  Size, Written: NativeUInt;
begin
  Result := nil;
  Check(VossFiltersStreamSavedSize(FStream, Size), 'VossFiltersStreamSavedSize');
  SetLength(Result, Size);
  Check(VossFiltersStreamSave(FStream, @Result[0], Size, Written), 'VossFiltersStreamSave');
  SetLength(Result, Written);
end;

class function TVossFiltersStream.Restore(const Bytes: array of Byte): TVossFiltersStream;
var
  Empty: Byte;
  Data: Pointer;
  Size: NativeUInt;
  Restored: TVossFiltersStream;
begin
  Empty := 0;
  if Length(Bytes) = 0 then
    Data := @Empty { too short, not a nil pointer }
  else
    Data := @Bytes[0];
  Check(VossFiltersStreamRestoredSize(Data, Length(Bytes), Size), 'VossFiltersStreamRestoredSize');
  Restored := TVossFiltersStream.CreateEmpty;
  try
    Restored.Allocate(Size);
    Check(VossFiltersStreamRestoreInit(Data, Length(Bytes), Restored.FMemory, Size, Restored.FStream),
      'VossFiltersStreamRestoreInit');
    Restored.TakeParameters;
    { The object takes the class of its kind; its fields move over whole. }
    if Restored.FKind = VOSSFILTERS_STREAM_VOSS then
      Result := TVossStream.CreateEmpty
    else
      Result := TWideBandPassStream.CreateEmpty;
    Result.FMemory := Restored.FMemory;
    Result.FStream := Restored.FStream;
    Result.FKind := Restored.FKind;
    Result.FPeriod := Restored.FPeriod;
    Result.FPredict := Restored.FPredict;
    Restored.FMemory := nil;
    Restored.FStream := nil;
  finally
    Restored.Free;
  end;
  if not Result.InheritsFrom(Self) then
  begin
    Result.Free;
    raise EVossFiltersError.CreateStatus(VOSSFILTERS_STREAM_ERROR_MISMATCH, ClassName + '.Restore');
  end;
end;

class procedure TVossFiltersStream.UpdateEach(const Streams: array of TVossFiltersStream;
  const Values: array of Single; var Results: array of Single);
var
  Handles: array of PVossFiltersStream;
  K: Integer;
begin
  CheckRoom(Length(Streams), Length(Values), 'VossFiltersStreamUpdateEach');
  CheckRoom(Length(Streams), Length(Results), 'VossFiltersStreamUpdateEach');
  if Length(Streams) = 0 then
    Exit;
  SetLength(Handles, Length(Streams));
  for K := 0 to High(Streams) do
    if Streams[K] = nil then
      Handles[K] := nil
    else
      Handles[K] := Streams[K].FStream;
  Check(VossFiltersStreamUpdateEach(@Handles[0], Length(Handles), @Values[0], @Results[0]),
    'VossFiltersStreamUpdateEach');
end;

constructor TVossStream.Create(APeriod, APredict: Int32);
var
  Size: NativeUInt;
begin
  inherited CreateEmpty;
  Check(VossFiltersVossStreamSize(APeriod, APredict, Size), 'VossFiltersVossStreamSize');
  Allocate(Size);
  Check(VossFiltersVossStreamInit(APeriod, APredict, FMemory, Size, FStream), 'VossFiltersVossStreamInit');
  TakeParameters;
end;

constructor TWideBandPassStream.Create(APeriod: Int32);
var
  Size: NativeUInt;
begin
  inherited CreateEmpty;
  Check(VossFiltersWideBandPassStreamSize(APeriod, Size), 'VossFiltersWideBandPassStreamSize');
  Allocate(Size);
  Check(VossFiltersWideBandPassStreamInit(APeriod, FMemory, Size, FStream), 'VossFiltersWideBandPassStreamInit');
  TakeParameters;
end;

end.
