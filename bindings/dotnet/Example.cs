// Each family of the libraries from C#: mcs Example.cs KPLibraries.cs; mono Example.exe ROOT
// ROOT is a directory of the example's own, as a Windows path (C:\kp-dotnet-example). The
// example checks every result it gets and exits with 1 when one is wrong.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Text;
using KPLibraries;

static class Example
{
    static int failures;

    static void Check(bool holds, string what)
    {
        Console.WriteLine((holds ? "ok    " : "FAIL  ") + what);
        if (!holds) failures++;
    }

    // A flag export declared with .NET's default bool (4 bytes), as a host may forget the
    // MarshalAs: it reads the whole low half of the return register.
    [DllImport("KPRegistry64", EntryPoint = "KPREG_LoadNumberW", CallingConvention = CallingConvention.Cdecl,
               SetLastError = true)]
    static extern bool LoadNumberDefaultBool(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                             [MarshalAs(UnmanagedType.LPWStr)] string value, out uint number);

    static string GetFileName(string path)
    {
        ulong length = 0;
        if (KPFileop64.KP_GetFileNameW(path, null, ref length) == 0) return null;
        var buffer = new StringBuilder((int)length + 1);
        ulong capacity = length + 1;
        return KPFileop64.KP_GetFileNameW(path, buffer, ref capacity) != 0 ? buffer.ToString() : null;
    }

    static string RemoveExt(string path)
    {
        char[] buffer = (path + "\0").ToCharArray();
        if (KPFileop64.KP_RemoveExtW(buffer, (ulong)buffer.Length) == 0) return null;
        return new string(buffer, 0, Array.IndexOf(buffer, '\0'));
    }

    delegate bool ListCall(uint index, StringBuilder name, uint capacity, out uint length);

    // Every name a listing call gives, from index 0 until ERROR_NO_MORE_ITEMS; a buffer that
    // is too small is made as large as the length the refusal gave.
    static List<string> ListNames(ListCall call)
    {
        var names = new List<string>();
        for (uint index = 0;; ++index)
        {
            var name = new StringBuilder(16);
            uint length;
            bool listed = call(index, name, (uint)name.Capacity, out length);
            if (!listed && LastError.Get() == KPRegistry64.ERROR_MORE_DATA)
            {
                name = new StringBuilder((int)length + 1);
                listed = call(index, name, (uint)name.Capacity, out length);
            }
            if (!listed)
            {
                Check(LastError.Get() == KPRegistry64.ERROR_NO_MORE_ITEMS, "the listing ends with 259");
                return names;
            }
            names.Add(name.ToString());
        }
    }

    static int Main(string[] args)
    {
        string root = args.Length > 0 ? args[0] : @"C:\kp-dotnet-example";
        IntPtr hkcu = KPRegistry64.HKEY_CURRENT_USER;
        const string key = @"Software\KPDotNetExample";

        // Path names.
        Check(GetFileName(@"C:\dir\report.txt") == "report.txt", "KP_GetFileNameW gives report.txt");
        Check(RemoveExt(@"C:\dir\report.txt") == @"C:\dir\report", "KP_RemoveExtW cuts the extension");

        // Directories and files.
        Check(KPFileop64.KP_CreateDirectoryW(root + @"\sub", IntPtr.Zero) != 0, "KP_CreateDirectoryW creates the tree");
        Check(KPFileop64.KP_DirExistW(root + @"\sub") == 1, "KP_DirExistW sees it");
        Check(KPFileop64.KP_IsDirEmptyW(root + @"\sub") == 1, "KP_IsDirEmptyW: empty");
        Check(KPFileop64.KP_FileExistW(root + @"\missing.txt") == 0, "KP_FileExistW: no such file");

        // Known folders: 0 is success here.
        var folders = new List<string>();
        KnownFolderCallback collect = (IntPtr user, ref KnownFolder folder) =>
            folders.Add(Marshal.PtrToStringUni(folder.Name) + "=" + Marshal.PtrToStringUni(folder.Path));
        Check(KPFileop64.KP_EnumerateKnownFoldersW(collect, IntPtr.Zero) == 0 && folders.Count > 0,
              "KP_EnumerateKnownFoldersW walks " + folders.Count + " folders");
        GC.KeepAlive(collect);

        // Registry values of each kind.
        Check(KPRegistry64.KPREG_SaveNumberW(hkcu, key, "Count", 42), "KPREG_SaveNumberW");
        Check(KPRegistry64.KPREG_SaveStringW(hkcu, key, "Text", "caf\u00e9 \u4e2d"), "KPREG_SaveStringW");
        Check(KPRegistry64.KPREG_SaveExpandedStringW(hkcu, key, "Path", "%TEMP%\\x"), "KPREG_SaveExpandedStringW");
        Check(KPRegistry64.KPREG_SaveMultiStringW(hkcu, key, "List", "one\0two\0"), "KPREG_SaveMultiStringW");
        Check(KPRegistry64.KPREG_SaveBinaryW(hkcu, key, "Bytes", new byte[] { 1, 2, 255 }, 3), "KPREG_SaveBinaryW");

        uint number;
        Check(KPRegistry64.KPREG_LoadNumberW(hkcu, key, "Count", out number) && number == 42, "KPREG_LoadNumberW: 42");
        var text = new StringBuilder(64);
        Check(KPRegistry64.KPREG_LoadStringW(hkcu, key, "Text", text, 64) && text.ToString() == "caf\u00e9 \u4e2d",
              "KPREG_LoadStringW: the text");
        IntPtr block;
        uint length;
        Check(KPRegistry64.KPREG_LoadNewStringW(hkcu, key, "List", out block, out length) &&
                  Marshal.PtrToStringUni(block, (int)length / 2) == "one\0two\0\0",
              "KPREG_LoadNewStringW: the whole list, in bytes");
        Heap.Free(block);
        var bytes = new byte[3];
        Check(KPRegistry64.KPREG_LoadBinaryW(hkcu, key, "Bytes", bytes, 3) && bytes[2] == 255, "KPREG_LoadBinaryW");
        Check(!KPRegistry64.KPREG_LoadBinaryW(hkcu, key, "Bytes", bytes, 2), "KPREG_LoadBinaryW: buffer too small");
        Check(!KPRegistry64.KPREG_LoadNumberW(hkcu, key, "Missing", out number), "KPREG_LoadNumberW: missing value");
        Check(!LoadNumberDefaultBool(hkcu, key, "Missing", out number), "the 4-byte default bool reads the failure too");
        Check(LoadNumberDefaultBool(hkcu, key, "Count", out number), "and the success");

        // 64-bit numbers, a value's type and size, and listing what a key holds.
        Check(KPRegistry64.KPREG_SaveQwordW(hkcu, key, "Installed", 1735084800UL), "KPREG_SaveQwordW");
        ulong installed;
        Check(KPRegistry64.KPREG_LoadQwordW(hkcu, key, "Installed", out installed) && installed == 1735084800UL,
              "KPREG_LoadQwordW");
        Check(!KPRegistry64.KPREG_LoadQwordW(hkcu, key, "Count", out installed) && LastError.Get() == 13,
              "KPREG_LoadQwordW refuses a REG_DWORD (13)");
        uint type, size;
        Check(KPRegistry64.KPREG_QueryValueW(hkcu, key, "Installed", out type, out size) && type == 11 && size == 8,
              "KPREG_QueryValueW: REG_QWORD, 8 bytes");
        IntPtr created = KPRegistry64.KPREG_CreateW(hkcu, key + @"\Components\Core", KPRegistry64.KEY_READ);
        Check(created != IntPtr.Zero, "KPREG_CreateW");
        KPRegistry64.KPREG_CloseW(created);
        var values = ListNames((uint i, StringBuilder name, uint capacity, out uint needed) =>
            KPRegistry64.KPREG_EnumValueW(hkcu, key, i, name, capacity, out needed, out type));
        Check(values.Contains("Installed") && values.Contains("Count") && values.Count == 6,
              "KPREG_EnumValueW lists the 6 values: " + string.Join(", ", values));
        var subKeys = ListNames((uint i, StringBuilder name, uint capacity, out uint needed) =>
            KPRegistry64.KPREG_EnumSubKeyW(hkcu, key, i, name, capacity, out needed));
        Check(subKeys.Count == 1 && subKeys[0] == "Components", "KPREG_EnumSubKeyW lists Components");
        Check(!KPRegistry64.KPREG_DeleteKeyIfEmptyW(hkcu, key + @"\Components") &&
                  LastError.Get() == KPRegistry64.ERROR_KEY_HAS_CHILDREN,
              "KPREG_DeleteKeyIfEmptyW keeps a key that has a sub-key");
        Check(KPRegistry64.KPREG_DeletelKeyW(hkcu, key + @"\Components\Core", null) &&
                  KPRegistry64.KPREG_DeleteKeyIfEmptyW(hkcu, key + @"\Components"),
              "KPREG_DeleteKeyIfEmptyW deletes it once empty");

        // Key export.
        IntPtr handle = KPRegistry64.KPREG_OpenW(hkcu, key, KPRegistry64.KEY_READ);
        Check(handle != IntPtr.Zero, "KPREG_OpenW");
        Check(KPRegistry64.KPREG_ExportKeyW(handle, root + @"\export.hiv", IntPtr.Zero) == 0, "KPREG_ExportKeyW saves");
        Check(KPRegistry64.KPREG_ExportKeyW(handle, root + @"\export.hiv", IntPtr.Zero) == 183,
              "KPREG_ExportKeyW never replaces a file (183)");
        KPRegistry64.KPREG_CloseW(handle);

        // Clean up.
        Check(KPRegistry64.KPREG_DeletelKeyW(hkcu, key, null), "KPREG_DeletelKeyW deletes the key");
        Check(KPFileop64.KP_DeleteDirectoryW(root, 1, IntPtr.Zero, null) == 1, "KP_DeleteDirectoryW (forced)");
        Check(KPFileop64.KP_DirExistW(root) == 0, "the directory is gone");

        Console.WriteLine(failures == 0 ? "passed" : "FAILED");
        return failures == 0 ? 0 : 1;
    }
}
