// A registry key of KPRegistry64 as a SafeHandle: opening, creating, connecting, closing,
// deleting and exporting. Values are in KPRegistryKey.Values.cs, listings in
// KPRegistryKey.Lists.cs.
using System;
using System.Runtime.InteropServices;

namespace KPLibraries
{
    /// <summary>A key handle of KPRegistry64, closed with the library's close when disposed
    /// (use it in a <c>using</c> block) or when collected.</summary>
    /// <remarks>Each method calls the wide (W) export named in its summary on this key. Sub-key
    /// names are relative to it, and a null sub-key name is the key itself; a null value name
    /// is the unnamed value (the export gets the empty name), so no value call deletes a key.
    /// A name or text holding a zero character throws <see cref="ArgumentException"/> before
    /// any call, as the export would see it cut at the zero. A failure throws
    /// <see cref="System.ComponentModel.Win32Exception"/> whose
    /// <see cref="System.ComponentModel.Win32Exception.NativeErrorCode"/> is the thread's
    /// last error after the export and whose message names the export. The key stays open
    /// for a call even when another thread disposes it meanwhile.</remarks>
    public sealed partial class KPRegistryKey : SafeHandle
    {
        /// <summary>HKEY_CLASSES_ROOT. The predefined roots are never closed: disposing one
        /// does nothing.</summary>
        public static readonly KPRegistryKey ClassesRoot = Root(KPRegistry64.HKEY_CLASSES_ROOT);
        /// <summary>HKEY_CURRENT_USER.</summary>
        public static readonly KPRegistryKey CurrentUser = Root(KPRegistry64.HKEY_CURRENT_USER);
        /// <summary>HKEY_LOCAL_MACHINE.</summary>
        public static readonly KPRegistryKey LocalMachine = Root(KPRegistry64.HKEY_LOCAL_MACHINE);
        /// <summary>HKEY_USERS.</summary>
        public static readonly KPRegistryKey Users = Root(KPRegistry64.HKEY_USERS);
        /// <summary>HKEY_CURRENT_CONFIG.</summary>
        public static readonly KPRegistryKey CurrentConfig = Root(KPRegistry64.HKEY_CURRENT_CONFIG);

        readonly bool predefined;

        KPRegistryKey(IntPtr key, bool predefined) : base(IntPtr.Zero, !predefined)
        {
            this.predefined = predefined;
            SetHandle(key);
        }

        static KPRegistryKey Root(IntPtr key)
        {
            return new KPRegistryKey(key, true);
        }

        /// <summary>Takes over a handle that KPREG_OpenW, KPREG_CreateW or KPREG_ConnectW
        /// returned; the new key closes it.</summary>
        public static KPRegistryKey FromHandle(IntPtr key)
        {
            return new KPRegistryKey(key, false);
        }

        /// <summary>Whether this is one of the predefined roots.</summary>
        public bool IsPredefined
        {
            get { return predefined; }
        }

        /// <inheritdoc/>
        public override bool IsInvalid
        {
            get { return handle == IntPtr.Zero; }
        }

        /// <summary>Closes the handle with KPREG_CloseW.</summary>
        protected override bool ReleaseHandle()
        {
            KPRegistry64.KPREG_CloseW(handle);
            return true;
        }

        /// <summary>Closes an opened key; a predefined root stays usable.</summary>
        protected override void Dispose(bool disposing)
        {
            if (!predefined) base.Dispose(disposing);
        }

        /// <summary>Opens an existing sub-key (null: this key again) with the access asked
        /// for (KPREG_OpenW).</summary>
        public KPRegistryKey Open(string subkey, uint access = KPRegistry64.KEY_READ)
        {
            subkey = Arguments.Text(subkey, "subkey");
            return NewKey("KPREG_OpenW", key => KPRegistry64.KPREG_OpenW(key, subkey, access));
        }

        /// <summary>Opens the sub-key, creating it and its missing parents when needed
        /// (KPREG_CreateW).</summary>
        public KPRegistryKey Create(string subkey, uint access = KPRegistry64.KEY_ALL_ACCESS)
        {
            subkey = Arguments.Text(subkey, "subkey");
            return NewKey("KPREG_CreateW", key => KPRegistry64.KPREG_CreateW(key, subkey, access));
        }

        /// <summary>This predefined root of the computer <paramref name="machine"/> (null:
        /// this one), as a new key (KPREG_ConnectW).</summary>
        public KPRegistryKey Connect(string machine)
        {
            machine = Arguments.Text(machine, "machine");
            return NewKey("KPREG_ConnectW", key => KPRegistry64.KPREG_ConnectW(key, machine));
        }

        /// <summary>Deletes every sub-key of this key with everything below it; the key and
        /// its values stay (KPREG_DeleteSubKeysW).</summary>
        public void DeleteSubKeys()
        {
            Run("KPREG_DeleteSubKeysW", KPRegistry64.KPREG_DeleteSubKeysW);
        }

        /// <summary>Deletes the sub-key with its whole tree; a null sub-key deletes this key
        /// itself (KPREG_DeletelKeyW without a value name).</summary>
        public void DeleteKey(string subkey)
        {
            subkey = Arguments.Text(subkey, "subkey");
            // The one call that passes a null value name: the key's own deletion.
            Run("KPREG_DeletelKeyW", key => KPRegistry64.KPREG_DeletelKeyW(key, subkey, null));
        }

        /// <summary>Deletes one value of the sub-key; the sub-key stays. A null value name is
        /// the unnamed value (KPREG_DeletelKeyW with a value name).</summary>
        public void DeleteValue(string subkey, string value)
        {
            Names(ref subkey, ref value);
            Run("KPREG_DeletelKeyW", key => KPRegistry64.KPREG_DeletelKeyW(key, subkey, value));
        }

        /// <summary>Deletes the sub-key only when it has no sub-keys and no values
        /// (KPREG_DeleteKeyIfEmptyW).</summary>
        /// <returns>true when deleted, false when it is not empty and stays.</returns>
        public bool DeleteKeyIfEmpty(string subkey)
        {
            subkey = Arguments.Text(subkey, "subkey");
            int error;
            if (Try(key => KPRegistry64.KPREG_DeleteKeyIfEmptyW(key, subkey), out error)) return true;
            if (error == KPRegistry64.ERROR_KEY_HAS_CHILDREN) return false;
            throw Native.Failure("KPREG_DeleteKeyIfEmptyW", error);
        }

        /// <summary>Saves this key with its sub-tree to a new hive file, which must not exist
        /// (KPREG_ExportKeyW).</summary>
        /// <exception cref="System.ComponentModel.Win32Exception">The export's own error code: 183 when the file
        /// exists, 1300 without the backup privilege.</exception>
        public void Export(string file)
        {
            file = Arguments.Text(file, "file");
            int error = OnHandle(key => KPRegistry64.KPREG_ExportKeyW(key, file, IntPtr.Zero));
            if (error != 0) throw Native.Failure("KPREG_ExportKeyW", error);
        }

        // The sub-key and value names of a value call as the export takes them: the unnamed
        // value as "" (a null name makes KPREG_DeletelKeyW delete the key), neither cut.
        static void Names(ref string subkey, ref string value)
        {
            subkey = Arguments.Text(subkey, "subkey");
            value = Arguments.ValueName(value);
        }

        // Runs a call on the handle, held open for the call.
        T OnHandle<T>(Func<IntPtr, T> call)
        {
            bool added = false;
            try
            {
                DangerousAddRef(ref added);
                return call(handle);
            }
            finally
            {
                if (added) DangerousRelease();
            }
        }

        // Runs an export on the handle; false with its last error when it fails.
        bool Try(Func<IntPtr, bool> call, out int error)
        {
            int code = 0;
            bool succeeded = OnHandle(key => Native.Try(() => call(key), out code));
            error = code;
            return succeeded;
        }

        void Run(string function, Func<IntPtr, bool> call)
        {
            int error;
            if (!Try(call, out error)) throw Native.Failure(function, error);
        }

        KPRegistryKey NewKey(string function, Func<IntPtr, IntPtr> call)
        {
            IntPtr opened = IntPtr.Zero;
            Run(function, key => (opened = call(key)) != IntPtr.Zero);
            return FromHandle(opened);
        }
    }
}
