// The C# binding (bindings/dotnet/VossFilters.cs) as a .NET program uses it,
// compiled with it into one assembly and run against the shipped libraries.
//
//   BindingsTest.exe REFERENCE_VECTORS_FILE
//     Every reference vector bit for bit: the batch calls (new arrays and a
//     caller's arrays at offsets), many series at once (arrays of series, a
//     [time, series] table, a batch of calls holding every case, a long
//     table of two copies by group), a stream
//     fed value by value (Peek before each Update) and in blocks, one stream
//     per case fed together (UpdateEach), saved half way and restored,
//     cloned half way. Then empty arrays, disposal twice, bytes altered or
//     of the other kind, bad arguments, and the batch call's record laid out
//     as in C.
//   BindingsTest.exe --load-error
//     The library cannot be loaded (missing, or of another bitness beside
//     the program): the exception must name the file and this process's
//     bitness; prints its message.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using Vossfilters;

static class BindingsTest
{
    sealed class Case
    {
        public string Name;
        public bool IsVoss;
        public int Period, Predict, Count;
        public float[] Input;
        public uint[] Expected;
        public bool[] ExpectedNaN;
    }

    static int failures;

    static void Fail(string what)
    {
        Console.WriteLine("FAIL " + what);
        ++failures;
    }

    static uint Bits(float value) { return BitConverter.ToUInt32(BitConverter.GetBytes(value), 0); }
    static float Float(uint bits) { return BitConverter.ToSingle(BitConverter.GetBytes(bits), 0); }

    // Empty when output[offset ..] holds the case's floats (a NaN for "nan").
    static string Mismatch(Case c, float[] output, int offset = 0)
    {
        if (output.Length - offset < c.Count) return output.Length + " values";
        for (int i = 0; i < c.Count; ++i)
        {
            float value = output[offset + i];
            if (c.ExpectedNaN[i] ? !float.IsNaN(value) : Bits(value) != c.Expected[i])
                return string.Format("index {0} gives {1:x8}, expected {2}", i, Bits(value),
                    c.ExpectedNaN[i] ? "NaN" : c.Expected[i].ToString("x8"));
        }
        return "";
    }

    static void Expect(Case c, float[] output, string how, int offset = 0)
    {
        string fault = Mismatch(c, output, offset);
        if (fault != "") Fail(c.Name + ", " + how + ": " + fault);
    }

    // "series NAME COUNT" then COUNT hex floats; "case FILTER SERIES PERIOD
    // PREDICT COUNT" and three hex doubles, then COUNT hex floats or "nan".
    static List<Case> Load(string path)
    {
        var words = new List<string>();
        foreach (string line in File.ReadAllLines(path))
            if (!line.StartsWith("#"))
                words.AddRange(line.Split(new[] { ' ', '\t' }, StringSplitOptions.RemoveEmptyEntries));
        var series = new Dictionary<string, float[]>();
        var cases = new List<Case>();
        int w = 0;
        Func<string> next = () => words[w++];
        while (w < words.Count)
        {
            string kind = next();
            if (kind == "series")
            {
                string name = next();
                var values = new float[int.Parse(next())];
                for (int i = 0; i < values.Length; ++i) values[i] = Float(Convert.ToUInt32(next(), 16));
                series[name] = values;
            }
            else if (kind == "case")
            {
                var c = new Case();
                string filter = next(), input = next(), period = next(), predict = next(), count = next();
                w += 3; // the band-pass coefficients
                c.Name = string.Join(" ", filter, input, period, predict, count);
                c.IsVoss = filter == "Voss";
                c.Period = int.Parse(period);
                c.Predict = c.IsVoss ? int.Parse(predict) : 0;
                c.Count = int.Parse(count);
                c.Input = new float[c.Count];
                Array.Copy(series[input], c.Input, c.Count);
                c.Expected = new uint[c.Count];
                c.ExpectedNaN = new bool[c.Count];
                for (int i = 0; i < c.Count; ++i)
                {
                    string word = next();
                    c.ExpectedNaN[i] = word == "nan";
                    c.Expected[i] = c.ExpectedNaN[i] ? 0u : Convert.ToUInt32(word, 16);
                }
                cases.Add(c);
            }
            else throw new InvalidDataException(path + ": unexpected " + kind);
        }
        return cases;
    }

    // Not Voss with predict <= -2 (zeros from the batch call, an error from a
    // stream), nor the largest predict, whose stream holds 4 * 3 * predict
    // doubles (the batch call needs none at this count).
    static bool Streamable(Case c) { return !c.IsVoss || (c.Predict >= -1 && c.Predict <= 1000); }

    static FilterStream Open(Case c)
    {
        return c.IsVoss ? (FilterStream)new VossStream(c.Period, c.Predict) : new WideBandPassStream(c.Period);
    }

    static void CheckBatch(Case c)
    {
        Expect(c, c.IsVoss ? VossFilters.Voss(c.Input, c.Period, c.Predict) : VossFilters.WideBandPassFilter(c.Input, c.Period),
            "batch call");

        // A caller's arrays, at offsets.
        var input = new float[c.Count + 3];
        var output = new float[c.Count + 5];
        Array.Copy(c.Input, 0, input, 3, c.Count);
        if (c.IsVoss) VossFilters.Voss(input, 3, output, 5, c.Count, c.Period, c.Predict);
        else VossFilters.WideBandPassFilter(input, 3, output, 5, c.Count, c.Period);
        Expect(c, output, "at offsets", 5);

        float[][] outputs = c.IsVoss ? VossFilters.Voss(new[] { c.Input, c.Input }, c.Period, c.Predict)
                                     : VossFilters.WideBandPassFilter(new[] { c.Input, c.Input }, c.Period);
        Expect(c, outputs[0], "series 1 of 2");
        Expect(c, outputs[1], "series 2 of 2");

        var table = new float[c.Count, 2];
        for (int i = 0; i < c.Count; ++i) table[i, 0] = table[i, 1] = c.Input[i];
        float[,] filtered = VossFilters.Filter(c.IsVoss ? VossFiltersKind.Voss : VossFiltersKind.WideBandPass, table,
            c.Period, c.Predict);
        for (int s = 0; s < 2; ++s)
        {
            var column = new float[c.Count];
            for (int i = 0; i < c.Count; ++i) column[i] = filtered[i, s];
            Expect(c, column, "table column " + (s + 1));
        }
    }

    static void CheckStreams(Case c)
    {
        if (!Streamable(c)) return;
        var output = new float[c.Count];
        using (FilterStream stream = Open(c))
        {
            for (int i = 0; i < c.Count; ++i)
            {
                float forming = stream.Peek(c.Input[i]);
                output[i] = stream.Update(c.Input[i]);
                if (Bits(forming) != Bits(output[i])) { Fail(c.Name + ": Peek differs from Update at " + i); break; }
            }
            Expect(c, output, "value by value");
            if (stream.Count != c.Count) Fail(c.Name + ": Count " + stream.Count);
            int zeros = c.IsVoss ? 3 * c.Predict + 5 : 5;
            if (stream.IsReady != (c.Count > zeros && !(c.IsVoss && c.Predict < 0))) Fail(c.Name + ": IsReady");

            // Blocks of uneven sizes into one array of the caller's.
            stream.Reset();
            int[] blocks = { 1, 7, 2, 64, 3, 30 };
            Array.Clear(output, 0, output.Length);
            for (int at = 0, b = 0; at < c.Count; at += blocks[b++ % blocks.Length])
                stream.UpdateMany(c.Input, at, output, at, Math.Min(blocks[b % blocks.Length], c.Count - at));
            Expect(c, output, "in blocks");

            // Saved and cloned half way, each fed the rest.
            stream.Reset();
            int half = c.Count / 2;
            var head = new float[half];
            Array.Copy(c.Input, head, half);
            float[] first = stream.UpdateMany(head);
            byte[] saved = stream.Save();
            using (FilterStream restored = c.IsVoss ? (FilterStream)VossStream.Restore(saved) : WideBandPassStream.Restore(saved))
            using (FilterStream copy = c.IsVoss ? (FilterStream)((VossStream)stream).Clone() : ((WideBandPassStream)stream).Clone())
            {
                if (restored.Period != stream.Period || restored.Predict != stream.Predict) Fail(c.Name + ": restored parameters");
                Array.Copy(first, output, half);
                restored.UpdateMany(c.Input, half, output, half, c.Count - half);
                Expect(c, output, "restored half way");
                Array.Clear(output, half, c.Count - half);
                for (int i = half; i < c.Count; ++i) output[i] = copy.Update(c.Input[i]);
                Expect(c, output, "cloned half way");
            }
        }
    }

    // One stream per case, all fed one value at a time together.
    static void CheckUpdateEach(List<Case> cases)
    {
        var streams = new List<FilterStream>();
        var owners = new List<Case>();
        foreach (Case c in cases)
            if (Streamable(c)) { streams.Add(Open(c)); owners.Add(c); }
        var outputs = new float[owners.Count][];
        int longest = 0;
        for (int k = 0; k < owners.Count; ++k) { outputs[k] = new float[owners[k].Count]; longest = Math.Max(longest, owners[k].Count); }
        for (int i = 0; i < longest; ++i)
        {
            var live = new List<int>();
            for (int k = 0; k < owners.Count; ++k) if (i < owners[k].Count) live.Add(k);
            var liveStreams = new FilterStream[live.Count];
            var values = new float[live.Count];
            for (int j = 0; j < live.Count; ++j) { liveStreams[j] = streams[live[j]]; values[j] = owners[live[j]].Input[i]; }
            float[] results = FilterStream.UpdateEach(liveStreams, values);
            for (int j = 0; j < live.Count; ++j) outputs[live[j]][i] = results[j];
        }
        for (int k = 0; k < owners.Count; ++k) Expect(owners[k], outputs[k], "UpdateEach");
        foreach (FilterStream s in streams) s.Dispose();
    }

    // Every case in one batch of calls, pinned by the caller.
    static void CheckRunCalls(List<Case> cases)
    {
        var calls = new VossFiltersCall[cases.Count];
        var outputs = new float[cases.Count][];
        var pins = new List<GCHandle>();
        try
        {
            for (int k = 0; k < cases.Count; ++k)
            {
                outputs[k] = new float[cases[k].Count];
                pins.Add(GCHandle.Alloc(cases[k].Input, GCHandleType.Pinned));
                calls[k].Input = pins[pins.Count - 1].AddrOfPinnedObject();
                pins.Add(GCHandle.Alloc(outputs[k], GCHandleType.Pinned));
                calls[k].Output = pins[pins.Count - 1].AddrOfPinnedObject();
                calls[k].Kind = (int)(cases[k].IsVoss ? VossFiltersKind.Voss : VossFiltersKind.WideBandPass);
                calls[k].Period = cases[k].Period;
                calls[k].Predict = cases[k].Predict;
                calls[k].Count = cases[k].Count;
                calls[k].Status = -1;
            }
            VossFilters.RunCalls(calls);
        }
        finally
        {
            foreach (GCHandle pin in pins) pin.Free();
        }
        for (int k = 0; k < cases.Count; ++k)
        {
            if (calls[k].Status != 0) Fail(cases[k].Name + ": call status " + calls[k].Status);
            Expect(cases[k], outputs[k], "batch of calls");
        }
    }

    // Each case twice in one long table by VossFiltersRunGrouped, its values in
    // turn with a copy's after a row of no group: each copy its batch call's
    // floats, the row of no group NaN; and the table's struct laid out as in C.
    static void CheckGrouped(List<Case> cases)
    {
        int p = IntPtr.Size;
        Type t = typeof(VossFiltersGroups);
        if (Marshal.SizeOf(t) != 32 + 8 * p || (int)Marshal.OffsetOf(t, "Input") != 32 + p ||
            (int)Marshal.OffsetOf(t, "OutputSettingStride") != 32 + 7 * p)
            Fail("VossFiltersGroups is not laid out as in C");
        foreach (Case c in cases)
        {
            int n = c.Count;
            var codes = new int[2 * n + 1];
            var values = new float[2 * n + 1];
            var results = new float[2 * n + 1];
            codes[0] = -1;
            values[0] = 1.0f;
            for (int i = 0; i < n; ++i)
            {
                codes[1 + 2 * i] = 0;
                values[1 + 2 * i] = c.Input[i];
                codes[2 + 2 * i] = 1;
                values[2 + 2 * i] = c.Input[i];
            }
            GCHandle codePin = GCHandle.Alloc(codes, GCHandleType.Pinned);
            GCHandle valuePin = GCHandle.Alloc(values, GCHandleType.Pinned);
            GCHandle resultPin = GCHandle.Alloc(results, GCHandleType.Pinned);
            int status;
            try
            {
                var table = new VossFiltersGroups
                {
                    Rows = 2 * n + 1, Codes = codePin.AddrOfPinnedObject(), Groups = 2, EndGroup = 2, Columns = 1,
                    Input = valuePin.AddrOfPinnedObject(), InputRowStride = new IntPtr(1),
                    Output = resultPin.AddrOfPinnedObject(), OutputRowStride = new IntPtr(1),
                };
                status = VossFiltersNative.VossFiltersRunGrouped(ref table,
                    (int)(c.IsVoss ? VossFiltersKind.Voss : VossFiltersKind.WideBandPass), new[] { c.Period },
                    new[] { c.Predict }, 1);
            }
            finally
            {
                codePin.Free();
                valuePin.Free();
                resultPin.Free();
            }
            if (status != 0)
            {
                Fail(c.Name + ": grouped status " + status);
                continue;
            }
            var copy0 = new float[n];
            var copy1 = new float[n];
            for (int i = 0; i < n; ++i)
            {
                copy0[i] = results[1 + 2 * i];
                copy1[i] = results[2 + 2 * i];
            }
            Expect(c, copy0, "grouped, group 0");
            Expect(c, copy1, "grouped, group 1");
            if (!float.IsNaN(results[0])) Fail(c.Name + ": grouped, the row of no group is not NaN");
        }
    }

    static void Throws<T>(string what, string text, Action action) where T : Exception
    {
        try
        {
            action();
            Fail(what + ": no exception");
        }
        catch (Exception error)
        {
            if (error.GetType() != typeof(T) || error.Message.IndexOf(text, StringComparison.Ordinal) < 0)
                Fail(what + ": " + error.GetType().Name + " " + error.Message);
            else
                Console.WriteLine(what + ": " + error.GetType().Name + ": " + error.Message);
        }
    }

    // Empty arrays through every wrapper: empty results, no exception.
    static void CheckEmpty()
    {
        int total = VossFilters.Voss(new float[0], 20, 1).Length + VossFilters.WideBandPassFilter(new float[0], 20).Length
            + VossFilters.Voss(new[] { new float[0] }, 20, 1)[0].Length
            + VossFilters.Filter(VossFiltersKind.Voss, new float[0, 3], 20, 1).Length
            + FilterStream.UpdateEach(new FilterStream[0], new float[0]).Length;
        using (var stream = new VossStream(20, 1))
        {
            total += stream.UpdateMany(new float[0]).Length;
            stream.UpdateMany(new float[3], 3, new float[3], 3, 0);
            if (stream.Count != 0) Fail("an empty block fed " + stream.Count + " values");
        }
        if (total != 0) Fail("empty arrays gave " + total + " values");
    }

    static void CheckErrors()
    {
        var stream = new VossStream(20, 1);
        stream.Update(101);
        byte[] saved = stream.Save();
        stream.Dispose();
        stream.Dispose();
        Throws<ObjectDisposedException>("update after disposal", "VossStream", () => stream.Update(1));

        saved[saved.Length / 2] ^= 0x10;
        Throws<InvalidDataException>("altered bytes", "altered", () => VossStream.Restore(saved));
        Throws<InvalidDataException>("not a saved stream", "not a saved stream", () => VossStream.Restore(new byte[64]));
        Throws<InvalidDataException>("empty bytes", "truncated", () => VossStream.Restore(new byte[0]));
        using (var bandPass = new WideBandPassStream(20))
        {
            byte[] other = bandPass.Save();
            Throws<InvalidDataException>("band-pass bytes as a Voss stream", "band-pass stream, not a Voss", () => VossStream.Restore(other));
        }
        Throws<ArgumentException>("predict -2", "invalid argument", () => new VossStream(20, -2));
        Throws<ArgumentOutOfRangeException>("output too short", "output", () =>
            VossFilters.Voss(new float[10], 0, new float[9], 0, 10, 20, 1));
        Throws<ArgumentNullException>("null input", "input", () => VossFilters.WideBandPassFilter((float[])null, 20));
    }

    static void CheckLayout()
    {
        int p = IntPtr.Size;
        Type t = typeof(VossFiltersCall);
        string[] fields = { "Input", "Output", "Kind", "Period", "Predict", "Count", "Status", "Reserved" };
        int[] offsets = { 0, p, 2 * p, 2 * p + 4, 2 * p + 8, 2 * p + 12, 2 * p + 16, 2 * p + 20 };
        bool ok = Marshal.SizeOf(t) == 2 * p + 24;
        for (int k = 0; k < fields.Length; ++k) ok &= (int)Marshal.OffsetOf(t, fields[k]) == offsets[k];
        if (!ok) Fail("VossFiltersCall is not laid out as in C");
        else Console.WriteLine("VossFiltersCall: {0} bytes, as in C with {1}-byte pointers", Marshal.SizeOf(t), p);
    }

    // The first use of each library must fail with a message naming its file
    // and this process's bitness.
    static int CheckLoadError()
    {
        string bits = IntPtr.Size == 8 ? "64-bit" : "32-bit";
        int caught = 0;
        Action[] uses = { () => VossFilters.Voss(new float[8], 20, 1), () => new VossStream(20, 1) };
        string[] files = { "vossfilters", "vossfilters_stream" };
        for (int k = 0; k < uses.Length; ++k)
        {
            try
            {
                uses[k]();
                Fail(files[k] + ": loaded");
            }
            catch (Exception error)
            {
                bool named = error.Message.Contains(files[k] + (Path.DirectorySeparatorChar == '\\' ? ".dll" : ".so"))
                             && error.Message.Contains(bits);
                if ((error is DllNotFoundException || error is BadImageFormatException) && named)
                {
                    Console.WriteLine(error.GetType().Name + ": " + error.Message);
                    ++caught;
                }
                else Fail(files[k] + ": " + error.GetType().Name + ": " + error.Message);
            }
        }
        return caught == uses.Length ? 0 : 1;
    }

    static int Main(string[] args)
    {
        if (args.Length == 1 && args[0] == "--load-error") return CheckLoadError();
        if (args.Length != 1)
        {
            Console.Error.WriteLine("usage: BindingsTest.exe REFERENCE_VECTORS_FILE | --load-error");
            return 2;
        }
        List<Case> cases = Load(args[0]);
        Console.WriteLine("{0} cases, a {1}-bit process", cases.Count, IntPtr.Size * 8);
        if (cases.Count < 40) Fail("too few cases");
        CheckLayout();
        foreach (Case c in cases)
        {
            CheckBatch(c);
            CheckStreams(c);
        }
        CheckRunCalls(cases);
        CheckGrouped(cases);
        CheckUpdateEach(cases);
        CheckEmpty();
        CheckErrors();
        if (failures > 0)
        {
            Console.WriteLine(failures + " failed");
            return 1;
        }
        Console.WriteLine("all {0} cases bit for bit: batch, offsets, series, table, calls, grouped, streams, saved and cloned", cases.Count);
        return 0;
    }
}
