// What the C# example does not show of bindings/dotnet: key lifetimes, the guards on
// arguments that would lose data, long names, the last error of each failure and what
// CreateDirectory calls existing. Exits
// with 1 when a check fails.
using System;
using System.Collections.Generic;
using System.ComponentModel;
using System.Linq;
using KPLibraries;

static class DotNetBindingTest
{
    static int failures;

    static void Check(bool holds, string what)
    {
        Console.WriteLine((holds ? "ok    " : "FAIL  ") + what);
        if (!holds) failures++;
    }

    static T Caught<T>(Action call) where T : Exception
    {
        try
        {
            call();
        }
        catch (T e)
        {
            return e;
        }
        return null;
    }

    // Whether a check holds; one that throws does not.
    static bool Holds(Func<bool> check)
    {
        try
        {
            return check();
        }
        catch (Exception)
        {
            return false;
        }
    }

    const string Sandbox = @"Software\KPDotNetBindingTest";

    static void KeyLifetimes()
    {
        using (KPRegistryKey root = KPRegistryKey.CurrentUser)
            root.SaveNumber(Sandbox, "Number", 1);
        Check(!KPRegistryKey.CurrentUser.IsClosed && KPRegistryKey.CurrentUser.LoadNumber(Sandbox, "Number") == 1,
              "a predefined root stays usable after Dispose");

        KPRegistryKey key = KPRegistryKey.CurrentUser.Open(Sandbox);
        IntPtr handle = key.DangerousGetHandle();
        key.Dispose();
        uint type, size;
        Check(key.IsClosed && !KPRegistry64.KPREG_QueryValueW(handle, null, "Number", out type, out size) &&
                  LastError.Get() == 6,
              "Dispose closes the handle (6 for it afterwards)");
        Check(Caught<ObjectDisposedException>(() => key.LoadNumber(null, "Number")) != null,
              "a disposed key throws ObjectDisposedException");
    }

    static void DataGuards()
    {
        using (KPRegistryKey key = KPRegistryKey.CurrentUser.Create(Sandbox))
        {
            key.SaveString(null, null, "unnamed");
            key.DeleteValue(null, null);
            uint type, size;
            Check(!key.TryQueryValue(null, "", out type, out size) && key.LoadNumber(null, "Number") == 1,
                  "DeleteValue with a null name deletes the unnamed value and keeps the key");

            foreach (string[] texts in new[] { new[] { "a", "", "b" }, new[] { "a\0b" } })
                Check(Caught<ArgumentException>(() => key.SaveMultiString(null, "List", texts)) != null &&
                          !key.TryQueryValue(null, "List", out type, out size),
                      "SaveMultiString refuses [" + string.Join("|", texts).Replace("\0", "\\0") + "], stores nothing");
        }
    }

    // A row of a table: its name, a call and what holds after it.
    sealed class Row
    {
        internal string Name;
        internal Action Call;
        internal Func<bool> Holds;
    }

    // A null value name is the unnamed value in every value method, the key's own (null
    // sub-key) and one below it: the key, its sub-key and its other value stay.
    static void UnnamedValue()
    {
        const string Named = Sandbox + @"\unnamed";
        using (KPRegistryKey key = KPRegistryKey.CurrentUser.Create(Named))
        {
            key.Create("sub").Dispose();
            key.SaveNumber(null, "named", 7);
            KPRegistryKey root = KPRegistryKey.CurrentUser;
            uint type, size;
            var rows = new[]
            {
                new Row { Name = "SaveString, LoadString", Call = () => root.SaveString(Named, null, "s"),
                          Holds = () => key.LoadString(null, null) == "s" },
                new Row { Name = "SaveExpandedString", Call = () => key.SaveExpandedString(null, null, "%x%"),
                          Holds = () => root.LoadString(Named, null) == "%x%" },
                new Row { Name = "SaveMultiString, LoadMultiString", Call = () => key.SaveMultiString(null, null, new[] { "a", "b" }),
                          Holds = () => root.LoadMultiString(Named, null).SequenceEqual(new[] { "a", "b" }) },
                new Row { Name = "SaveNumber, LoadNumber", Call = () => root.SaveNumber(Named, null, 5),
                          Holds = () => key.LoadNumber(null, null) == 5 },
                new Row { Name = "SaveQword, LoadQword", Call = () => key.SaveQword(null, null, 1UL << 40),
                          Holds = () => root.LoadQword(Named, null) == 1UL << 40 },
                new Row { Name = "SaveBinary, LoadBinary, TryQueryValue", Call = () => root.SaveBinary(Named, null, new byte[] { 1, 2 }),
                          Holds = () => key.LoadBinary(null, null).SequenceEqual(new byte[] { 1, 2 }) &&
                                        key.TryQueryValue(null, null, out type, out size) && type == 3 && size == 2 },
                new Row { Name = "DeleteValue below a key", Call = () => root.DeleteValue(Named, null),
                          Holds = () => !key.TryQueryValue(null, "", out type, out size) },
            };
            foreach (Row row in rows)
            {
                var failure = Caught<Exception>(row.Call);
                Check(failure == null && Holds(() => row.Holds() && key.GetSubKeyNames().SequenceEqual(new[] { "sub" }) &&
                                                     key.LoadNumber(null, "named") == 7),
                      row.Name + " with a null value name: the unnamed value; the key, its sub-key and value stay" +
                          (failure == null ? "" : ": " + failure.Message));
            }
        }
    }

    // Every method that takes a text refuses one with a zero character (ArgumentException)
    // before any call: cut at its zero, each would reach the fixture's key, value or folder.
    static void ZeroCharacters()
    {
        const string Folder = @"C:\kp-dotnet-zero", Dir = Folder + @"\dir", File = Folder + @"\file";
        const string Sub = Sandbox + @"\zero\sub", Empty = Sandbox + @"\zero\empty", Z = "\0cut";
        KPFiles.CreateDirectory(Dir);
        KPRegistryKey.CurrentUser.Create(Empty).Dispose();
        KPRegistryKey.CurrentUser.Export(File);
        KPRegistryKey root = KPRegistryKey.CurrentUser;
        root.SaveString(Sub, "v", "kept");
        uint type, size;
        var calls = new List<KeyValuePair<string, Action>>
        {
            Named("CopyFile existing", () => KPFiles.CopyFile(File + Z, Folder + @"\copy")),
            Named("CopyFile target", () => KPFiles.CopyFile(File, Folder + @"\copy" + Z)),
            Named("DeleteFile", () => KPFiles.DeleteFile(File + Z)),
            Named("FileExists", () => KPFiles.FileExists(File + Z)),
            Named("DirectoryExists", () => KPFiles.DirectoryExists(Dir + Z)),
            Named("IsDirectoryEmpty", () => KPFiles.IsDirectoryEmpty(Dir + Z)),
            Named("CreateDirectory", () => KPFiles.CreateDirectory(Folder + @"\made" + Z)),
            Named("DeleteDirectory", () => KPFiles.DeleteDirectory(Dir + Z, true)),
            Named("DeleteDirectory title", () => KPFiles.DeleteDirectory(Dir, true, IntPtr.Zero, "title" + Z)),
            Named("GetFileExtension", () => KPFiles.GetFileExtension(File + Z)),
            Named("GetFileName", () => KPFiles.GetFileName(File + Z)),
            Named("RemoveExtension", () => KPFiles.RemoveExtension(File + Z)),
            Named("RemoveFileName", () => KPFiles.RemoveFileName(File + Z)),
            Named("Open", () => root.Open(Sub + Z).Dispose()),
            Named("Create", () => root.Create(Sandbox + @"\zero\made" + Z).Dispose()),
            Named("Connect", () => root.Connect("machine" + Z).Dispose()),
            Named("DeleteKey", () => root.DeleteKey(Sub + Z)),
            Named("DeleteKeyIfEmpty", () => root.DeleteKeyIfEmpty(Empty + Z)),
            Named("GetSubKeyNames", () => root.GetSubKeyNames(Sub + Z)),
            Named("GetValueNames", () => root.GetValueNames(Sub + Z)),
            Named("Export", () => root.Export(Folder + @"\hive" + Z)),
            Named("SaveString text", () => root.SaveString(Sub, "v", "new" + Z)),
            Named("SaveExpandedString text", () => root.SaveExpandedString(Sub, "v", "new" + Z)),
        };
        // Each value method, with the zero in its sub-key and in its value name.
        var valueCalls = new Dictionary<string, Action<string, string>>
        {
            { "DeleteValue", (s, v) => root.DeleteValue(s, v) },
            { "LoadNumber", (s, v) => root.LoadNumber(s, v) },
            { "LoadQword", (s, v) => root.LoadQword(s, v) },
            { "LoadString", (s, v) => root.LoadString(s, v) },
            { "LoadMultiString", (s, v) => root.LoadMultiString(s, v) },
            { "LoadBinary", (s, v) => root.LoadBinary(s, v) },
            { "TryQueryValue", (s, v) => root.TryQueryValue(s, v, out type, out size) },
            { "SaveNumber", (s, v) => root.SaveNumber(s, v, 1) },
            { "SaveQword", (s, v) => root.SaveQword(s, v, 1) },
            { "SaveString", (s, v) => root.SaveString(s, v, "new") },
            { "SaveExpandedString", (s, v) => root.SaveExpandedString(s, v, "new") },
            { "SaveMultiString", (s, v) => root.SaveMultiString(s, v, new[] { "new" }) },
            { "SaveBinary", (s, v) => root.SaveBinary(s, v, new byte[] { 1 }) },
        };
        foreach (var call in valueCalls)
        {
            Action<string, string> run = call.Value;
            calls.Add(Named(call.Key + " sub-key", () => run(Sub + Z, "v")));
            calls.Add(Named(call.Key + " value", () => run(Sub, "v" + Z)));
        }
        // Taken: no ArgumentException (the call ran, or failed in the export).
        var taken = calls.Where(call => !(Caught<Exception>(call.Value) is ArgumentException)).Select(call => call.Key).ToArray();
        Check(taken.Length == 0, "every text argument with a zero character throws ArgumentException" +
                                     (taken.Length == 0 ? "" : "; not: " + string.Join(", ", taken)));
        Check(Holds(() => root.LoadString(Sub, "v") == "kept" && root.GetValueNames(Sub).SequenceEqual(new[] { "v" }) &&
                          root.GetSubKeyNames(Sandbox + @"\zero").OrderBy(name => name).SequenceEqual(new[] { "empty", "sub" }) &&
                          root.GetSubKeyNames(Sub).Length == 0),
              "the refused calls left the keys and the value as they were");
        Check(KPFiles.DirectoryExists(Dir) && KPFiles.FileExists(File) && !KPFiles.FileExists(Folder + @"\copy") &&
                  !KPFiles.FileExists(Folder + @"\made") && !KPFiles.FileExists(Folder + @"\hive"),
              "the refused calls left the folder as it was");
        KPFiles.DeleteDirectory(Folder, true);
    }

    static KeyValuePair<string, Action> Named(string name, Action call)
    {
        return new KeyValuePair<string, Action>(name, call);
    }

    static void LongNamesAndErrors()
    {
        using (KPRegistryKey key = KPRegistryKey.CurrentUser.Create(Sandbox))
        {
            string longName = new string('v', 1000);
            key.SaveNumber(null, longName, 2);
            Check(key.GetValueNames().Contains(longName), "GetValueNames gives a name of 1000 characters");

            key.GetSubKeyNames(); // ends with 259 left as the last error
            var failure = Caught<Win32Exception>(() => key.Open("Missing").Dispose());
            Check(failure != null && failure.NativeErrorCode == 2 && failure.Message.Contains("KPREG_OpenW"),
                  "a failure reports its own code, not an earlier call's: " + (failure == null ? "none" : failure.Message));
        }
    }

    // CreateDirectory answers false only when the directory is there: a file in its place
    // fails with the 183 of KP_CreateDirectoryW.
    static void FileInTheWay()
    {
        const string Folder = @"C:\kp-dotnet-binding";
        KPFiles.CreateDirectory(Folder);
        KPRegistryKey.CurrentUser.Export(Folder + @"\file");
        var failure = Caught<Win32Exception>(() => KPFiles.CreateDirectory(Folder + @"\file"));
        Check(failure != null && failure.NativeErrorCode == 183, "CreateDirectory onto a file throws 183");
        KPFiles.DeleteDirectory(Folder, true);
    }

    static int Main()
    {
        KeyLifetimes();
        DataGuards();
        UnnamedValue();
        ZeroCharacters();
        LongNamesAndErrors();
        FileInTheWay();
        KPRegistryKey.CurrentUser.DeleteKey(Sandbox);
        Console.WriteLine(failures == 0 ? "passed" : "FAILED");
        return failures == 0 ? 0 : 1;
    }
}
