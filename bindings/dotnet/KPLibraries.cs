// KPFileop64 and KPRegistry64 for .NET and Mono: P/Invoke declarations of all 69 exports.
//
// The DLL names are given without extension: Windows loads KPFileop64.dll and
// KPRegistry64.dll, Mono on Linux libKPFileop64.so and libKPRegistry64.so (beside the
// program or on LD_LIBRARY_PATH, with libw32layer.so, on which they depend).
//
// Texts: the W forms take UTF-16 (LPWStr) on both systems. The A forms take 8-bit texts;
// the marshaller writes them in the ANSI code page on Windows and as UTF-8 on Mono, while
// the libraries read each byte as the character of its value, so pass only ASCII there.
// Results: the file library's are 32-bit integers (nonzero: success or yes; note that
// KP_EnumerateKnownFoldersW returns 0 after its walk). The registry's flags are one byte,
// declared here as bool with MarshalAs(U1); the libraries keep the whole return register
// at 1 or 0, so a declaration left at the 4-byte default reads them right as well.
// Blocks of the LoadNew calls are the caller's: free them with Heap.Free.
// Every declaration has SetLastError = true: read LastError.Get() right after a failure.
// KPRegistryKey and KPFiles wrap these calls: handles, texts, lists and blocks as .NET
// types, and failures as Win32Exception.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace KPLibraries
{
    [StructLayout(LayoutKind.Sequential)]
    public struct KnownFolder
    {
        public IntPtr Name; // UTF-16, lives only during the callback
        public IntPtr Path;
    }

    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void KnownFolderCallback(IntPtr user, ref KnownFolder folder);

    /// <summary>The exports of KPFileop64 as declared in C (see docs/api.md).</summary>
    public static class KPFileop64
    {
        const string Dll = "KPFileop64";
        const CallingConvention Cc = CallingConvention.Cdecl;

        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_CopyFileA([MarshalAs(UnmanagedType.LPStr)] string existingFile,
                                              [MarshalAs(UnmanagedType.LPStr)] string newFile, int failIfExists);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_CopyFileW([MarshalAs(UnmanagedType.LPWStr)] string existingFile,
                                              [MarshalAs(UnmanagedType.LPWStr)] string newFile, int failIfExists);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_CreateDirectoryA([MarshalAs(UnmanagedType.LPStr)] string path, IntPtr security);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_CreateDirectoryW([MarshalAs(UnmanagedType.LPWStr)] string path, IntPtr security);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_DeleteDirectoryA([MarshalAs(UnmanagedType.LPStr)] string path, int force,
                                                     IntPtr owner, [MarshalAs(UnmanagedType.LPStr)] string title);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_DeleteDirectoryW([MarshalAs(UnmanagedType.LPWStr)] string path, int force,
                                                     IntPtr owner, [MarshalAs(UnmanagedType.LPWStr)] string title);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_DeleteFileA([MarshalAs(UnmanagedType.LPStr)] string path);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_DeleteFileW([MarshalAs(UnmanagedType.LPWStr)] string path);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_DirExistA([MarshalAs(UnmanagedType.LPStr)] string path);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_DirExistW([MarshalAs(UnmanagedType.LPWStr)] string path);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_EnumerateKnownFoldersW(KnownFolderCallback callback, IntPtr user);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_FileExistA([MarshalAs(UnmanagedType.LPStr)] string path);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_FileExistW([MarshalAs(UnmanagedType.LPWStr)] string path);
        // Size query: result null, size receives the length in characters (no terminator).
        // Delivery: size is the capacity of result in characters, terminator included.
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_GetFileExtA([MarshalAs(UnmanagedType.LPStr)] string path,
                                                [MarshalAs(UnmanagedType.LPStr)] StringBuilder result, ref ulong size);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_GetFileExtW([MarshalAs(UnmanagedType.LPWStr)] string path,
                                                [MarshalAs(UnmanagedType.LPWStr)] StringBuilder result, ref ulong size);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_GetFileNameA([MarshalAs(UnmanagedType.LPStr)] string path,
                                                 [MarshalAs(UnmanagedType.LPStr)] StringBuilder result, ref ulong size);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_GetFileNameW([MarshalAs(UnmanagedType.LPWStr)] string path,
                                                 [MarshalAs(UnmanagedType.LPWStr)] StringBuilder result, ref ulong size);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_IsDirEmptyA([MarshalAs(UnmanagedType.LPStr)] string path);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_IsDirEmptyW([MarshalAs(UnmanagedType.LPWStr)] string path);
        // In place: path is a zero-terminated text in a buffer of size units.
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_RemoveExtA([In, Out] byte[] path, ulong size);
        [DllImport(Dll, CallingConvention = Cc, CharSet = CharSet.Unicode, SetLastError = true)]
        public static extern int KP_RemoveExtW([In, Out] char[] path, ulong size);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KP_RemoveFileNameA([In, Out] byte[] path, ulong size);
        [DllImport(Dll, CallingConvention = Cc, CharSet = CharSet.Unicode, SetLastError = true)]
        public static extern int KP_RemoveFileNameW([In, Out] char[] path, ulong size);
    }

    /// <summary>The exports of KPRegistry64 as declared in C (see docs/api.md).</summary>
    public static class KPRegistry64
    {
        const string Dll = "KPRegistry64";
        const CallingConvention Cc = CallingConvention.Cdecl;

        // Predefined roots, sign-extended as on 64-bit Windows (new IntPtr(int) extends the sign).
        public static readonly IntPtr HKEY_CLASSES_ROOT = new IntPtr(unchecked((int)0x80000000));
        public static readonly IntPtr HKEY_CURRENT_USER = new IntPtr(unchecked((int)0x80000001));
        public static readonly IntPtr HKEY_LOCAL_MACHINE = new IntPtr(unchecked((int)0x80000002));
        public static readonly IntPtr HKEY_USERS = new IntPtr(unchecked((int)0x80000003));
        public static readonly IntPtr HKEY_CURRENT_CONFIG = new IntPtr(unchecked((int)0x80000005));
        public const uint DELETE = 0x00010000, KEY_READ = 0x20019, KEY_WRITE = 0x20006, KEY_ALL_ACCESS = 0xF003F;

        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern void KPREG_CloseA(IntPtr key);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern void KPREG_CloseW(IntPtr key);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern IntPtr KPREG_ConnectA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string machine);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern IntPtr KPREG_ConnectW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string machine);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern IntPtr KPREG_CreateA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey, uint access);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern IntPtr KPREG_CreateW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey, uint access);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_DeleteSubKeysA(IntPtr key);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_DeleteSubKeysW(IntPtr key);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_DeletelKeyA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPStr)] string value);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_DeletelKeyW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPWStr)] string value);
        // A system error code: 0 saved, 183 the file exists, 1300 no backup privilege.
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KPREG_ExportKeyA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string file, IntPtr security);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern int KPREG_ExportKeyW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string file, IntPtr security);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_LoadBinaryA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPStr)] string value,
                                                    [Out] byte[] buffer, uint capacity);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_LoadBinaryW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPWStr)] string value,
                                                    [Out] byte[] buffer, uint capacity);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_LoadNewBinaryA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                       [MarshalAs(UnmanagedType.LPStr)] string value,
                                                       out IntPtr data, out uint size);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_LoadNewBinaryW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                       [MarshalAs(UnmanagedType.LPWStr)] string value,
                                                       out IntPtr data, out uint size);
        // length: W in bytes, zeros included; A in stored characters. (C allows a null
        // length pointer; declare an overload with IntPtr to pass IntPtr.Zero.)
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_LoadNewStringA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                       [MarshalAs(UnmanagedType.LPStr)] string value,
                                                       out IntPtr text, out uint length);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_LoadNewStringW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                       [MarshalAs(UnmanagedType.LPWStr)] string value,
                                                       out IntPtr text, out uint length);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_LoadNumberA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPStr)] string value, out uint number);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_LoadNumberW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPWStr)] string value, out uint number);
        // capacity: A in bytes, W in characters.
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_LoadStringA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPStr)] string value,
                                                    [MarshalAs(UnmanagedType.LPStr)] StringBuilder buffer, uint capacity);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_LoadStringW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPWStr)] string value,
                                                    [MarshalAs(UnmanagedType.LPWStr)] StringBuilder buffer, uint capacity);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern IntPtr KPREG_OpenA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey, uint access);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        public static extern IntPtr KPREG_OpenW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey, uint access);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_SaveBinaryA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPStr)] string value, byte[] data, uint size);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_SaveBinaryW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPWStr)] string value, byte[] data, uint size);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_SaveExpandedStringA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                            [MarshalAs(UnmanagedType.LPStr)] string value,
                                                            [MarshalAs(UnmanagedType.LPStr)] string text);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_SaveExpandedStringW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                            [MarshalAs(UnmanagedType.LPWStr)] string value,
                                                            [MarshalAs(UnmanagedType.LPWStr)] string text);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_SaveMultiStringA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                         [MarshalAs(UnmanagedType.LPStr)] string value,
                                                         [MarshalAs(UnmanagedType.LPStr)] string text);
        // list: each text followed by '\0', closed by one more '\0' ("a\0b\0\0"; the
        // marshaller adds the final zero, so pass "a\0b\0").
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_SaveMultiStringW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                         [MarshalAs(UnmanagedType.LPWStr)] string value,
                                                         [MarshalAs(UnmanagedType.LPWStr)] string list);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_SaveNumberA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPStr)] string value, uint number);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_SaveNumberW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPWStr)] string value, uint number);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_SaveStringA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPStr)] string value,
                                                    [MarshalAs(UnmanagedType.LPStr)] string text);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_SaveStringW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPWStr)] string value,
                                                    [MarshalAs(UnmanagedType.LPWStr)] string text);

        // From ordinal 35 on. Last errors of note after a false result: ERROR_NO_MORE_ITEMS
        // 259 after the last name, ERROR_MORE_DATA 234 with the length given when the buffer
        // is too small, ERROR_KEY_HAS_CHILDREN 1020 for a key that is not empty. A null
        // StringBuilder asks for the length only.
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_DeleteKeyIfEmptyA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_DeleteKeyIfEmptyW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_EnumSubKeyA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey, uint index,
                                                    [MarshalAs(UnmanagedType.LPStr)] StringBuilder name, uint capacity, out uint length);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_EnumSubKeyW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey, uint index,
                                                    [MarshalAs(UnmanagedType.LPWStr)] StringBuilder name, uint capacity, out uint length);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_EnumValueA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey, uint index,
                                                   [MarshalAs(UnmanagedType.LPStr)] StringBuilder name, uint capacity, out uint length,
                                                   out uint type);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_EnumValueW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey, uint index,
                                                   [MarshalAs(UnmanagedType.LPWStr)] StringBuilder name, uint capacity, out uint length,
                                                   out uint type);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_LoadQwordA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                   [MarshalAs(UnmanagedType.LPStr)] string value, out ulong number);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_LoadQwordW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                   [MarshalAs(UnmanagedType.LPWStr)] string value, out ulong number);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_QueryValueA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPStr)] string value, out uint type, out uint size);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_QueryValueW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                    [MarshalAs(UnmanagedType.LPWStr)] string value, out uint type, out uint size);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_SaveQwordA(IntPtr key, [MarshalAs(UnmanagedType.LPStr)] string subkey,
                                                   [MarshalAs(UnmanagedType.LPStr)] string value, ulong number);
        [DllImport(Dll, CallingConvention = Cc, SetLastError = true)]
        [return: MarshalAs(UnmanagedType.U1)]
        public static extern bool KPREG_SaveQwordW(IntPtr key, [MarshalAs(UnmanagedType.LPWStr)] string subkey,
                                                   [MarshalAs(UnmanagedType.LPWStr)] string value, ulong number);
        public const uint ERROR_FILE_NOT_FOUND = 2, ERROR_MORE_DATA = 234, ERROR_NO_MORE_ITEMS = 259,
                          ERROR_KEY_HAS_CHILDREN = 1020;
    }

    // Windows itself, or the Linux build on the layer.
    static class Platform
    {
        internal static bool OnWindows
        {
            get { return Environment.OSVersion.Platform == PlatformID.Win32NT; }
        }
    }

    /// <summary>The thread's last error after a call of these libraries.</summary>
    /// <remarks>The runtime keeps it on Windows (every declaration has SetLastError); on the
    /// Linux build it is the layer's own, per thread, which nothing between the call and this
    /// one changes (Mono keeps errno there instead).</remarks>
    public static class LastError
    {
        [DllImport("w32layer", EntryPoint = "GetLastError")]
        static extern uint LayerGetLastError();
        [DllImport("kernel32", EntryPoint = "SetLastError")]
        static extern void WindowsSetLastError(uint code);
        [DllImport("w32layer", EntryPoint = "SetLastError")]
        static extern void LayerSetLastError(uint code);

        /// <summary>The last error of the latest call, read right after it.</summary>
        public static uint Get()
        {
            return Platform.OnWindows ? (uint)Marshal.GetLastWin32Error() : LayerGetLastError();
        }

        /// <summary>Sets the thread's last error to 0, so that a call which fails without
        /// setting it reads as 0 and not as what an earlier call left.</summary>
        public static void Clear()
        {
            if (Platform.OnWindows)
                WindowsSetLastError(0);
            else
                LayerSetLastError(0);
        }
    }

    /// <summary>The process heap, which holds the blocks of the LoadNew calls: kernel32's on
    /// Windows, the layer's (libw32layer.so) on the Linux build.</summary>
    public static class Heap
    {
        [DllImport("kernel32", EntryPoint = "GetProcessHeap")]
        static extern IntPtr WindowsProcessHeap();
        [DllImport("kernel32", EntryPoint = "HeapFree")]
        static extern int WindowsHeapFree(IntPtr heap, uint flags, IntPtr block);
        [DllImport("w32layer", EntryPoint = "GetProcessHeap")]
        static extern IntPtr LayerProcessHeap();
        [DllImport("w32layer", EntryPoint = "HeapFree")]
        static extern int LayerHeapFree(IntPtr heap, uint flags, IntPtr block);

        /// <summary>Frees a block a LoadNew call gave; a null block does nothing.</summary>
        public static void Free(IntPtr block)
        {
            if (block == IntPtr.Zero) return;
            if (Platform.OnWindows)
                WindowsHeapFree(WindowsProcessHeap(), 0, block);
            else
                LayerHeapFree(LayerProcessHeap(), 0, block);
        }
    }
}
