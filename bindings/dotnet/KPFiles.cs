// KPFileop64's files and directories as .NET calls: questions answer bool, actions throw
// when they fail. Path names are in KPFiles.PathNames.cs, known folders in KPKnownFolders.cs.
using System;

namespace KPLibraries
{
    /// <summary>The file library's wide (W) exports with .NET types.</summary>
    /// <remarks>Paths are absolute Windows paths with backslashes; one holding a zero
    /// character throws <see cref="ArgumentException"/> before any call, as the export would
    /// see it cut at the zero. A failed action throws
    /// <see cref="System.ComponentModel.Win32Exception"/> whose
    /// <see cref="System.ComponentModel.Win32Exception.NativeErrorCode"/> is the thread's
    /// last error after the export and whose message names the export.</remarks>
    public static partial class KPFiles
    {
        const int ERROR_ALREADY_EXISTS = 183;

        /// <summary>Copies a file (KP_CopyFileW). Onto an existing target the copy is all or
        /// nothing; with <paramref name="failIfExists"/> an existing target is refused (80).</summary>
        public static void CopyFile(string existing, string target, bool failIfExists = false)
        {
            existing = Arguments.Text(existing, "existing");
            target = Arguments.Text(target, "target");
            Native.Check("KP_CopyFileW", () => KPFileop64.KP_CopyFileW(existing, target, failIfExists ? 1 : 0) != 0);
        }

        /// <summary>Deletes one file; a link goes as the link (KP_DeleteFileW).</summary>
        public static void DeleteFile(string path)
        {
            path = Arguments.Text(path, "path");
            Native.Check("KP_DeleteFileW", () => KPFileop64.KP_DeleteFileW(path) != 0);
        }

        /// <summary>Whether a file or directory is there (KP_FileExistW): false only when the
        /// system reports it missing or calls the name invalid.</summary>
        public static bool FileExists(string path)
        {
            path = Arguments.Text(path, "path");
            return KPFileop64.KP_FileExistW(path) != 0;
        }

        /// <summary>Whether a directory is there (KP_DirExistW).</summary>
        public static bool DirectoryExists(string path)
        {
            path = Arguments.Text(path, "path");
            return KPFileop64.KP_DirExistW(path) != 0;
        }

        /// <summary>Whether no entry's name begins with anything but a full stop; also true
        /// for a path that cannot be listed (KP_IsDirEmptyW).</summary>
        public static bool IsDirectoryEmpty(string path)
        {
            path = Arguments.Text(path, "path");
            return KPFileop64.KP_IsDirEmptyW(path) != 0;
        }

        /// <summary>Creates the directory and every missing directory above it
        /// (KP_CreateDirectoryW).</summary>
        /// <returns>true when something was created, false when the whole path existed.</returns>
        public static bool CreateDirectory(string path)
        {
            path = Arguments.Text(path, "path");
            int error;
            if (Native.Try(() => KPFileop64.KP_CreateDirectoryW(path, IntPtr.Zero) != 0, out error)) return true;
            // The export answers 0 with 183 also when everything existed; a file in the way
            // gives 183 too.
            if (error == ERROR_ALREADY_EXISTS && DirectoryExists(path)) return false;
            throw Native.Failure("KP_CreateDirectoryW", error);
        }

        /// <summary>Deletes a directory with its contents, without dialogs
        /// (KP_DeleteDirectoryW). With <paramref name="force"/> false a directory that holds
        /// an entry whose name does not begin with a full stop is left in place.</summary>
        /// <returns>true when the directory is gone, false when it was left in place.</returns>
        public static bool DeleteDirectory(string path, bool force)
        {
            return DeleteDirectory(path, force, IntPtr.Zero, null);
        }

        /// <summary>As <see cref="DeleteDirectory(string, bool)"/>; with an owner window the
        /// shell deletes the tree with its dialogs and <paramref name="title"/> (null: none).</summary>
        public static bool DeleteDirectory(string path, bool force, IntPtr owner, string title)
        {
            path = Arguments.Text(path, "path");
            title = Arguments.Text(title, "title");
            Native.Check("KP_DeleteDirectoryW", () => KPFileop64.KP_DeleteDirectoryW(path, force ? 1 : 0, owner, title) != 0);
            return !DirectoryExists(path);
        }
    }
}
