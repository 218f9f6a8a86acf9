// The names of a key's sub-keys and values as string[], of any length.
using System;
using System.Collections.Generic;
using System.Text;

namespace KPLibraries
{
    public sealed partial class KPRegistryKey
    {
        /// <summary>The names of the sub-keys of the sub-key (null: this key), in the
        /// system's order (KPREG_EnumSubKeyW).</summary>
        public string[] GetSubKeyNames(string subkey = null)
        {
            subkey = Arguments.Text(subkey, "subkey");
            return Names("KPREG_EnumSubKeyW",
                         (IntPtr key, uint index, StringBuilder name, uint capacity, out uint length) =>
                             KPRegistry64.KPREG_EnumSubKeyW(key, subkey, index, name, capacity, out length));
        }

        /// <summary>The names of the values of the sub-key (null: this key); the unnamed
        /// value is "" (KPREG_EnumValueW).</summary>
        public string[] GetValueNames(string subkey = null)
        {
            subkey = Arguments.Text(subkey, "subkey");
            uint type;
            return Names("KPREG_EnumValueW",
                         (IntPtr key, uint index, StringBuilder name, uint capacity, out uint length) =>
                             KPRegistry64.KPREG_EnumValueW(key, subkey, index, name, capacity, out length, out type));
        }

        delegate bool NameCall(IntPtr key, uint index, StringBuilder name, uint capacity, out uint length);

        // Every name from index 0 until ERROR_NO_MORE_ITEMS; a name too long for the buffer
        // is asked for again with the length the refusal gave.
        string[] Names(string function, NameCall call)
        {
            var names = new List<string>();
            for (uint index = 0;; ++index)
            {
                uint capacity = 256;
                for (;;)
                {
                    var name = new StringBuilder((int)capacity);
                    uint length = 0;
                    int error;
                    if (Try(key => call(key, index, name, capacity, out length), out error))
                    {
                        names.Add(name.ToString());
                        break;
                    }
                    if (error == KPRegistry64.ERROR_NO_MORE_ITEMS) return names.ToArray();
                    // A refusal must ask for more room, else asking again would never end.
                    if (error != KPRegistry64.ERROR_MORE_DATA || length + 1 <= capacity) throw Native.Failure(function, error);
                    capacity = length + 1;
                }
            }
        }
    }
}
