// What the C# example does not show of bindings/dotnet: key lifetimes, the guards on
// arguments that would lose data, long names, the last error of each failure and what
// CreateDirectory calls existing. Exits
// with 1 when a check fails.
using System;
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
        LongNamesAndErrors();
        FileInTheWay();
        KPRegistryKey.CurrentUser.DeleteKey(Sandbox);
        Console.WriteLine(failures == 0 ? "passed" : "FAILED");
        return failures == 0 ? 0 : 1;
    }
}
