"""The Python binding against the Linux build: python3 python_binding_test.py LIBDIR BINDINGDIR.

Drive C is a temporary directory of this test; the layer's registry is the process's own
and starts empty."""

import ctypes
import errno
import gc
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import textwrap
import threading
import unittest

LIBDIR, BINDINGDIR = map(os.path.abspath, sys.argv[1:3])
sys.path.insert(0, BINDINGDIR)
import kplibs  # noqa: E402

DRIVE = tempfile.mkdtemp(prefix="kp-python-")
os.environ["W32LAYER_DRIVE_C"] = DRIVE
LIBS = kplibs.load(LIBDIR)
KEY = r"Software\KPPythonTest"
HKCU = kplibs.HKEY_CURRENT_USER


def host(path):
    return os.path.join(DRIVE, *path.split("\\")[1:])


class RegistryCase(unittest.TestCase):
    """Each test leaves the registry as it found it: without the test key."""

    def tearDown(self):
        try:
            LIBS.registry.delete_key(HKCU, KEY)
        except kplibs.KPError:
            pass  # the test made none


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
        f.copy_file(pathlib.PureWindowsPath(r"C:\py\a\file.txt"), r"C:\py\a\b\copy.txt")  # os.PathLike
        with open(host(r"C:\py\a\b\copy.txt")) as copied:
            self.assertEqual(copied.read(), "data")
        self.assertFalse(f.is_dir_empty(r"C:\py\a\b"))
        f.delete_file(r"C:\py\a\b\copy.txt")
        self.assertFalse(f.file_exists(r"C:\py\a\b\copy.txt"))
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


class Errors(RegistryCase):
    """A failure raises KPError, an OSError with the thread's last error of the call."""

    def setUp(self):
        LIBS.files.create_directory(r"C:\err")
        with open(host(r"C:\err\file.txt"), "w"):
            pass

    def tearDown(self):
        shutil.rmtree(host(r"C:\err"), ignore_errors=True)
        super().tearDown()

    def test_codes_errno_and_function(self):
        f, r = LIBS.files, LIBS.registry
        r.save_string(HKCU, KEY, "text", "x")
        f.copy_file(r"C:\err\file.txt", r"C:\err\copy.txt")
        r.export_key(HKCU, r"C:\err\hive")
        for call, winerror, error_number, function in [
            (lambda: f.delete_file(r"C:\err\missing.txt"), 2, errno.ENOENT, "KP_DeleteFileW"),
            (lambda: f.copy_file(r"C:\err\file.txt", r"C:\err\copy.txt", True), 80, errno.EEXIST, "KP_CopyFileW"),
            (lambda: r.export_key(HKCU, r"C:\err\hive"), 183, errno.EEXIST, "KPREG_ExportKeyW"),
            (lambda: r.load_qword(HKCU, KEY, "text"), 13, errno.EINVAL, "KPREG_LoadQwordW"),
            (lambda: r.enum_values(HKCU, KEY + r"\missing"), 2, errno.ENOENT, "KPREG_EnumValueW"),
            (lambda: r.load_string(HKCU, KEY, "missing"), 2, errno.ENOENT, "KPREG_QueryValueW"),
            (lambda: r.open_key(HKCU, KEY + r"\missing"), 2, errno.ENOENT, "KPREG_OpenW"),
            (lambda: r.load_number(HKCU, KEY, "missing"), 2, errno.ENOENT, "KPREG_LoadNumberW"),
            (lambda: r.connect(HKCU, "elsewhere"), 53, errno.ENOENT, "KPREG_ConnectW"),
            (lambda: r.delete_key(HKCU, "Software"), 5, errno.EACCES, "KPREG_DeletelKeyW"),
            (lambda: f.delete_directory("C:\\", True), 5, errno.EACCES, "KP_DeleteDirectoryW"),
            (lambda: f.create_directory(r"C:\err\.\sub"), 123, errno.EINVAL, "KP_CreateDirectoryW"),
        ]:
            with self.subTest(function=function, winerror=winerror):
                with self.assertRaises(OSError) as raised:
                    call()
                error = raised.exception
                self.assertIsInstance(error, kplibs.KPError)
                self.assertEqual((error.winerror, error.errno, error.function), (winerror, error_number, function))
        self.assertEqual(str(kplibs.KPError(2, "KPREG_OpenW")),
                         "[WinError 2] The system cannot find the file specified: KPREG_OpenW")

    def test_each_thread_gets_its_own_calls_error(self):
        f = LIBS.files
        calls = {2: lambda: f.delete_file(r"C:\err\missing.txt"),
                 80: lambda: f.copy_file(r"C:\err\file.txt", r"C:\err\file.txt", True)}
        seen = {code: set() for code in calls}

        def fail_often(code):
            for _ in range(300):
                try:
                    calls[code]()
                except kplibs.KPError as error:
                    seen[code].add(error.winerror)

        threads = [threading.Thread(target=fail_often, args=(code,)) for code in calls]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(seen, {code: {code} for code in calls})

    def test_an_earlier_error_is_never_reported_as_the_reason(self):
        LIBS.layer.SetLastError(1234)
        with self.assertRaises(kplibs.KPError) as raised:
            LIBS.registry.open_key(HKCU, KEY + r"\missing")
        self.assertEqual(raised.exception.winerror, 2)


class Keys(RegistryCase):
    def setUp(self):
        LIBS.registry.save_number(HKCU, KEY, "n", 1)

    def test_a_key_closes_after_its_block_and_when_collected(self):
        r = LIBS.registry
        with r.open_key(HKCU, KEY) as key:
            handle = key.handle
            self.assertEqual(r.load_number(key, None, "n"), 1)
        self.assertTrue(key.closed)
        with self.assertRaises(ValueError):
            r.load_number(key, None, "n")
        with self.assertRaises(kplibs.KPError):
            r.load_number(handle, None, "n")  # the handle itself is closed
        key = r.create_key(HKCU, KEY)
        handle = key.handle
        self.assertEqual(r.load_number(handle, None, "n"), 1)
        del key
        gc.collect()
        with self.assertRaises(kplibs.KPError):
            r.load_number(handle, None, "n")

    def test_the_raw_exports_take_a_key(self):
        number = ctypes.c_uint32(0)
        with LIBS.registry.open_key(HKCU, KEY) as key:
            self.assertEqual(LIBS.registry.raw.KPREG_LoadNumberW(key, None, kplibs.wide("n"), ctypes.byref(number)), 1)
        self.assertEqual(number.value, 1)

    def test_a_key_open_at_exit_is_closed_quietly(self):
        script = f"""
            import sys
            sys.path.insert(0, {BINDINGDIR!r})
            import kplibs
            libs = kplibs.load({LIBDIR!r})
            kept = libs.registry.create_key(kplibs.HKEY_CURRENT_USER, "Software\\KPExit")
            kept.cycle = kept  # collected only at shutdown
        """
        done = subprocess.run([sys.executable, "-c", textwrap.dedent(script)], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stderr), (0, ""))


class Arguments(RegistryCase):
    def test_refused_before_the_call(self):
        f, r = LIBS.files, LIBS.registry
        for name, call, refusal in [
            ("dword above", lambda: r.save_number(HKCU, KEY, "n", 2**32), ValueError),
            ("dword negative", lambda: r.save_number(HKCU, KEY, "n", -1), ValueError),
            ("dword float", lambda: r.save_number(HKCU, KEY, "n", 1.0), TypeError),
            ("dword text", lambda: r.save_number(HKCU, KEY, "n", "1"), TypeError),
            ("qword above", lambda: r.save_qword(HKCU, KEY, "n", 2**64), ValueError),
            ("qword negative", lambda: r.save_qword(HKCU, KEY, "n", -1), ValueError),
            ("access above", lambda: r.create_key(HKCU, KEY, 2**32), ValueError),
            ("capacity negative", lambda: r.load_binary(HKCU, KEY, "n", -1), ValueError),
            ("key negative", lambda: r.save_number(-1, KEY, "n", 1), ValueError),
            ("key text", lambda: r.save_number("HKCU", KEY, "n", 1), TypeError),
            ("bytes text", lambda: r.save_string(HKCU, KEY, "n", b"x"), TypeError),
            ("bytes value name", lambda: r.save_string(HKCU, KEY, b"n", "x"), TypeError),
            ("bytes sub-key", lambda: r.save_string(HKCU, KEY.encode(), "n", "x"), TypeError),
            ("no text", lambda: r.save_string(HKCU, KEY, "n", None), TypeError),
            ("zero in a text", lambda: r.save_string(HKCU, KEY, "n", "a\0b"), ValueError),
            ("one text as a list", lambda: r.save_multi_string(HKCU, KEY, "n", "ab"), TypeError),
            ("a number as data", lambda: r.save_binary(HKCU, KEY, "n", 5), TypeError),
            ("bytes path", lambda: f.dir_exists(DRIVE.encode()), TypeError),
            ("bytes path to create", lambda: f.create_directory(b"C:\\made"), TypeError),
            ("number path", lambda: f.file_exists(1), TypeError),
        ]:
            with self.subTest(name):
                with self.assertRaises(refusal):
                    call()
        self.assertIsNone(r.query_value(HKCU, KEY, "n"))  # nothing was stored
        self.assertFalse(os.path.exists(host(r"C:\made")))


class UnnamedValue(RegistryCase):
    """None as a value name is the unnamed value in every value method, and reaches the
    export as the empty name: a NULL one makes KPREG_DeletelKeyW delete the key's tree."""

    VALUE_EXPORTS = {"KPREG_DeletelKeyW", "KPREG_LoadBinaryW", "KPREG_LoadNewBinaryW", "KPREG_LoadNewStringW",
                     "KPREG_LoadNumberW", "KPREG_LoadQwordW", "KPREG_LoadStringW", "KPREG_QueryValueW",
                     "KPREG_SaveBinaryW", "KPREG_SaveExpandedStringW", "KPREG_SaveMultiStringW",
                     "KPREG_SaveNumberW", "KPREG_SaveQwordW", "KPREG_SaveStringW"}

    class Recording:
        """The raw exports, with the value name each value export was given."""

        def __init__(self, raw):
            self.raw, self.value_names = raw, []

        def __getattr__(self, name):
            function = getattr(self.raw, name)

            def call(*args):
                if name in UnnamedValue.VALUE_EXPORTS:
                    given = args[2]
                    self.value_names.append((name, None if given is None else given.raw))
                return function(*args)
            return call

    def setUp(self):
        self.registry = LIBS.registry
        self.registry.create_key(HKCU, KEY + r"\sub").close()
        self.registry.save_number(HKCU, KEY, "named", 7)
        self.recording = self.Recording(self.registry.raw)
        self.registry.raw = self.recording

    def tearDown(self):
        self.registry.raw = self.recording.raw
        super().tearDown()

    def test_every_value_method(self):
        r = self.registry
        with r.open_key(HKCU, KEY, kplibs.KEY_ALL_ACCESS) as key:
            for name, call, expected in [
                ("string", lambda: (r.save_string(HKCU, KEY, None, "s"), r.load_string(HKCU, KEY, None),
                                    r.load_new_string(key, None, None)), (None, "s", "s")),
                ("expanded", lambda: (r.save_expanded_string(key, None, None, "%x%"), r.load_string(key, None, None)),
                 (None, "%x%")),
                ("multi-string", lambda: (r.save_multi_string(HKCU, KEY, None, ["a", "b"]),
                                          r.load_multi_string(key, None, None)), (None, ["a", "b"])),
                ("number", lambda: (r.save_number(key, None, None, 5), r.load_number(HKCU, KEY, None)), (None, 5)),
                ("qword", lambda: (r.save_qword(HKCU, KEY, None, 2**40), r.load_qword(key, None, None)),
                 (None, 2**40)),
                ("binary", lambda: (r.save_binary(key, None, None, b"\x01\x02"), r.load_binary(HKCU, KEY, None, 2),
                                    r.load_new_binary(key, None, None), r.query_value(key, None, None)),
                 (None, b"\x01\x02", b"\x01\x02", (3, 2))),
                ("delete below a key", lambda: (r.delete_value(HKCU, KEY, None), r.query_value(HKCU, KEY, None)),
                 (None, None)),
                ("delete in the key itself", lambda: (r.save_number(key, None, None, 1), r.delete_value(key, None, None),
                                                      r.query_value(key, None, None)), (None, None, None)),
            ]:
                with self.subTest(name):
                    self.assertEqual(call(), expected)
                    self.assertEqual((r.enum_sub_keys(HKCU, KEY), r.load_number(HKCU, KEY, "named")), (["sub"], 7))
        seen = self.recording.value_names
        self.assertEqual({export for export, _ in seen}, self.VALUE_EXPORTS)
        # The empty name, and "named" of the checks between the rows; never NULL.
        self.assertEqual({given for _, given in seen}, {b"\0\0", "named\0".encode("utf-16-le")})


class ZeroCharacters(RegistryCase):
    """A text with a zero character is refused with ValueError by every method that takes
    one, before any call: cut at its zero, each would reach the fixture's key, value or
    folder."""

    def setUp(self):
        LIBS.files.create_directory(r"C:\zero\dir")
        with open(host(r"C:\zero\file.txt"), "w"):
            pass
        LIBS.registry.save_string(HKCU, KEY + r"\sub", "v", "kept")
        LIBS.registry.create_key(HKCU, KEY + r"\empty").close()

    def tearDown(self):
        shutil.rmtree(host(r"C:\zero"), ignore_errors=True)
        super().tearDown()

    def test_every_text_argument(self):
        f, r, z = LIBS.files, LIBS.registry, "\0cut"
        folder, file, sub = r"C:\zero\dir", r"C:\zero\file.txt", KEY + r"\sub"
        rows = [
            ("copy_file existing", lambda: f.copy_file(file + z, r"C:\zero\copy")),
            ("copy_file new", lambda: f.copy_file(file, r"C:\zero\copy" + z)),
            ("delete_file", lambda: f.delete_file(file + z)),
            ("file_exists", lambda: f.file_exists(file + z)),
            ("dir_exists", lambda: f.dir_exists(folder + z)),
            ("is_dir_empty", lambda: f.is_dir_empty(folder + z)),
            ("create_directory", lambda: f.create_directory(r"C:\zero\made" + z)),
            ("delete_directory", lambda: f.delete_directory(folder + z, True)),
            ("get_file_ext", lambda: f.get_file_ext(file + z)),
            ("get_file_name", lambda: f.get_file_name(file + z)),
            ("remove_ext", lambda: f.remove_ext(file + z)),
            ("remove_file_name", lambda: f.remove_file_name(file + z)),
            ("open_key", lambda: r.open_key(HKCU, sub + z)),
            ("create_key", lambda: r.create_key(HKCU, KEY + r"\made" + z)),
            ("connect", lambda: r.connect(HKCU, "machine" + z)),
            ("delete_key", lambda: r.delete_key(HKCU, sub + z)),
            ("delete_key_if_empty", lambda: r.delete_key_if_empty(HKCU, KEY + r"\empty" + z)),
            ("enum_sub_keys", lambda: r.enum_sub_keys(HKCU, sub + z)),
            ("enum_values", lambda: r.enum_values(HKCU, sub + z)),
            ("export_key", lambda: r.export_key(HKCU, r"C:\zero\hive" + z)),
            ("save_string text", lambda: r.save_string(HKCU, sub, "v", "new" + z)),
            ("save_expanded_string text", lambda: r.save_expanded_string(HKCU, sub, "v", "new" + z)),
            ("save_multi_string text", lambda: r.save_multi_string(HKCU, sub, "v", ["new" + z])),
        ]
        # Each value method, with the zero in its sub-key and in its value name.
        for method, *rest in [("delete_value",), ("load_number",), ("load_qword",), ("load_string",),
                              ("load_new_string",), ("load_multi_string",), ("load_new_binary",),
                              ("load_binary", 8), ("query_value",), ("save_number", 1), ("save_qword", 1),
                              ("save_string", "new"), ("save_expanded_string", "new"),
                              ("save_multi_string", ["new"]), ("save_binary", b"new")]:
            call = getattr(r, method)
            rows.append((method + " sub-key", lambda call=call, rest=rest: call(HKCU, sub + z, "v", *rest)))
            rows.append((method + " value", lambda call=call, rest=rest: call(HKCU, sub, "v" + z, *rest)))
        for name, call in rows:
            with self.subTest(name):
                with self.assertRaises(ValueError):
                    call()
        self.assertEqual((r.enum_values(HKCU, sub), r.load_string(HKCU, sub, "v")), ([("v", 1)], "kept"))
        self.assertEqual(sorted(r.enum_sub_keys(HKCU, KEY)), ["empty", "sub"])
        self.assertEqual(r.enum_sub_keys(HKCU, sub), [])
        self.assertEqual(sorted(os.listdir(host(r"C:\zero"))), ["dir", "file.txt"])


class Texts(RegistryCase):
    def test_a_long_text_round_trip(self):
        r = LIBS.registry
        text = ("\u00e9\u4e2d\U0001f600" * 1250)  # 5,000 UTF-16 units
        for save in (r.save_string, r.save_expanded_string):
            with self.subTest(save=save.__name__):
                save(HKCU, KEY, "long", text)
                self.assertEqual(r.load_string(HKCU, KEY, "long"), text)
                self.assertEqual(r.load_new_string(HKCU, KEY, "long"), text)
        self.assertEqual(LIBS.files.get_file_name("C:\\dir\\" + text), text)

    def test_a_text_that_grows_between_size_and_read_is_read_again(self):
        sizes, fetched = iter([3, 6, 9]), []

        def fetch(units):
            fetched.append(units)
            return units >= 6, "text", 234

        self.assertEqual(kplibs._read_sized("F", lambda: next(sizes), fetch), "text")
        self.assertEqual(fetched, [3, 6])
        with self.assertRaises(kplibs.KPError) as raised:  # it did not grow: the read's error
            kplibs._read_sized("F", lambda: 3, lambda units: (False, None, 13))
        self.assertEqual(raised.exception.winerror, 13)


class Lookup(unittest.TestCase):
    """load() without a directory, from a module copied into small layouts of its own."""

    LIBRARIES = ["libKPFileop64.so", "libKPRegistry64.so", "libw32layer.so"]

    def layout(self, module_dir, library_dir=None):
        root = tempfile.mkdtemp(prefix="kp-lookup-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        module_dir = os.path.join(root, module_dir)
        os.makedirs(module_dir)
        shutil.copy(os.path.join(BINDINGDIR, "kplibs.py"), module_dir)
        if library_dir is not None:
            os.makedirs(os.path.join(root, library_dir), exist_ok=True)
            for name in self.LIBRARIES:
                shutil.copy(os.path.join(LIBDIR, name), os.path.join(root, library_dir))
        return root, module_dir

    def run_load(self, module_dir, **environment):
        script = f"""
            import sys
            sys.path.insert(0, {module_dir!r})
            import kplibs
            libs = kplibs.load()
            print(libs.directory)
            print(libs.files.get_file_ext("C:\\a.txt"))
        """
        env = {k: v for k, v in os.environ.items() if k not in ("KP_LIBRARY_DIR", "LD_LIBRARY_PATH")}
        env.update(environment)
        return subprocess.run([sys.executable, "-c", textwrap.dedent(script)], capture_output=True,
                              text=True, env=env, cwd=tempfile.gettempdir())

    def test_where_load_finds_the_libraries(self):
        installed, installed_module = self.layout(os.path.join("share", "KPHelpers", "python"), "lib")
        beside, beside_module = self.layout("python", "python")
        _, alone = self.layout("python")
        for name, module_dir, environment, found in [
            ("installed layout", installed_module, {}, os.path.join(installed, "lib")),
            ("beside the module", beside_module, {}, os.path.join(beside, "python")),
            ("system path", alone, {"LD_LIBRARY_PATH": LIBDIR}, "None"),
            ("the variable", alone, {"KP_LIBRARY_DIR": LIBDIR}, LIBDIR),
        ]:
            with self.subTest(name):
                done = self.run_load(module_dir, **environment)
                self.assertEqual((done.returncode, done.stdout.split()), (0, [found, "txt"]), done.stderr)
        nowhere = self.run_load(alone)
        self.assertNotEqual(nowhere.returncode, 0)
        self.assertIn("cannot load libw32layer.so", nowhere.stderr)


class Registry(RegistryCase):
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
        with r.create_key(HKCU, KEY + r"\sub\deeper"):
            pass
        with r.open_key(HKCU, KEY, kplibs.KEY_ALL_ACCESS) as key:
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
                r.open_key(HKCU, KEY + r"\sub")

    def test_listing_types_and_qwords(self):
        r = LIBS.registry
        long_name = "v" * 300  # longer than the first buffer the binding tries
        for sub in ("b", "a\u00e9", "c\u4e2d"):
            r.create_key(HKCU, KEY + "\\" + sub).close()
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
