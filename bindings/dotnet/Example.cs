// Each family of the libraries from C#: mcs Example.cs KP*.cs; mono Example.exe ROOT
// ROOT is a directory of the example's own, as a Windows path (C:\kp-dotnet-example). The
// example checks every result it gets and exits with 1 when one is wrong.
using System;
using System.ComponentModel;
using System.Linq;
using System.Runtime.InteropServices;
using KPLibraries;

static class Example
{
    static int failures;

    static void Check(bool holds, string what)
    {
        Console.WriteLine((holds ? "ok    " : "FAIL  ") + what);
        if (!holds) failures++;
    }

    // The call must throw Win32Exception with this code and the export's name in the message.
    static void CheckFails(Action call, int code, string function)
    {
        try
        {
            call();
            Check(false, function + " throws " + code);
        }
        catch (Win32Exception e)
        {
            Check(e.NativeErrorCode == code && e.Message.Contains(function), function + " throws " + code + ": " + e.Message);
        }
    }

    // A flag export declared with .NET's default bool (4 bytes), as a host may forget the
    // MarshalAs: it reads the whole low half of the return register.
    [DllImport("KPRegistry64", EntryPoint = "KPREG_LoadNumberW", CallingConvention = CallingConvention.Cdecl,
               SetLastError = true)]
    static extern bool LoadNumberDefaultBool(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                             [MarshalAs(UnmanagedType.LPWStr)] string value, out uint number);

    static int Main(string[] args)
    {
        string root = args.Length > 0 ? args[0] : @"C:\kp-dotnet-example";
        const string Vendor = @"Software\KPDotNetExample";
        string longText = string.Concat(Enumerable.Repeat("forty characters of text, repeated. ", 3000));

        // Path names, of any length.
        Check(KPFiles.GetFileName(@"C:\dir\report.txt") == "report.txt", "GetFileName gives report.txt");
        Check(KPFiles.GetFileExtension(@"C:\dir\archive.tar.gz") == "gz", "GetFileExtension gives gz");
        Check(KPFiles.RemoveExtension(@"C:\dir\report.txt") == @"C:\dir\report", "RemoveExtension cuts the extension");
        Check(KPFiles.RemoveFileName(@"C:\dir\report.txt") == @"C:\dir", "RemoveFileName cuts the name");
        Check(KPFiles.GetFileName(@"C:\dir\" + longText) == longText, "GetFileName of a name of " + longText.Length + " characters");

        // Directories and files.
        Check(KPFiles.CreateDirectory(root + @"\sub"), "CreateDirectory creates the tree");
        Check(!KPFiles.CreateDirectory(root + @"\sub"), "CreateDirectory: false when it all exists");
        Check(KPFiles.DirectoryExists(root + @"\sub") && KPFiles.IsDirectoryEmpty(root + @"\sub"), "the directory is there, empty");
        Check(!KPFiles.FileExists(root + @"\missing.txt"), "FileExists: no such file");
        KPKnownFolder[] folders = KPFiles.GetKnownFolders();
        Check(folders.Length > 0 && folders.All(folder => folder.Path.Length > 0),
              "GetKnownFolders gives " + folders.Length + " folders, each with a path");

        // Registry values of each kind, in a key that is closed at the end of the block.
        using (KPRegistryKey key = KPRegistryKey.CurrentUser.Create(Vendor))
        {
            key.SaveNumber(null, "Count", 42);
            key.SaveQword(null, "Installed", 1735084800UL);
            key.SaveString(null, "Text", "caf\u00e9 \u4e2d");
            key.SaveString(null, "Notes", longText);
            key.SaveExpandedString(null, "Path", @"%TEMP%\x");
            key.SaveMultiString(null, "List", new[] { "one", "two" });
            key.SaveBinary(null, "Bytes", new byte[] { 1, 2, 255 });

            Check(key.LoadNumber(null, "Count") == 42, "LoadNumber: 42");
            Check(key.LoadQword(null, "Installed") == 1735084800UL, "LoadQword");
            Check(key.LoadString(null, "Text") == "caf\u00e9 \u4e2d", "LoadString: the text");
            Check(key.LoadString(null, "Notes") == longText, "LoadString: " + longText.Length + " characters");
            Check(key.LoadString(null, "Path") == @"%TEMP%\x", "LoadString: an expandable text as stored");
            Check(key.LoadMultiString(null, "List").SequenceEqual(new[] { "one", "two" }), "LoadMultiString: one, two");
            Check(key.LoadBinary(null, "Bytes").SequenceEqual(new byte[] { 1, 2, 255 }), "LoadBinary: 1 2 255");
            uint type, size;
            Check(key.TryQueryValue(null, "Installed", out type, out size) && type == 11 && size == 8,
                  "TryQueryValue: REG_QWORD, 8 bytes");
            Check(!key.TryQueryValue(null, "Missing", out type, out size), "TryQueryValue: false for a missing value");

            // Listings as string[].
            key.Create(@"Components\Core").Dispose();
            string[] values = key.GetValueNames();
            Check(values.OrderBy(name => name).SequenceEqual(new[] { "Bytes", "Count", "Installed", "List", "Notes", "Path", "Text" }),
                  "GetValueNames: " + string.Join(", ", values));
            Check(key.GetSubKeyNames().SequenceEqual(new[] { "Components" }), "GetSubKeyNames: Components");
            Check(!key.DeleteKeyIfEmpty("Components"), "DeleteKeyIfEmpty keeps a key that has a sub-key");
            key.DeleteKey(@"Components\Core");
            Check(key.DeleteKeyIfEmpty("Components"), "DeleteKeyIfEmpty deletes it once empty");

            // Failures throw Win32Exception with the system's code.
            CheckFails(() => key.LoadQword(null, "Count"), 13, "KPREG_LoadQwordW");
            key.Export(root + @"\export.hiv");
            CheckFails(() => key.Export(root + @"\export.hiv"), 183, "KPREG_ExportKeyW");

            // The raw declarations stay for hosts that want them; the key's handle goes to them.
            uint number;
            Check(KPRegistry64.KPREG_LoadNumberW(key.DangerousGetHandle(), null, "Count", out number) && number == 42,
                  "KPREG_LoadNumberW on the key's handle");
            Check(!LoadNumberDefaultBool(KPRegistry64.HKEY_CURRENT_USER, Vendor, "Missing", out number) &&
                      LoadNumberDefaultBool(KPRegistry64.HKEY_CURRENT_USER, Vendor, "Count", out number),
                  "a 4-byte default bool reads the flag right");
        }

        // A caught failure and its code: a copy that may not replace its target.
        KPFiles.CopyFile(root + @"\export.hiv", root + @"\copy.hiv");
        try
        {
            KPFiles.CopyFile(root + @"\export.hiv", root + @"\copy.hiv", failIfExists: true);
            Check(false, "CopyFile refuses an existing target");
        }
        catch (Win32Exception e)
        {
            Check(e.NativeErrorCode == 80, "CopyFile refuses an existing target: " + e.Message);
        }

        // Clean up.
        KPRegistryKey.CurrentUser.DeleteKey(Vendor);
        CheckFails(() => KPRegistryKey.CurrentUser.Open(Vendor).Dispose(), 2, "KPREG_OpenW");
        CheckFails(() => KPRegistryKey.CurrentUser.DeleteKey(null), 5, "KPREG_DeletelKeyW");
        Check(KPFiles.DeleteDirectory(root, true), "DeleteDirectory (forced): gone");
        Check(!KPFiles.DirectoryExists(root), "the directory is gone");

        Console.WriteLine(failures == 0 ? "passed" : "FAILED");
        return failures == 0 ? 0 : 1;
    }
}
