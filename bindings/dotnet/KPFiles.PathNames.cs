// KPFileop64's path names as strings of any length: the parts are asked for their size
// first, the cuts work on a copy of the path.
using System;
using System.Text;

namespace KPLibraries
{
    public static partial class KPFiles
    {
        /// <summary>What follows the last full stop; the whole path when there is none or it
        /// is the first character (KP_GetFileExtW).</summary>
        public static string GetFileExtension(string path)
        {
            return Part("KP_GetFileExtW", KPFileop64.KP_GetFileExtW, path);
        }

        /// <summary>What follows the last backslash (KP_GetFileNameW).</summary>
        public static string GetFileName(string path)
        {
            return Part("KP_GetFileNameW", KPFileop64.KP_GetFileNameW, path);
        }

        /// <summary>The path cut before its last full stop; unchanged when there is none
        /// or only one at the first character (KP_RemoveExtW).</summary>
        public static string RemoveExtension(string path)
        {
            return Cut("KP_RemoveExtW", KPFileop64.KP_RemoveExtW, path);
        }

        /// <summary>The path cut before its last backslash: C:\dir\file.txt gives C:\dir
        /// (KP_RemoveFileNameW).</summary>
        public static string RemoveFileName(string path)
        {
            return Cut("KP_RemoveFileNameW", KPFileop64.KP_RemoveFileNameW, path);
        }

        delegate int PartCall(string path, StringBuilder result, ref ulong size);

        static string Part(string function, PartCall call, string path)
        {
            path = Arguments.Text(path, "path");
            ulong length = 0;
            Native.Check(function, () => call(path, null, ref length) != 0);
            ulong capacity = length + 1;
            var result = new StringBuilder(checked((int)capacity));
            Native.Check(function, () => call(path, result, ref capacity) != 0);
            return result.ToString();
        }

        static string Cut(string function, Func<char[], ulong, int> call, string path)
        {
            if (path == null) throw new ArgumentNullException("path");
            path = Arguments.Text(path, "path");
            char[] buffer = (path + "\0").ToCharArray();
            Native.Check(function, () => call(buffer, (ulong)buffer.Length) != 0);
            return new string(buffer, 0, Array.IndexOf(buffer, '\0'));
        }
    }
}
