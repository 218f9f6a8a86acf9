// The known folders as an array, copied out of the library's callback.
using System;
using System.Collections.Generic;
using System.Runtime.ExceptionServices;
using System.Runtime.InteropServices;

namespace KPLibraries
{
    /// <summary>A known folder: its canonical name (empty when it has none) and its path.</summary>
    public sealed class KPKnownFolder
    {
        /// <summary>Makes a record of a folder.</summary>
        public KPKnownFolder(string name, string path)
        {
            Name = name;
            Path = path;
        }

        /// <summary>The canonical name, such as "Desktop"; names with X86 are the 32-bit
        /// program and system directories.</summary>
        public string Name { get; private set; }

        /// <summary>The folder's path.</summary>
        public string Path { get; private set; }

        /// <summary>NAME=PATH.</summary>
        public override string ToString()
        {
            return Name + "=" + Path;
        }
    }

    public static partial class KPFiles
    {
        /// <summary>Every known folder that has a path, in the library's order; a name may
        /// come more than once (KP_EnumerateKnownFoldersW).</summary>
        public static KPKnownFolder[] GetKnownFolders()
        {
            var folders = new List<KPKnownFolder>();
            Exception failed = null;
            // Nothing may be thrown through the library's frames: a failure is kept for later.
            KnownFolderCallback collect = (IntPtr user, ref KnownFolder folder) =>
            {
                try
                {
                    if (failed == null)
                        folders.Add(new KPKnownFolder(Marshal.PtrToStringUni(folder.Name), Marshal.PtrToStringUni(folder.Path)));
                }
                catch (Exception e)
                {
                    failed = e;
                }
            };
            // 0 is this export's success.
            Native.Check("KP_EnumerateKnownFoldersW", () => KPFileop64.KP_EnumerateKnownFoldersW(collect, IntPtr.Zero) == 0);
            GC.KeepAlive(collect);
            if (failed != null) ExceptionDispatchInfo.Capture(failed).Throw();
            return folders.ToArray();
        }
    }
}
