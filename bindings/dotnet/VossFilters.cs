// VossFilters.cs: the vossfilters libraries for C# and every .NET language.
//
// One file, nothing beyond the base class library, no unsafe code: add it to
// a project for .NET Framework 4.x, .NET Standard 2.0 or modern .NET, and put
// the native libraries beside the program (or in runtimes/<rid>/native):
//   Windows  vossfilters.dll, vossfilters_stream.dll (the 32-bit DLLs for a
//            32-bit or "Prefer 32-bit" process, the 64-bit ones for x64)
//   Linux    libvossfilters.so, libvossfilters_stream.so (the files the
//            release tarball has in lib/)
//
//   float[] voss = VossFilters.Voss(closes, 20, 1);
//   using (var stream = new VossStream(20, 1))
//   {
//       float value = stream.Update(close);      // one bar: Voss at this index
//       byte[] saved = stream.Save();            // the same bytes on every build
//   }
//
// Every function is imported with CallingConvention.Cdecl, as the headers
// declare them (vossfilters.h, vossfilters_stream.h); floats are float, int32_t
// int, size_t UIntPtr, ptrdiff_t IntPtr. Streams live in memory the library
// takes, held by a SafeHandle. Failures are .NET exceptions: ArgumentException
// (and ArgumentNullException, ArgumentOutOfRangeException) for bad arguments,
// InvalidDataException for bytes that do not restore, OutOfMemoryException,
// ObjectDisposedException; a library that cannot be loaded gives a
// DllNotFoundException or BadImageFormatException naming the file and the
// process's bitness.
using System;
using System.IO;
using System.Runtime.InteropServices;

namespace Vossfilters
{
    /// <summary>The status codes of the stream library (VossFiltersStreamStatus).</summary>
    public enum VossFiltersStatus
    {
        Ok = 0,
        ErrorNull = 1,        // a pointer argument is NULL
        ErrorArgument = 2,    // predict <= -2, count < 0, or not an open stream
        ErrorTooLarge = 3,    // the state's size cannot be represented
        ErrorNoMemory = 4,    // the heap refused the state
        ErrorSmallBuffer = 5, // the memory or byte buffer given is too small
        ErrorAlignment = 6,   // the memory given is not aligned to 8 bytes
        ErrorMismatch = 7,    // copy between streams of other kinds or parameters
        ErrorNotAStream = 8,  // restore: the bytes are not a saved stream
        ErrorVersion = 9,     // restore: saved in another format version
        ErrorCorrupt = 10,    // restore: short, altered or inconsistent bytes
        ErrorGroupCode = 11,  // grouped runs: a group code below -1 or >= groups
    }

    /// <summary>The kinds of stream and of batch calls.</summary>
    public enum VossFiltersKind
    {
        WideBandPass = 1,
        Voss = 2,
    }

    /// <summary>One call of a batch (VossFiltersCall): the library reads every field
    /// but Status and writes Status and the output only. Input and Output are the
    /// addresses of pinned floats.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct VossFiltersCall
    {
        public IntPtr Input;
        public IntPtr Output;
        public int Kind;
        public int Period;
        public int Predict;
        public int Count;
        public int Status;
        /// <summary>The value types (values in C): 0 for float in and out; 1 (input), 2 (output)
        /// or 3 (both) for addresses of doubles.</summary>
        public int Reserved;
    }

    /// <summary>A long table for VossFiltersRunGrouped (VossFiltersGroups): one group
    /// code per row (-1: no group), strides counted in elements; addresses of pinned
    /// arrays.</summary>
    [StructLayout(LayoutKind.Sequential)]
    public struct VossFiltersGroups
    {
        public long Rows;
        public IntPtr Codes;
        public int Groups;
        public int FirstGroup;
        public int EndGroup;
        /// <summary>0 for float in and out; 1 (input), 2 (output) or 3 (both) for double.</summary>
        public int Values;
        /// <summary>1: from each group's first valid value; 2: warm-up as NaN.</summary>
        public int Flags;
        public int Columns;
        public IntPtr Input;
        public IntPtr InputRowStride;
        public IntPtr InputColumnStride;
        public IntPtr Output;
        public IntPtr OutputRowStride;
        public IntPtr OutputColumnStride;
        public IntPtr OutputSettingStride;
    }

    /// <summary>The exported functions as the headers declare them.</summary>
    public static class VossFiltersNative
    {
        public const string Library = "vossfilters";
        public const string StreamLibrary = "vossfilters_stream";
        /// <summary>The format version of saved streams this binding was written for.</summary>
        public const int FormatVersion = 1;

        // vossfilters.h
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern void WideBandPassFilter(IntPtr input, int period, int count, IntPtr output);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern void Voss(IntPtr input, int period, int predict, int count, IntPtr output);

        // vossfilters_stream.h: opening and closing
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersWideBandPassStreamSize(int period, out UIntPtr size);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersWideBandPassStreamInit(int period, IntPtr memory, UIntPtr size, out IntPtr stream);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersWideBandPassStreamCreate(int period, out StreamHandle stream);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersVossStreamSize(int period, int predict, out UIntPtr size);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersVossStreamInit(int period, int predict, IntPtr memory, UIntPtr size, out IntPtr stream);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersVossStreamCreate(int period, int predict, out StreamHandle stream);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamDestroy(IntPtr stream);

        // feeding
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamUpdate(StreamHandle stream, float value, out float result);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamUpdateMany(StreamHandle stream, IntPtr input, int count, IntPtr output);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamPeek(StreamHandle stream, float value, out float result);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamReset(StreamHandle stream);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamCopy(StreamHandle source, StreamHandle target);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamClone(StreamHandle source, out StreamHandle copy);

        // asking
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamCount(StreamHandle stream, out long count);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamReady(StreamHandle stream, out int ready);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamParameters(StreamHandle stream, out int kind, out int period, out int predict);

        // saving and restoring
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamSavedSize(StreamHandle stream, out UIntPtr size);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamSave(StreamHandle stream, byte[] bytes, UIntPtr capacity, out UIntPtr written);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamRestoredSize(byte[] bytes, UIntPtr length, out UIntPtr size);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamRestoreInit(byte[] bytes, UIntPtr length, IntPtr memory, UIntPtr size, out IntPtr stream);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamRestore(byte[] bytes, UIntPtr length, out StreamHandle stream);

        // many series at once
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersRunCalls([In, Out] VossFiltersCall[] calls, int callCount);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersRunStrided(int kind, int period, int predict, int count, int series,
            IntPtr input, IntPtr inputTimeStride, IntPtr inputSeriesStride,
            IntPtr output, IntPtr outputTimeStride, IntPtr outputSeriesStride);
        /// <summary>values: 0 for float in and out; 1 (input), 2 (output) or 3 (both) for double.</summary>
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersRunStridedTyped(int values, int kind, int period, int predict, int count,
            int series, IntPtr input, IntPtr inputTimeStride, IntPtr inputSeriesStride,
            IntPtr output, IntPtr outputTimeStride, IntPtr outputSeriesStride);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersRunGrouped(ref VossFiltersGroups table, int kind, int[] periods,
            int[] predicts, int settings);
        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern int VossFiltersStreamUpdateEach(IntPtr[] streams, int streamCount, float[] values,
            [Out] float[] results);

        [DllImport(StreamLibrary, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        public static extern IntPtr VossFiltersStreamStatusText(int status);
    }

    /// <summary>A stream in memory the library takes; released with VossFiltersStreamDestroy.</summary>
    public sealed class StreamHandle : SafeHandle
    {
        public StreamHandle() : base(IntPtr.Zero, true) { }
        public override bool IsInvalid { get { return handle == IntPtr.Zero; } }
        protected override bool ReleaseHandle() { return VossFiltersNative.VossFiltersStreamDestroy(handle) == 0; }
    }

    /// <summary>The batch calls, and many series at once.</summary>
    public static class VossFilters
    {
        /// <summary>WideBandPassFilter over the whole of input, into a new array.</summary>
        public static float[] WideBandPassFilter(float[] input, int period)
        {
            if (input == null) throw new ArgumentNullException("input");
            var output = new float[input.Length];
            WideBandPassFilter(input, 0, output, 0, input.Length, period);
            return output;
        }

        /// <summary>Voss over the whole of input, into a new array.</summary>
        public static float[] Voss(float[] input, int period, int predict)
        {
            if (input == null) throw new ArgumentNullException("input");
            var output = new float[input.Length];
            Voss(input, 0, output, 0, input.Length, period, predict);
            return output;
        }

        /// <summary>input[inputOffset ..] into output[outputOffset ..], count values; input and
        /// output may be one array at one offset (the in-place rule of vossfilters.h).</summary>
        public static void WideBandPassFilter(float[] input, int inputOffset, float[] output, int outputOffset, int count,
            int period)
        {
            Native.CheckRange(input, inputOffset, count, "input");
            Native.CheckRange(output, outputOffset, count, "output");
            Native.EnsureLoaded(VossFiltersNative.Library);
            using (var pins = new Pins())
                VossFiltersNative.WideBandPassFilter(pins.At(input, inputOffset), period, count, pins.At(output, outputOffset));
        }

        /// <summary>Voss of input[inputOffset ..] into output[outputOffset ..], count values.</summary>
        public static void Voss(float[] input, int inputOffset, float[] output, int outputOffset, int count,
            int period, int predict)
        {
            Native.CheckRange(input, inputOffset, count, "input");
            Native.CheckRange(output, outputOffset, count, "output");
            Native.EnsureLoaded(VossFiltersNative.Library);
            using (var pins = new Pins())
                VossFiltersNative.Voss(pins.At(input, inputOffset), period, predict, count, pins.At(output, outputOffset));
        }

        /// <summary>Many series at once: one new array for each input.</summary>
        public static float[][] WideBandPassFilter(float[][] inputs, int period)
        {
            return RunSeries(VossFiltersKind.WideBandPass, inputs, period, 0);
        }

        /// <summary>Many series at once: one new array for each input.</summary>
        public static float[][] Voss(float[][] inputs, int period, int predict)
        {
            return RunSeries(VossFiltersKind.Voss, inputs, period, predict);
        }

        /// <summary>A table [time, series] (a row per time), each column filtered alone, into a new table.</summary>
        public static float[,] Filter(VossFiltersKind kind, float[,] table, int period, int predict)
        {
            if (table == null) throw new ArgumentNullException("table");
            int count = table.GetLength(0), series = table.GetLength(1);
            var output = new float[count, series];
            if (count == 0 || series == 0) return output;
            Native.EnsureLoaded(VossFiltersNative.StreamLibrary);
            using (var pins = new Pins())
            {
                var stride = new IntPtr(series);
                Native.Check(VossFiltersNative.VossFiltersRunStrided((int)kind, period, predict, count, series,
                    pins.At(table), stride, new IntPtr(1), pins.At(output), stride, new IntPtr(1)), "VossFiltersRunStrided");
            }
            return output;
        }

        /// <summary>Runs calls whose Input and Output the caller has pinned. Every call runs;
        /// then a failed one raises its exception (each call's Status says what happened).</summary>
        public static void RunCalls(VossFiltersCall[] calls)
        {
            if (calls == null) throw new ArgumentNullException("calls");
            Native.EnsureLoaded(VossFiltersNative.StreamLibrary);
            Native.Check(VossFiltersNative.VossFiltersRunCalls(calls, calls.Length), "VossFiltersRunCalls");
        }

        static float[][] RunSeries(VossFiltersKind kind, float[][] inputs, int period, int predict)
        {
            if (inputs == null) throw new ArgumentNullException("inputs");
            var outputs = new float[inputs.Length][];
            var calls = new VossFiltersCall[inputs.Length];
            using (var pins = new Pins())
            {
                for (int k = 0; k < inputs.Length; ++k)
                {
                    if (inputs[k] == null) throw new ArgumentNullException("inputs", "inputs[" + k + "] is null");
                    outputs[k] = new float[inputs[k].Length];
                    calls[k].Input = pins.At(inputs[k], 0);
                    calls[k].Output = pins.At(outputs[k], 0);
                    calls[k].Kind = (int)kind;
                    calls[k].Period = period;
                    calls[k].Predict = predict;
                    calls[k].Count = inputs[k].Length;
                }
                RunCalls(calls);
            }
            return outputs;
        }
    }

    /// <summary>What the stream classes share; use VossStream or WideBandPassStream.</summary>
    public abstract class FilterStream : IDisposable
    {
        internal readonly StreamHandle Handle;

        internal FilterStream(StreamHandle handle, string what, int status)
        {
            if (status != 0)
            {
                if (handle != null) handle.Dispose();
                Native.Check(status, what);
            }
            Handle = handle;
            int kind, period, predict;
            Native.Check(VossFiltersNative.VossFiltersStreamParameters(handle, out kind, out period, out predict),
                "VossFiltersStreamParameters");
            Period = period;
            Predict = predict;
        }

        public int Period { get; private set; }
        /// <summary>The lead of a Voss stream; 0 for a band-pass stream.</summary>
        public int Predict { get; private set; }

        /// <summary>One value; the float the batch call writes at this index.</summary>
        public float Update(float value)
        {
            float result;
            Native.Check(VossFiltersNative.VossFiltersStreamUpdate(Open(), value, out result), "VossFiltersStreamUpdate");
            return result;
        }

        /// <summary>A block, into a new array.</summary>
        public float[] UpdateMany(float[] values)
        {
            if (values == null) throw new ArgumentNullException("values");
            var output = new float[values.Length];
            UpdateMany(values, 0, output, 0, values.Length);
            return output;
        }

        /// <summary>A block, into a caller's array; input and output may be one array at one offset.</summary>
        public void UpdateMany(float[] input, int inputOffset, float[] output, int outputOffset, int count)
        {
            Native.CheckRange(input, inputOffset, count, "input");
            Native.CheckRange(output, outputOffset, count, "output");
            var handle = Open();
            if (count == 0) return; // an empty array has no address to give
            using (var pins = new Pins())
                Native.Check(VossFiltersNative.VossFiltersStreamUpdateMany(handle, pins.At(input, inputOffset), count,
                    pins.At(output, outputOffset)), "VossFiltersStreamUpdateMany");
        }

        /// <summary>What Update(value) would give; the stream goes on as before.</summary>
        public float Peek(float value)
        {
            float result;
            Native.Check(VossFiltersNative.VossFiltersStreamPeek(Open(), value, out result), "VossFiltersStreamPeek");
            return result;
        }

        /// <summary>Back to a stream just opened.</summary>
        public void Reset()
        {
            Native.Check(VossFiltersNative.VossFiltersStreamReset(Open()), "VossFiltersStreamReset");
        }

        /// <summary>The values fed so far.</summary>
        public long Count
        {
            get
            {
                long count;
                Native.Check(VossFiltersNative.VossFiltersStreamCount(Open(), out count), "VossFiltersStreamCount");
                return count;
            }
        }

        /// <summary>True once the values fed are more than the leading zeros.</summary>
        public bool IsReady
        {
            get
            {
                int ready;
                Native.Check(VossFiltersNative.VossFiltersStreamReady(Open(), out ready), "VossFiltersStreamReady");
                return ready != 0;
            }
        }

        /// <summary>The stream as bytes that are the same on every build.</summary>
        public byte[] Save()
        {
            var handle = Open();
            UIntPtr size, written;
            Native.Check(VossFiltersNative.VossFiltersStreamSavedSize(handle, out size), "VossFiltersStreamSavedSize");
            var bytes = new byte[(long)size.ToUInt64()];
            Native.Check(VossFiltersNative.VossFiltersStreamSave(handle, bytes, size, out written), "VossFiltersStreamSave");
            return bytes;
        }

        /// <summary>One value for each stream: results[k] is streams[k].Update(values[k]); every
        /// stream is checked before any is fed.</summary>
        public static float[] UpdateEach(FilterStream[] streams, float[] values)
        {
            if (streams == null) throw new ArgumentNullException("streams");
            if (values == null) throw new ArgumentNullException("values");
            if (values.Length != streams.Length) throw new ArgumentException("one value for each stream", "values");
            var handles = new IntPtr[streams.Length];
            var results = new float[streams.Length];
            int added = 0;
            try
            {
                for (; added < streams.Length; ++added)
                {
                    if (streams[added] == null) throw new ArgumentNullException("streams", "streams[" + added + "] is null");
                    bool taken = false;
                    streams[added].Open().DangerousAddRef(ref taken);
                    handles[added] = streams[added].Handle.DangerousGetHandle();
                }
                Native.Check(VossFiltersNative.VossFiltersStreamUpdateEach(handles, handles.Length, values, results),
                    "VossFiltersStreamUpdateEach");
            }
            finally
            {
                for (int k = 0; k < added; ++k) streams[k].Handle.DangerousRelease();
            }
            return results;
        }

        /// <summary>Releases the stream; a second call does nothing.</summary>
        public void Dispose()
        {
            Handle.Dispose();
        }

        internal StreamHandle Open()
        {
            if (Handle.IsClosed) throw new ObjectDisposedException(GetType().Name);
            return Handle;
        }

        internal StreamHandle CloneHandle()
        {
            StreamHandle copy;
            int status = VossFiltersNative.VossFiltersStreamClone(Open(), out copy);
            if (status != 0) { copy.Dispose(); Native.Check(status, "VossFiltersStreamClone"); }
            return copy;
        }

        internal static StreamHandle RestoreHandle(byte[] bytes, VossFiltersKind expected)
        {
            if (bytes == null) throw new ArgumentNullException("bytes");
            Native.EnsureLoaded(VossFiltersNative.StreamLibrary);
            StreamHandle handle;
            // An empty array still passes a valid pointer: too short, not NULL.
            var data = bytes.Length == 0 ? new byte[1] : bytes;
            int status = VossFiltersNative.VossFiltersStreamRestore(data, new UIntPtr((uint)bytes.Length), out handle);
            if (status != 0) { handle.Dispose(); Native.Check(status, "VossFiltersStreamRestore"); }
            int kind, period, predict;
            Native.Check(VossFiltersNative.VossFiltersStreamParameters(handle, out kind, out period, out predict),
                "VossFiltersStreamParameters");
            if (kind != (int)expected)
            {
                handle.Dispose();
                throw new InvalidDataException("the bytes hold a " + (kind == (int)VossFiltersKind.Voss ? "Voss" : "band-pass")
                    + " stream, not a " + (expected == VossFiltersKind.Voss ? "Voss" : "band-pass") + " stream");
            }
            return handle;
        }
    }

    /// <summary>The stream of Voss(input, period, predict); predict >= -1.</summary>
    public sealed class VossStream : FilterStream
    {
        public VossStream(int period, int predict) : this(Create(period, predict)) { }

        VossStream(Tuple<StreamHandle, int> created)
            : base(created.Item1, "VossFiltersVossStreamCreate", created.Item2) { }

        VossStream(StreamHandle handle) : base(handle, "", 0) { }

        static Tuple<StreamHandle, int> Create(int period, int predict)
        {
            Native.EnsureLoaded(VossFiltersNative.StreamLibrary);
            StreamHandle handle;
            int status = VossFiltersNative.VossFiltersVossStreamCreate(period, predict, out handle);
            return Tuple.Create(handle, status);
        }

        /// <summary>A new stream going on exactly as this one.</summary>
        public VossStream Clone() { return new VossStream(CloneHandle()); }

        /// <summary>A Voss stream from saved bytes; InvalidDataException when they do not restore.</summary>
        public static VossStream Restore(byte[] bytes) { return new VossStream(RestoreHandle(bytes, VossFiltersKind.Voss)); }
    }

    /// <summary>The stream of WideBandPassFilter(input, period).</summary>
    public sealed class WideBandPassStream : FilterStream
    {
        public WideBandPassStream(int period) : this(Create(period)) { }

        WideBandPassStream(Tuple<StreamHandle, int> created)
            : base(created.Item1, "VossFiltersWideBandPassStreamCreate", created.Item2) { }

        WideBandPassStream(StreamHandle handle) : base(handle, "", 0) { }

        static Tuple<StreamHandle, int> Create(int period)
        {
            Native.EnsureLoaded(VossFiltersNative.StreamLibrary);
            StreamHandle handle;
            int status = VossFiltersNative.VossFiltersWideBandPassStreamCreate(period, out handle);
            return Tuple.Create(handle, status);
        }

        /// <summary>A new stream going on exactly as this one.</summary>
        public WideBandPassStream Clone() { return new WideBandPassStream(CloneHandle()); }

        /// <summary>A band-pass stream from saved bytes; InvalidDataException when they do not restore.</summary>
        public static WideBandPassStream Restore(byte[] bytes)
        {
            return new WideBandPassStream(RestoreHandle(bytes, VossFiltersKind.WideBandPass));
        }
    }

    /// <summary>Pinned arrays for the length of one call.</summary>
    sealed class Pins : IDisposable
    {
        GCHandle[] handles = new GCHandle[2];
        int used;

        public IntPtr At(float[] array, int offset)
        {
            if (array.Length == 0) return IntPtr.Zero;
            return Pin(array) + offset * sizeof(float);
        }

        public IntPtr At(float[,] table) { return Pin(table); }

        IntPtr Pin(object array)
        {
            if (used == handles.Length) Array.Resize(ref handles, 2 * used);
            handles[used] = GCHandle.Alloc(array, GCHandleType.Pinned);
            return handles[used++].AddrOfPinnedObject();
        }

        public void Dispose()
        {
            for (int k = 0; k < used; ++k) handles[k].Free();
            used = 0;
        }
    }

    static class Native
    {
        static readonly object Gate = new object();
        static bool batchLoaded, streamLoaded;

        public static void CheckRange(float[] array, int offset, int count, string name)
        {
            if (array == null) throw new ArgumentNullException(name);
            if (offset < 0 || count < 0 || offset > array.Length - count)
                throw new ArgumentOutOfRangeException(name, name + "[" + offset + " .. " + offset + " + " + count
                    + ") is outside the array of " + array.Length);
        }

        public static string StatusText(int status)
        {
            return Marshal.PtrToStringAnsi(VossFiltersNative.VossFiltersStreamStatusText(status));
        }

        public static void Check(int status, string what)
        {
            if (status == 0) return;
            string message = what + ": " + StatusText(status);
            switch ((VossFiltersStatus)status)
            {
                case VossFiltersStatus.ErrorNull:
                case VossFiltersStatus.ErrorArgument:
                case VossFiltersStatus.ErrorSmallBuffer:
                case VossFiltersStatus.ErrorAlignment:
                case VossFiltersStatus.ErrorMismatch:
                    throw new ArgumentException(message);
                case VossFiltersStatus.ErrorTooLarge:
                    throw new ArgumentOutOfRangeException(null, message);
                case VossFiltersStatus.ErrorNoMemory:
                    throw new OutOfMemoryException(message);
                case VossFiltersStatus.ErrorNotAStream:
                case VossFiltersStatus.ErrorVersion:
                case VossFiltersStatus.ErrorCorrupt:
                    throw new InvalidDataException(message);
                default:
                    throw new InvalidOperationException(message);
            }
        }

        /// <summary>Loads a library on its first use, so that a missing file or one of the
        /// wrong bitness is named as such instead of in the loader's words alone.</summary>
        public static void EnsureLoaded(string library)
        {
            bool stream = library == VossFiltersNative.StreamLibrary;
            if (stream ? streamLoaded : batchLoaded) return;
            lock (Gate)
            {
                try
                {
                    if (stream)
                        VossFiltersNative.VossFiltersStreamStatusText(0);
                    else
                        VossFiltersNative.Voss(IntPtr.Zero, 0, 0, 0, IntPtr.Zero); // count 0: touches nothing
                }
                catch (DllNotFoundException error) { throw new DllNotFoundException(Explain(library, error), error); }
                catch (BadImageFormatException error) { throw new BadImageFormatException(Explain(library, error), error); }
                catch (EntryPointNotFoundException error) { throw new EntryPointNotFoundException(Explain(library, error), error); }
                if (stream) streamLoaded = true; else batchLoaded = true;
            }
        }

        static string FileName(string library)
        {
            switch (Environment.OSVersion.Platform)
            {
                case PlatformID.Win32NT: return library + ".dll";
                case PlatformID.MacOSX: return "lib" + library + ".dylib";
                default:
                    return Directory.Exists("/System/Library/Frameworks") ? "lib" + library + ".dylib" : "lib" + library + ".so";
            }
        }

        static string Explain(string library, Exception error)
        {
            string file = FileName(library);
            string bits = IntPtr.Size == 8 ? "64-bit" : "32-bit";
            string message = "cannot load the vossfilters library " + file + " into this " + bits + " process";
            string folder = AppDomain.CurrentDomain.BaseDirectory;
            string path = Path.Combine(folder ?? ".", file);
            if (File.Exists(path))
            {
                string what = Describe(path);
                message += "; " + path + " is " + what;
                if (what.IndexOf(bits, StringComparison.Ordinal) < 0 || !what.Contains(Environment.OSVersion.Platform == PlatformID.Win32NT ? "Windows" : "Linux"))
                    message += ", not a " + bits + " library for this system";
            }
            else
            {
                message += "; it is not beside the program (" + path + ") nor found by the system's loader";
            }
            return message + " (" + error.Message + ")";
        }

        /// <summary>"a 32-bit Windows DLL", "a 64-bit Linux library", ... from the file's first bytes.</summary>
        static string Describe(string path)
        {
            var head = new byte[512];
            int read;
            using (var file = File.OpenRead(path)) read = file.Read(head, 0, head.Length);
            if (read >= 20 && head[0] == 0x7f && head[1] == (byte)'E' && head[2] == (byte)'L' && head[3] == (byte)'F')
            {
                int machine = head[18] | head[19] << 8;
                string bits = head[4] == 2 ? "64-bit" : "32-bit";
                return "a " + bits + " Linux library (machine " + machine + ")";
            }
            if (read >= 64 && head[0] == (byte)'M' && head[1] == (byte)'Z')
            {
                int pe = BitConverter.ToInt32(head, 0x3c);
                if (pe >= 0 && pe + 6 <= read && head[pe] == (byte)'P' && head[pe + 1] == (byte)'E')
                {
                    int machine = head[pe + 4] | head[pe + 5] << 8;
                    if (machine == 0x14c) return "a 32-bit Windows DLL (x86)";
                    if (machine == 0x8664) return "a 64-bit Windows DLL (x64)";
                    if (machine == 0xaa64) return "a 64-bit Windows DLL (ARM64)";
                    return "a Windows DLL for machine 0x" + machine.ToString("x");
                }
                return "a Windows file of an unknown kind";
            }
            return "not a library";
        }
    }
}
