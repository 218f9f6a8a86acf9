"""KPFileop64 and KPRegistry64 from Python, with nothing but ctypes.

    import kplibs
    libs = kplibs.load()                     # the DLLs, or the Linux build's .so files
    libs.files.create_directory(r"C:\\demo\\a")
    libs.registry.save_string(kplibs.HKEY_CURRENT_USER, r"Software\\Demo", "Name", "Value")
    print(libs.registry.load_string(kplibs.HKEY_CURRENT_USER, r"Software\\Demo", "Name"))

Texts go to the wide (W) forms as UTF-16; the few helpers for narrow forms take Latin-1.
A call that fails raises KPError (with the system's error code as .code where the export
gives one); a question (exists? empty?) answers True or False. The
raw exports are there too, with their C signatures: libs.files.raw.KP_CopyFileW, ...

On Windows the libraries are KPFileop64.dll and KPRegistry64.dll; on Linux
libKPFileop64.so and libKPRegistry64.so with libw32layer.so beside them. They are looked
for in the directory given to load(), else in $KP_LIBRARY_DIR, else beside this file.
"""

import ctypes
import os
import sys
from ctypes import (CFUNCTYPE, POINTER, Structure, byref, c_char_p, c_int, c_long,
                    c_ubyte, c_uint32, c_uint64, c_void_p)

__all__ = ["load", "KPError", "Libraries", "FILE_EXPORTS", "REGISTRY_EXPORTS",
           "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
           "HKEY_CURRENT_CONFIG", "KEY_READ", "KEY_WRITE", "KEY_ALL_ACCESS", "DELETE"]

# Predefined root keys, sign-extended as 64-bit Windows defines them; the registry library
# also takes them zero-extended.
HKEY_CLASSES_ROOT = 0xFFFFFFFF80000000
HKEY_CURRENT_USER = 0xFFFFFFFF80000001
HKEY_LOCAL_MACHINE = 0xFFFFFFFF80000002
HKEY_USERS = 0xFFFFFFFF80000003
HKEY_CURRENT_CONFIG = 0xFFFFFFFF80000005
DELETE = 0x00010000
KEY_READ = 0x20019
KEY_WRITE = 0x20006
KEY_ALL_ACCESS = 0xF003F


class KPError(Exception):
    """A call reported failure: `function` is the export, `code` a system error code
    when the call returns one (the key export), else None."""

    def __init__(self, function, code=None):
        self.function = function
        self.code = code
        super().__init__(f"{function} failed" + (f" with error {code}" if code is not None else ""))


# ---- The exports and their C signatures ----
# Texts are passed as pointers (c_void_p): a wide text is a buffer of UTF-16 units on both
# builds, and ctypes' own wide type is 32 bits on Linux.
_TEXT = c_void_p
_FLAG = c_ubyte  # the registry's one-byte results (the whole register holds 1 or 0 too)
_SIZE_P = POINTER(c_uint64)


class KnownFolder(Structure):
    _fields_ = [("name", c_void_p), ("path", c_void_p)]


KNOWN_FOLDER_CALLBACK = CFUNCTYPE(None, c_void_p, POINTER(KnownFolder))

FILE_EXPORTS = {
    "KP_CopyFile": (c_int, [_TEXT, _TEXT, c_int]),
    "KP_CreateDirectory": (c_int, [_TEXT, c_void_p]),
    "KP_DeleteDirectory": (c_int, [_TEXT, c_int, c_void_p, _TEXT]),
    "KP_DeleteFile": (c_int, [_TEXT]),
    "KP_DirExist": (c_int, [_TEXT]),
    "KP_FileExist": (c_int, [_TEXT]),
    "KP_GetFileExt": (c_int, [_TEXT, c_void_p, _SIZE_P]),
    "KP_GetFileName": (c_int, [_TEXT, c_void_p, _SIZE_P]),
    "KP_IsDirEmpty": (c_int, [_TEXT]),
    "KP_RemoveExt": (c_int, [c_void_p, c_uint64]),
    "KP_RemoveFileName": (c_int, [c_void_p, c_uint64]),
}
_FILE_WIDE_ONLY = {"KP_EnumerateKnownFoldersW": (c_int, [KNOWN_FOLDER_CALLBACK, c_void_p])}

_DWORD_P = POINTER(c_uint32)
REGISTRY_EXPORTS = {
    "KPREG_Close": (None, [c_void_p]),
    "KPREG_Connect": (c_void_p, [c_void_p, _TEXT]),
    "KPREG_Create": (c_void_p, [c_void_p, _TEXT, c_uint32]),
    "KPREG_DeleteSubKeys": (_FLAG, [c_void_p]),
    "KPREG_DeletelKey": (_FLAG, [c_void_p, _TEXT, _TEXT]),
    "KPREG_ExportKey": (c_long, [c_void_p, _TEXT, c_void_p]),
    "KPREG_LoadBinary": (_FLAG, [c_void_p, _TEXT, _TEXT, c_void_p, c_uint32]),
    "KPREG_LoadNewBinary": (_FLAG, [c_void_p, _TEXT, _TEXT, POINTER(c_void_p), _DWORD_P]),
    "KPREG_LoadNewString": (_FLAG, [c_void_p, _TEXT, _TEXT, POINTER(c_void_p), _DWORD_P]),
    "KPREG_LoadNumber": (_FLAG, [c_void_p, _TEXT, _TEXT, _DWORD_P]),
    "KPREG_LoadString": (_FLAG, [c_void_p, _TEXT, _TEXT, c_void_p, c_uint32]),
    "KPREG_Open": (c_void_p, [c_void_p, _TEXT, c_uint32]),
    "KPREG_SaveBinary": (_FLAG, [c_void_p, _TEXT, _TEXT, c_void_p, c_uint32]),
    "KPREG_SaveExpandedString": (_FLAG, [c_void_p, _TEXT, _TEXT, _TEXT]),
    "KPREG_SaveMultiString": (_FLAG, [c_void_p, _TEXT, _TEXT, _TEXT]),
    "KPREG_SaveNumber": (_FLAG, [c_void_p, _TEXT, _TEXT, c_uint32]),
    "KPREG_SaveString": (_FLAG, [c_void_p, _TEXT, _TEXT, _TEXT]),
    # From ordinal 35 on; these set the thread's last error when they fail.
    "KPREG_DeleteKeyIfEmpty": (_FLAG, [c_void_p, _TEXT]),
    "KPREG_EnumSubKey": (_FLAG, [c_void_p, _TEXT, c_uint32, c_void_p, c_uint32, _DWORD_P]),
    "KPREG_EnumValue": (_FLAG, [c_void_p, _TEXT, c_uint32, c_void_p, c_uint32, _DWORD_P, _DWORD_P]),
    "KPREG_LoadQword": (_FLAG, [c_void_p, _TEXT, _TEXT, POINTER(c_uint64)]),
    "KPREG_QueryValue": (_FLAG, [c_void_p, _TEXT, _TEXT, _DWORD_P, _DWORD_P]),
    "KPREG_SaveQword": (_FLAG, [c_void_p, _TEXT, _TEXT, c_uint64]),
}

ERROR_FILE_NOT_FOUND = 2
ERROR_MORE_DATA = 234
ERROR_NO_MORE_ITEMS = 259
ERROR_KEY_HAS_CHILDREN = 1020


class _Raw:
    """The exports of one library by name, with argtypes and restype set."""

    def __init__(self, dll, table, extra=None):
        signatures = {}
        for stem, signature in table.items():
            signatures[stem + "A"] = signature
            signatures[stem + "W"] = signature
        signatures.update(extra or {})
        for name, (restype, argtypes) in sorted(signatures.items()):
            function = getattr(dll, name)
            function.restype = restype
            function.argtypes = argtypes
            setattr(self, name, function)
        self.names = sorted(signatures)


# ---- Text conversion ----

def wide(text):
    """A zero-terminated UTF-16 buffer for a W form, or None for None. An int below 0x10000
    is passed as a string-resource number."""
    if text is None or isinstance(text, int):
        return text
    data = str(text).encode("utf-16-le") + b"\0\0"
    return ctypes.create_string_buffer(data, len(data))


def narrow(text):
    """Bytes for an A form: each character below U+0100 as the byte of its value."""
    if text is None or isinstance(text, (bytes, int)):
        return text
    return str(text).encode("latin-1")


def read_wide(address, units=None):
    """The UTF-16 text at an address: `units` units, or up to the first zero unit."""
    if not address:
        return None
    data = ctypes.cast(address, POINTER(ctypes.c_uint16))
    if units is None:
        units = 0
        while data[units]:
            units += 1
    return ctypes.string_at(address, units * 2).decode("utf-16-le", errors="surrogatepass")


def _text_buffer(units):
    return ctypes.create_string_buffer(units * 2)


# ---- The file library ----

class FileLibrary:
    def __init__(self, dll):
        self.raw = _Raw(dll, FILE_EXPORTS, _FILE_WIDE_ONLY)

    def _check(self, name, result):
        if not result:
            raise KPError(name)

    def copy_file(self, existing, new, fail_if_exists=False):
        self._check("KP_CopyFileW", self.raw.KP_CopyFileW(wide(existing), wide(new), int(fail_if_exists)))

    def delete_file(self, path):
        self._check("KP_DeleteFileW", self.raw.KP_DeleteFileW(wide(path)))

    def file_exists(self, path):
        return bool(self.raw.KP_FileExistW(wide(path)))

    def dir_exists(self, path):
        return bool(self.raw.KP_DirExistW(wide(path)))

    def create_directory(self, path):
        """Creates the directory and its missing parents. False (no error) when the whole
        path exists already, as the library answers 0 then; raises on any other 0."""
        if self.raw.KP_CreateDirectoryW(wide(path), None):
            return True
        if self.dir_exists(path):
            return False
        raise KPError("KP_CreateDirectoryW")

    def is_dir_empty(self, path):
        """True also for a path that cannot be listed (missing, a file)."""
        return bool(self.raw.KP_IsDirEmptyW(wide(path)))

    def delete_directory(self, path, force=False):
        """Deletes the directory with its contents; with force False a directory that is
        not empty is left in place and no error is raised (the library returns 1)."""
        self._check("KP_DeleteDirectoryW", self.raw.KP_DeleteDirectoryW(wide(path), int(force), None, None))

    def _get_part(self, name, path):
        function = getattr(self.raw, name)
        length = c_uint64(0)
        self._check(name, function(wide(path), None, byref(length)))
        capacity = c_uint64(length.value + 1)
        buffer = _text_buffer(capacity.value)
        self._check(name, function(wide(path), buffer, byref(capacity)))
        return read_wide(ctypes.addressof(buffer))

    def get_file_ext(self, path):
        return self._get_part("KP_GetFileExtW", path)

    def get_file_name(self, path):
        return self._get_part("KP_GetFileNameW", path)

    def _remove_part(self, name, path):
        buffer = wide(path)
        self._check(name, getattr(self.raw, name)(buffer, len(buffer) // 2))
        return read_wide(ctypes.addressof(buffer))

    def remove_ext(self, path):
        return self._remove_part("KP_RemoveExtW", path)

    def remove_file_name(self, path):
        return self._remove_part("KP_RemoveFileNameW", path)

    def known_folders(self):
        """[(canonical name, path)] of every known folder that has a path."""
        folders = []

        def collect(_user, folder):
            folders.append((read_wide(folder.contents.name), read_wide(folder.contents.path)))

        callback = KNOWN_FOLDER_CALLBACK(collect)
        if self.raw.KP_EnumerateKnownFoldersW(callback, None) != 0:  # 0 is success here
            raise KPError("KP_EnumerateKnownFoldersW")
        return folders


# ---- The registry library ----

class RegistryLibrary:
    def __init__(self, dll, heap, last_error):
        self.raw = _Raw(dll, REGISTRY_EXPORTS)
        self._heap = heap
        self._last_error = last_error  # the thread's last error of the call just made

    def _check(self, name, result):
        if not result:
            raise KPError(name)

    def _free(self, block):
        self._heap.free(block)

    def open(self, key, subkey=None, access=KEY_READ):
        handle = self.raw.KPREG_OpenW(key, wide(subkey), access)
        self._check("KPREG_OpenW", handle)
        return handle

    def create(self, key, subkey=None, access=KEY_ALL_ACCESS):
        handle = self.raw.KPREG_CreateW(key, wide(subkey), access)
        self._check("KPREG_CreateW", handle)
        return handle

    def connect(self, root, machine=None):
        handle = self.raw.KPREG_ConnectW(root, wide(machine))
        self._check("KPREG_ConnectW", handle)
        return handle

    def close(self, key):
        self.raw.KPREG_CloseW(key)

    def delete_sub_keys(self, key):
        self._check("KPREG_DeleteSubKeysW", self.raw.KPREG_DeleteSubKeysW(key))

    def delete_key(self, key, subkey):
        """Deletes the sub-key with its whole tree."""
        self._check("KPREG_DeletelKeyW", self.raw.KPREG_DeletelKeyW(key, wide(subkey), None))

    def delete_value(self, key, subkey, value):
        self._check("KPREG_DeletelKeyW", self.raw.KPREG_DeletelKeyW(key, wide(subkey), wide(value)))

    def save_number(self, key, subkey, value, number):
        self._check("KPREG_SaveNumberW", self.raw.KPREG_SaveNumberW(key, wide(subkey), wide(value), number))

    def save_string(self, key, subkey, value, text):
        self._check("KPREG_SaveStringW", self.raw.KPREG_SaveStringW(key, wide(subkey), wide(value), wide(text)))

    def save_expanded_string(self, key, subkey, value, text):
        self._check("KPREG_SaveExpandedStringW",
                    self.raw.KPREG_SaveExpandedStringW(key, wide(subkey), wide(value), wide(text)))

    def save_multi_string(self, key, subkey, value, texts):
        """Stores a list of texts (none of them empty) as REG_MULTI_SZ."""
        if any(not t or "\0" in t for t in texts):
            raise ValueError("the texts of a multi-string are not empty and hold no zero")
        joined = "".join(t + "\0" for t in texts)  # wide() adds the closing zero
        self._check("KPREG_SaveMultiStringW",
                    self.raw.KPREG_SaveMultiStringW(key, wide(subkey), wide(value), wide(joined)))

    def save_binary(self, key, subkey, value, data):
        data = bytes(data)
        buffer = ctypes.create_string_buffer(data, max(len(data), 1))
        self._check("KPREG_SaveBinaryW",
                    self.raw.KPREG_SaveBinaryW(key, wide(subkey), wide(value), buffer, len(data)))

    def load_number(self, key, subkey, value):
        number = c_uint32(0)
        self._check("KPREG_LoadNumberW", self.raw.KPREG_LoadNumberW(key, wide(subkey), wide(value), byref(number)))
        return number.value

    def load_string(self, key, subkey, value, capacity=1024):
        """The first text of a string value, read into a buffer of `capacity` characters."""
        buffer = _text_buffer(capacity)
        self._check("KPREG_LoadStringW",
                    self.raw.KPREG_LoadStringW(key, wide(subkey), wide(value), buffer, capacity))
        return read_wide(ctypes.addressof(buffer))

    def _load_new_string_units(self, key, subkey, value):
        block, length = c_void_p(), c_uint32(0)
        self._check("KPREG_LoadNewStringW",
                    self.raw.KPREG_LoadNewStringW(key, wide(subkey), wide(value), byref(block), byref(length)))
        try:
            return read_wide(block.value, length.value // 2)
        finally:
            self._free(block.value)

    def load_new_string(self, key, subkey, value):
        """A string value of any length (the library allocates the block; it is freed
        here), without its terminator."""
        return self._load_new_string_units(key, subkey, value).split("\0", 1)[0]

    def load_multi_string(self, key, subkey, value):
        units = self._load_new_string_units(key, subkey, value)
        texts = []
        for text in units.split("\0"):
            if not text:
                break  # the empty text ends the list; what follows is not part of it
            texts.append(text)
        return texts

    def load_binary(self, key, subkey, value, capacity):
        """`capacity` bytes, as many as the caller's buffer holds (the call does not tell
        how many it read)."""
        buffer = ctypes.create_string_buffer(capacity)
        self._check("KPREG_LoadBinaryW",
                    self.raw.KPREG_LoadBinaryW(key, wide(subkey), wide(value), buffer, capacity))
        return buffer.raw

    def load_new_binary(self, key, subkey, value):
        block, size = c_void_p(), c_uint32(0)
        self._check("KPREG_LoadNewBinaryW",
                    self.raw.KPREG_LoadNewBinaryW(key, wide(subkey), wide(value), byref(block), byref(size)))
        try:
            return ctypes.string_at(block.value, size.value) if size.value else b""
        finally:
            self._free(block.value)

    # ---- From ordinal 35 on: a failure raises KPError with the last error as its code ----

    def _call(self, name, *args):
        """Calls the export; 0 on success, else its last error."""
        return 0 if getattr(self.raw, name)(*args) else self._last_error()

    def _check_code(self, name, *args):
        code = self._call(name, *args)
        if code:
            raise KPError(name, code)

    def _names(self, name, key, subkey, with_type):
        """Every name the export lists, from index 0 to ERROR_NO_MORE_ITEMS."""
        found = []
        index = 0
        while True:
            capacity, length, kind = 256, c_uint32(0), c_uint32(0)
            while True:
                buffer = _text_buffer(capacity)
                args = [key, wide(subkey), index, buffer, capacity, byref(length)] + ([byref(kind)] if with_type else [])
                code = self._call(name, *args)
                if code != ERROR_MORE_DATA:
                    break
                capacity = length.value + 1  # the length was given with the refusal
            if code == ERROR_NO_MORE_ITEMS:
                return found
            if code:
                raise KPError(name, code)
            text = read_wide(ctypes.addressof(buffer), length.value)
            found.append((text, kind.value) if with_type else text)
            index += 1

    def enum_sub_keys(self, key, subkey=None):
        """The names of the key's sub-keys, in the system's order."""
        return self._names("KPREG_EnumSubKeyW", key, subkey, False)

    def enum_values(self, key, subkey=None):
        """(name, type) of every value of the key; the unnamed value has the name ""."""
        return self._names("KPREG_EnumValueW", key, subkey, True)

    def query_value(self, key, subkey, value):
        """(type, size in bytes) of the value, or None when it does not exist."""
        kind, size = c_uint32(0), c_uint32(0)
        code = self._call("KPREG_QueryValueW", key, wide(subkey), wide(value), byref(kind), byref(size))
        if code == ERROR_FILE_NOT_FOUND:
            return None
        if code:
            raise KPError("KPREG_QueryValueW", code)
        return kind.value, size.value

    def save_qword(self, key, subkey, value, number):
        self._check_code("KPREG_SaveQwordW", key, wide(subkey), wide(value), number)

    def load_qword(self, key, subkey, value):
        number = c_uint64(0)
        self._check_code("KPREG_LoadQwordW", key, wide(subkey), wide(value), byref(number))
        return number.value

    def delete_key_if_empty(self, key, subkey):
        """True when the key was empty and is gone; False when it has sub-keys or values."""
        code = self._call("KPREG_DeleteKeyIfEmptyW", key, wide(subkey))
        if code == ERROR_KEY_HAS_CHILDREN:
            return False
        if code:
            raise KPError("KPREG_DeleteKeyIfEmptyW", code)
        return True

    def export_key(self, key, file):
        """Saves the key with its sub-tree to a new hive file; raises KPError with the
        system error code (183 for an existing file, 1300 without the backup privilege)."""
        code = self.raw.KPREG_ExportKeyW(key, wide(file), None)
        if code:
            raise KPError("KPREG_ExportKeyW", code)


# ---- Loading ----

class _Heap:
    """The process heap, on which the LoadNew blocks are allocated."""

    def __init__(self, module):
        module.GetProcessHeap.restype = c_void_p
        module.GetProcessHeap.argtypes = []
        module.HeapFree.restype = c_int
        module.HeapFree.argtypes = [c_void_p, c_uint32, c_void_p]
        self._module = module

    def free(self, block):
        if block:
            self._module.HeapFree(self._module.GetProcessHeap(), 0, block)


class Libraries:
    def __init__(self, files, registry, layer=None):
        self.files = files
        self.registry = registry
        self.layer = layer  # the Linux build's libw32layer.so, else None


def load(directory=None):
    """Loads both libraries from `directory` (see the module's text)."""
    directory = directory or os.environ.get("KP_LIBRARY_DIR") or os.path.dirname(os.path.abspath(__file__))
    if sys.platform == "win32":
        files = ctypes.CDLL(os.path.join(directory, "KPFileop64.dll"))
        # ctypes keeps each call's last error, safe from what Python itself calls after it.
        registry = ctypes.CDLL(os.path.join(directory, "KPRegistry64.dll"), use_last_error=True)
        heap, layer = _Heap(ctypes.windll.kernel32), None
        last_error = ctypes.get_last_error
    else:
        # Loaded first and globally, so that the .so files find it whatever the library path.
        layer = ctypes.CDLL(os.path.join(directory, "libw32layer.so"), mode=ctypes.RTLD_GLOBAL)
        files = ctypes.CDLL(os.path.join(directory, "libKPFileop64.so"))
        registry = ctypes.CDLL(os.path.join(directory, "libKPRegistry64.so"))
        heap = _Heap(layer)
        layer.GetLastError.restype = c_uint32
        layer.GetLastError.argtypes = []
        last_error = layer.GetLastError  # the layer's, per thread; nothing between resets it
    return Libraries(FileLibrary(files), RegistryLibrary(registry, heap, last_error), layer)
