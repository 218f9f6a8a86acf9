// How the .NET layer calls an export: with the last error cleared before it and read right
// after it, and a failure turned into a Win32Exception that names the export.
using System;
using System.ComponentModel;

namespace KPLibraries
{
    static class Native
    {
        // Runs one export; false with its last error when it reports failure.
        internal static bool Try(Func<bool> call, out int error)
        {
            LastError.Clear();
            bool succeeded = call();
            error = succeeded ? 0 : (int)LastError.Get();
            return succeeded;
        }

        // Runs one export and throws when it reports failure.
        internal static void Check(string function, Func<bool> call)
        {
            int error;
            if (!Try(call, out error)) throw Failure(function, error);
        }

        // A failure reported with code 0 is still a failure: some exports say nothing of why.
        internal static Win32Exception Failure(string function, int error)
        {
            string why = error == 0 ? "no error code given" : new Win32Exception(error).Message + " (" + error + ")";
            return new Win32Exception(error, function + " failed: " + why);
        }
    }
}
