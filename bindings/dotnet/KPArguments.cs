// The texts the .NET layer hands to the exports: whole, or refused. The marshaller ends a
// text at its first zero character, so "C:\dir\0x" would reach the library as C:\dir;
// and a null value name would turn a value deletion into the deletion of the key's tree.
using System;

namespace KPLibraries
{
    static class Arguments
    {
        // The text itself (null stays null); one holding a zero character is refused.
        internal static string Text(string text, string name)
        {
            if (text != null && text.IndexOf('\0') >= 0)
                throw new ArgumentException("a text with a zero character would be cut there", name);
            return text;
        }

        // A value name for an export: the unnamed value (null) goes as the empty name,
        // never as null.
        internal static string ValueName(string value)
        {
            return Text(value, "value") ?? "";
        }
    }
}
