"""The Python binding against the Linux build: python3 python_binding_test.py LIBDIR BINDINGDIR.

Drive C is a temporary directory of this test; the layer's registry is the process's own
and starts empty."""

import ctypes
import os
import sys
import tempfile
import unittest

LIBDIR, BINDINGDIR = sys.argv[1], sys.argv[2]
sys.path.insert(0, BINDINGDIR)
import kplibs  # noqa: E402

DRIVE = tempfile.mkdtemp(prefix="kp-python-")
os.environ["W32LAYER_DRIVE_C"] = DRIVE
LIBS = kplibs.load(LIBDIR)
KEY = r"Software\KPPythonTest"
HKCU = kplibs.HKEY_CURRENT_USER


def host(path):
    return os.path.join(DRIVE, *path.split("\\")[1:])


class Files(unittest.TestCase):
    def test_files_and_directories(self):
        f = LIBS.files
        self.assertTrue(f.create_directory(r"C:\py\a\b"))
        self.assertTrue(os.path.isdir(host(r"C:\py\a\b")))
        self.assertFalse(f.create_directory(r"C:\py\a\b"))  # there already: no error
        self.assertTrue(f.dir_exists(r"C:\py\a"))
        self.assertTrue(f.is_dir_empty(r"C:\py\a\b"))
        with open(host(r"C:\py\a\file.txt"), "w") as out:
            out.write("data")
        self.assertTrue(f.file_exists(r"C:\py\a\file.txt"))
        f.copy_file(r"C:\py\a\file.txt", r"C:\py\a\b\copy.txt")
        with self.assertRaises(kplibs.KPError):
            f.copy_file(r"C:\py\a\file.txt", r"C:\py\a\b\copy.txt", fail_if_exists=True)
        with open(host(r"C:\py\a\b\copy.txt")) as copied:
            self.assertEqual(copied.read(), "data")
        self.assertFalse(f.is_dir_empty(r"C:\py\a\b"))
        f.delete_file(r"C:\py\a\b\copy.txt")
        self.assertFalse(f.file_exists(r"C:\py\a\b\copy.txt"))
        with self.assertRaises(kplibs.KPError):
            f.delete_file(r"C:\py\a\b\copy.txt")
        # Unforced: not empty, so left in place, and still no error.
        f.delete_directory(r"C:\py", force=False)
        self.assertTrue(os.path.isdir(host(r"C:\py\a")))
        f.delete_directory(r"C:\py", force=True)
        self.assertFalse(os.path.exists(host(r"C:\py")))

    def test_path_names(self):
        f = LIBS.files
        for call, path, expected in [
            (f.get_file_ext, r"C:\dir\file.txt", "txt"),
            (f.get_file_name, r"C:\dir\file.txt", "file.txt"),
            (f.get_file_name, "C:\\dir\\\u00e9t\u00e9 \u4e2d.txt", "\u00e9t\u00e9 \u4e2d.txt"),
            (f.remove_ext, r"C:\dir\file.txt", r"C:\dir\file"),
            (f.remove_file_name, r"C:\dir\file.txt", r"C:\dir"),
        ]:
            with self.subTest(call=call.__name__, path=path):
                self.assertEqual(call(path), expected)

    def test_known_folders(self):
        folders = dict(LIBS.files.known_folders())
        self.assertIn("ProgramFiles", folders)
        self.assertTrue(folders["ProgramFiles"].startswith("C:\\"))


class Registry(unittest.TestCase):
    def tearDown(self):
        try:
            LIBS.registry.delete_key(HKCU, KEY)
        except kplibs.KPError:
            pass

    def test_each_value_kind(self):
        r = LIBS.registry
        r.save_number(HKCU, KEY, "number", 0x01020304)
        r.save_string(HKCU, KEY, "text", "caf\u00e9 \u4e2d")
        r.save_expanded_string(HKCU, KEY, "expand", "%TEMP%\\x")
        r.save_multi_string(HKCU, KEY, "list", ["a", "bc"])
        r.save_binary(HKCU, KEY, "bytes", b"\x00\x01\xff")
        self.assertEqual(r.load_number(HKCU, KEY, "number"), 0x01020304)
        self.assertEqual(r.load_string(HKCU, KEY, "text"), "caf\u00e9 \u4e2d")
        self.assertEqual(r.load_new_string(HKCU, KEY, "expand"), "%TEMP%\\x")  # not expanded
        self.assertEqual(r.load_multi_string(HKCU, KEY, "list"), ["a", "bc"])
        self.assertEqual(r.load_new_binary(HKCU, KEY, "bytes"), b"\x00\x01\xff")
        self.assertEqual(r.load_binary(HKCU, KEY, "bytes", 3), b"\x00\x01\xff")
        with self.assertRaises(kplibs.KPError):
            r.load_binary(HKCU, KEY, "bytes", 2)  # larger than the buffer
        with self.assertRaises(kplibs.KPError):
            r.load_number(HKCU, KEY, "text")
        r.delete_value(HKCU, KEY, "number")
        with self.assertRaises(kplibs.KPError):
            r.load_number(HKCU, KEY, "number")

    def test_keys_and_export(self):
        r = LIBS.registry
        key = r.create(HKCU, KEY + r"\sub\deeper")
        r.close(key)
        key = r.open(HKCU, KEY, kplibs.KEY_ALL_ACCESS)
        try:
            r.save_string(key, "sub", "name", "value")
            target = r"C:\export.hiv"
            r.export_key(key, target)
            with open(host(target), "rb") as hive:
                self.assertEqual(hive.read(4), b"regf")
            with self.assertRaises(kplibs.KPError) as refused:
                r.export_key(key, target)  # never replaces a file
            self.assertEqual(refused.exception.code, 183)
            r.delete_sub_keys(key)
            with self.assertRaises(kplibs.KPError):
                r.open(HKCU, KEY + r"\sub")
        finally:
            r.close(key)

    def test_listing_types_and_qwords(self):
        r = LIBS.registry
        long_name = "v" * 300  # longer than the first buffer the binding tries
        for sub in ("b", "a\u00e9", "c\u4e2d"):
            r.close(r.create(HKCU, KEY + "\\" + sub))
        r.save_string(HKCU, KEY, None, "default")
        r.save_number(HKCU, KEY, long_name, 1)
        r.save_qword(HKCU, KEY, "big", 0xFFFFFFFFFFFFFFFF)
        self.assertEqual(sorted(r.enum_sub_keys(HKCU, KEY)), sorted(["b", "a\u00e9", "c\u4e2d"]))
        self.assertEqual(sorted(r.enum_values(HKCU, KEY)), sorted([("", 1), (long_name, 4), ("big", 11)]))
        self.assertEqual(r.enum_sub_keys(HKCU, KEY + "\\b"), [])
        self.assertEqual(r.query_value(HKCU, KEY, "big"), (11, 8))
        self.assertIsNone(r.query_value(HKCU, KEY, "missing"))
        self.assertEqual(r.load_qword(HKCU, KEY, "big"), 0xFFFFFFFFFFFFFFFF)
        with self.assertRaises(kplibs.KPError) as wrong_type:
            r.load_qword(HKCU, KEY, long_name)
        self.assertEqual(wrong_type.exception.code, 13)  # ERROR_INVALID_DATA
        with self.assertRaises(kplibs.KPError) as missing:
            r.enum_sub_keys(HKCU, KEY + "\\missing")
        self.assertEqual(missing.exception.code, 2)
        self.assertFalse(r.delete_key_if_empty(HKCU, KEY))  # it has sub-keys and values
        self.assertTrue(r.delete_key_if_empty(HKCU, KEY + "\\b"))
        self.assertEqual(sorted(r.enum_sub_keys(HKCU, KEY)), sorted(["a\u00e9", "c\u4e2d"]))

    def test_a_host_reading_the_whole_register_sees_the_failure(self):
        # ctypes' default result type is a C int: the whole low half of the register.
        raw = ctypes.CDLL(os.path.join(LIBDIR, "libKPRegistry64.so"))
        load_number = raw.KPREG_LoadNumberW
        load_number.argtypes = [ctypes.c_void_p] * 4
        number = ctypes.c_uint32(0)
        missing = kplibs.wide("missing")
        self.assertEqual(load_number(HKCU, kplibs.wide(KEY), missing, ctypes.byref(number)), 0)
        LIBS.registry.save_number(HKCU, KEY, "missing", 5)
        self.assertEqual(load_number(HKCU, kplibs.wide(KEY), missing, ctypes.byref(number)), 1)


if __name__ == "__main__":
    try:
        unittest.main(argv=[sys.argv[0]], verbosity=2)
    finally:
        import shutil
        shutil.rmtree(DRIVE, ignore_errors=True)
