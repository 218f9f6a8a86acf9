// Registry values as .NET types: each load returns the value or throws, each save throws
// when it fails. Texts and binary data of any size come through the LoadNew exports, whose
// blocks are freed here.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace KPLibraries
{
    public sealed partial class KPRegistryKey
    {
        /// <summary>A REG_DWORD value (KPREG_LoadNumberW).</summary>
        public uint LoadNumber(string subkey, string value)
        {
            Names(ref subkey, ref value);
            uint number = 0;
            Run("KPREG_LoadNumberW", key => KPRegistry64.KPREG_LoadNumberW(key, subkey, value, out number));
            return number;
        }

        /// <summary>A REG_QWORD value (KPREG_LoadQwordW).</summary>
        public ulong LoadQword(string subkey, string value)
        {
            Names(ref subkey, ref value);
            ulong number = 0;
            Run("KPREG_LoadQwordW", key => KPRegistry64.KPREG_LoadQwordW(key, subkey, value, out number));
            return number;
        }

        /// <summary>A string value of any length, up to its first zero: REG_SZ, REG_EXPAND_SZ
        /// unexpanded, REG_LINK, or the first text of a REG_MULTI_SZ (KPREG_LoadNewStringW).</summary>
        public string LoadString(string subkey, string value)
        {
            Names(ref subkey, ref value);
            string units = LoadUnits(subkey, value);
            int end = units.IndexOf('\0');
            return end < 0 ? units : units.Substring(0, end);
        }

        /// <summary>The texts of a REG_MULTI_SZ value, up to the empty text that ends the list
        /// (KPREG_LoadNewStringW).</summary>
        public string[] LoadMultiString(string subkey, string value)
        {
            Names(ref subkey, ref value);
            var texts = new List<string>();
            foreach (string text in LoadUnits(subkey, value).Split('\0'))
            {
                if (text.Length == 0) break;
                texts.Add(text);
            }
            return texts.ToArray();
        }

        /// <summary>A REG_BINARY value of any size (KPREG_LoadNewBinaryW).</summary>
        public byte[] LoadBinary(string subkey, string value)
        {
            Names(ref subkey, ref value);
            return LoadBlock("KPREG_LoadNewBinaryW",
                             (IntPtr key, out IntPtr block, out uint size) =>
                                 KPRegistry64.KPREG_LoadNewBinaryW(key, subkey, value, out block, out size),
                             (block, size) =>
                             {
                                 var data = new byte[size];
                                 if (size > 0) Marshal.Copy(block, data, 0, data.Length);
                                 return data;
                             });
        }

        /// <summary>Whether the value exists, with its type (REG_*) and stored size in bytes,
        /// without reading its data (KPREG_QueryValueW).</summary>
        /// <returns>false when the value or the sub-key is missing; other failures throw.</returns>
        public bool TryQueryValue(string subkey, string value, out uint type, out uint size)
        {
            Names(ref subkey, ref value);
            uint kind = 0, bytes = 0;
            int error;
            bool found = Try(key => KPRegistry64.KPREG_QueryValueW(key, subkey, value, out kind, out bytes), out error);
            if (!found && error != KPRegistry64.ERROR_FILE_NOT_FOUND) throw Native.Failure("KPREG_QueryValueW", error);
            type = kind;
            size = bytes;
            return found;
        }

        /// <summary>Stores a REG_DWORD value (KPREG_SaveNumberW).</summary>
        public void SaveNumber(string subkey, string value, uint number)
        {
            Names(ref subkey, ref value);
            Run("KPREG_SaveNumberW", key => KPRegistry64.KPREG_SaveNumberW(key, subkey, value, number));
        }

        /// <summary>Stores a REG_QWORD value (KPREG_SaveQwordW).</summary>
        public void SaveQword(string subkey, string value, ulong number)
        {
            Names(ref subkey, ref value);
            Run("KPREG_SaveQwordW", key => KPRegistry64.KPREG_SaveQwordW(key, subkey, value, number));
        }

        /// <summary>Stores a REG_SZ value (KPREG_SaveStringW).</summary>
        public void SaveString(string subkey, string value, string text)
        {
            Names(ref subkey, ref value);
            text = Arguments.Text(text, "text");
            Run("KPREG_SaveStringW", key => KPRegistry64.KPREG_SaveStringW(key, subkey, value, text));
        }

        /// <summary>Stores a REG_EXPAND_SZ value as written, nothing expanded
        /// (KPREG_SaveExpandedStringW).</summary>
        public void SaveExpandedString(string subkey, string value, string text)
        {
            Names(ref subkey, ref value);
            text = Arguments.Text(text, "text");
            Run("KPREG_SaveExpandedStringW", key => KPRegistry64.KPREG_SaveExpandedStringW(key, subkey, value, text));
        }

        /// <summary>Stores the texts as a REG_MULTI_SZ value (KPREG_SaveMultiStringW).</summary>
        /// <exception cref="ArgumentException">A text is empty or holds a zero: it would end
        /// the list early, and the texts after it would be lost.</exception>
        public void SaveMultiString(string subkey, string value, string[] texts)
        {
            Names(ref subkey, ref value);
            if (texts == null) throw new ArgumentNullException("texts");
            foreach (string text in texts)
                if (string.IsNullOrEmpty(text) || text.IndexOf('\0') >= 0)
                    throw new ArgumentException("the texts of a multi-string are not empty and hold no zero", "texts");
            // Each text with its zero; the marshaller adds the zero that closes the list.
            string list = string.Concat(Array.ConvertAll(texts, text => text + "\0"));
            Run("KPREG_SaveMultiStringW", key => KPRegistry64.KPREG_SaveMultiStringW(key, subkey, value, list));
        }

        /// <summary>Stores the bytes as a REG_BINARY value (KPREG_SaveBinaryW).</summary>
        public void SaveBinary(string subkey, string value, byte[] data)
        {
            Names(ref subkey, ref value);
            if (data == null) throw new ArgumentNullException("data");
            Run("KPREG_SaveBinaryW", key => KPRegistry64.KPREG_SaveBinaryW(key, subkey, value, data, (uint)data.Length));
        }

        // The whole stored string data, zeros included.
        string LoadUnits(string subkey, string value)
        {
            return LoadBlock("KPREG_LoadNewStringW",
                             (IntPtr key, out IntPtr block, out uint bytes) =>
                                 KPRegistry64.KPREG_LoadNewStringW(key, subkey, value, out block, out bytes),
                             (block, bytes) => Marshal.PtrToStringUni(block, (int)(bytes / 2)));
        }

        delegate bool BlockCall(IntPtr key, out IntPtr block, out uint size);

        // Runs a LoadNew export and reads its block, which is freed before returning.
        T LoadBlock<T>(string function, BlockCall call, Func<IntPtr, uint, T> read)
        {
            IntPtr block = IntPtr.Zero;
            try
            {
                uint size = 0;
                Run(function, key => call(key, out block, out size));
                return read(block, size);
            }
            finally
            {
                Heap.Free(block);
            }
        }
    }
}
