"""KPFileop64 and KPRegistry64 from Python, with nothing but ctypes.

Example::

    import kplibs
    libs = kplibs.load()           # the DLLs on Windows, the .so files on Linux
    libs.files.create_directory(r"C:\\demo\\a")
    with libs.registry.create_key(kplibs.HKEY_CURRENT_USER, r"Software\\Demo") as key:
        libs.registry.save_string(key, None, "Name", "Value")
        print(libs.registry.load_string(key, None, "Name"))
    try:
        libs.registry.open_key(kplibs.HKEY_CURRENT_USER, r"Software\\Missing")
    except OSError as error:       # a KPError
        print(error.winerror, error.errno, error.function)

Errors: a call that fails raises KPError, an OSError whose `winerror` is the thread's
last error right after the call, `errno` its POSIX counterpart (as the standard
library maps it) and `function` the export that failed; `winerror` is None when the
export gave no reason. A question (exists? empty?) answers True or False.

Arguments: texts are str (paths also os.PathLike), or None where the library takes
NULL (a sub-key name of None is the key itself, a value name of None the unnamed
value); anything else, bytes included, raises TypeError, and a text holding a zero
character ValueError. Numbers are ints in the range of their C type (0..2**32-1, the
64-bit ones 0..2**64-1), else ValueError. Texts go to the wide (W) exports as UTF-16
and come back whole, whatever their length.

Keys: open_key, create_key and connect return a Key, closed by close(), at the end of a
`with` block or when collected. Wherever a key is taken, a Key, a predefined root
(HKEY_CURRENT_USER, ...) or a raw handle (an int) will do.

The raw exports are there too, with their C signatures: libs.files.raw.KP_CopyFileW,
libs.registry.raw.KPREG_OpenW, ... (a Key may be passed to them as it is).

Finding the libraries: KPFileop64.dll and KPRegistry64.dll on Windows,
libKPFileop64.so and libKPRegistry64.so with libw32layer.so on Linux. load() takes them
from the directory it is given, else from $KP_LIBRARY_DIR, else from beside this file,
else from the installed layout (this file in <prefix>/share/KPHelpers/python, the
libraries in <prefix>/bin on Windows and <prefix>/lib on Linux), else from the
system's search path.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import errno
import itertools
import os
import sys
from ctypes import (CFUNCTYPE, POINTER, Structure, byref, c_int, c_long, c_ubyte, c_uint32,
                    c_uint64, c_void_p)
from typing import Callable, Iterable, List, Optional, Tuple, Union

__all__ = ["load", "find_directory", "KPError", "Key", "Libraries", "FileLibrary", "RegistryLibrary",
           "FILE_EXPORTS", "REGISTRY_EXPORTS",
           "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
           "HKEY_CURRENT_CONFIG", "KEY_READ", "KEY_WRITE", "KEY_ALL_ACCESS", "DELETE"]

_WINDOWS = sys.platform == "win32"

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

ERROR_FILE_NOT_FOUND = 2
ERROR_MORE_DATA = 234
ERROR_NO_MORE_ITEMS = 259
ERROR_KEY_HAS_CHILDREN = 1020


# ---- Errors ----

def _each(codes, value):
    return dict.fromkeys(codes, value)


# Windows error -> errno, as the standard library maps them on Windows; any other: EINVAL.
_ERRNO = {
    **_each((2, 3, 15, 18, 53, 67, 161, 206), errno.ENOENT),
    **_each((5, 16, *range(19, 37), 65, 82, 83, 108, 132, 158, 167), errno.EACCES),
    **_each((6, 114, 130), errno.EBADF),
    **_each((7, 8, 9, 1816), errno.ENOMEM),
    **_each((80, 183), errno.EEXIST),
    **_each((109, 232), errno.EPIPE),
    4: errno.EMFILE, 17: errno.EXDEV, 112: errno.ENOSPC, 145: errno.ENOTEMPTY,
    267: errno.ENOTDIR, 1113: errno.EILSEQ,
}

# The system's texts for the errors these libraries give, for the Linux build (Windows
# asks the system itself).
_MESSAGES = {
    1: "Incorrect function.",
    2: "The system cannot find the file specified.",
    3: "The system cannot find the path specified.",
    5: "Access is denied.",
    6: "The handle is invalid.",
    8: "Not enough memory resources are available to process this command.",
    13: "The data is invalid.",
    18: "There are no more files.",
    32: "The process cannot access the file because it is being used by another process.",
    53: "The network path was not found.",
    80: "The file exists.",
    87: "The parameter is incorrect.",
    112: "There is not enough space on the disk.",
    123: "The filename, directory name, or volume label syntax is incorrect.",
    145: "The directory is not empty.",
    183: "Cannot create a file when that file already exists.",
    234: "More data is available.",
    259: "No more data is available.",
    267: "The directory name is invalid.",
    1018: "Illegal operation attempted on a registry key that has been marked for deletion.",
    1020: "Cannot create a symbolic link in a registry key that already has subkeys or values.",
    1113: "No mapping for the Unicode character exists in the target multi-byte code page.",
    1300: "Not all privileges or groups referenced are assigned to the caller.",
    1314: "A required privilege is not held by the client.",
}


def _message(winerror: int) -> str:
    """The system's text without its closing full stop, as the standard library gives it."""
    text = ctypes.FormatError(winerror) if _WINDOWS else _MESSAGES.get(winerror, f"Windows error {winerror}")
    return text.rstrip(" .\r\n")


class KPError(OSError):
    """An export reported failure.

    Attributes: `winerror` the thread's last error after the call (None when the export
    gave none), `errno` its POSIX counterpart, `strerror` the system's text for it,
    `function` the export's name. `code` is `winerror` under its older name.
    """

    def __init__(self, winerror: Optional[int], function: str):
        winerror = winerror or None  # a failure with a last error of 0 gave no reason
        if winerror is None:
            super().__init__(None, "The call gave no reason")
        else:
            super().__init__(_ERRNO.get(winerror, errno.EINVAL), _message(winerror))
        self.winerror = winerror
        self.function = function

    @property
    def code(self) -> Optional[int]:
        return self.winerror

    def __str__(self) -> str:
        if self.winerror is None:
            return f"{self.strerror}: {self.function}"
        return f"[WinError {self.winerror}] {self.strerror}: {self.function}"

    def __repr__(self) -> str:
        return f"KPError(winerror={self.winerror!r}, function={self.function!r})"

    def __reduce__(self):
        return type(self), (self.winerror, self.function)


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
    # From ordinal 35 on.
    "KPREG_DeleteKeyIfEmpty": (_FLAG, [c_void_p, _TEXT]),
    "KPREG_EnumSubKey": (_FLAG, [c_void_p, _TEXT, c_uint32, c_void_p, c_uint32, _DWORD_P]),
    "KPREG_EnumValue": (_FLAG, [c_void_p, _TEXT, c_uint32, c_void_p, c_uint32, _DWORD_P, _DWORD_P]),
    "KPREG_LoadQword": (_FLAG, [c_void_p, _TEXT, _TEXT, POINTER(c_uint64)]),
    "KPREG_QueryValue": (_FLAG, [c_void_p, _TEXT, _TEXT, _DWORD_P, _DWORD_P]),
    "KPREG_SaveQword": (_FLAG, [c_void_p, _TEXT, _TEXT, c_uint64]),
}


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


# ---- Arguments ----

def _unsigned(number: int, bits: int, what: str) -> int:
    """The int itself when it fits an unsigned C integer of `bits` bits: ctypes would
    silently keep only the low bits."""
    if not isinstance(number, int):
        raise TypeError(f"{what} must be an int, not {type(number).__name__}")
    if not 0 <= number < 1 << bits:
        raise ValueError(f"{what} must be in 0..2**{bits}-1, not {number}")
    return int(number)


def _text(text, what: str, optional: bool = False) -> Optional[str]:
    """The str itself (or None where None is allowed); anything else is refused."""
    if text is None and optional:
        return None
    if not isinstance(text, str):
        raise TypeError(f"{what} must be str{' or None' if optional else ''}, not {type(text).__name__}")
    if "\0" in text:
        raise ValueError(f"{what} holds a zero character")
    return text


def _path(path) -> str:
    """A path as str: str or os.PathLike giving str (bytes paths are refused)."""
    if not isinstance(path, (str, os.PathLike)):
        raise TypeError(f"path must be str or os.PathLike, not {type(path).__name__}")
    return _text(os.fspath(path), "path")


def wide(text):
    """A zero-terminated UTF-16 buffer for a W export, None for None; an int below 0x10000
    is passed on as a string-resource number."""
    if text is None or (isinstance(text, int) and 0 <= text < 0x10000):
        return text
    if not isinstance(text, str):
        raise TypeError(f"a wide text is str, not {type(text).__name__}")
    data = text.encode("utf-16-le", errors="surrogatepass") + b"\0\0"
    return ctypes.create_string_buffer(data, len(data))


def narrow(text):
    """Bytes for an A export: each character below U+0100 as the byte of its value."""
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


def _read_sized(name: str, measure: Callable[[], Optional[int]],
                fetch: Callable[[int], Tuple[bool, object, int]]):
    """A result of any length: measure() gives the units it needs (None: nothing there),
    fetch(units) reads it into a buffer of that size and gives (success, result, last
    error). A fetch that fails is measured again and tried once more when the result grew
    meanwhile; else it raises with the fetch's error."""
    units = measure()
    for retried in (False, True):
        if units is None:
            return None
        ok, result, code = fetch(units)
        if ok:
            return result
        grown = measure()
        if retried or (grown is not None and grown <= units):
            raise KPError(code, name)
        units = grown


# ---- Calls and their last error ----

class _LastError:
    """The thread's last error around one call: cleared before it, read right after it."""

    def __init__(self, read: Callable[[], int], write: Callable[[int], object]):
        self.read = read
        self.write = write

    def call(self, function, *args):
        """The export's result and the last error it left (0 when it gave none)."""
        self.write(0)
        result = function(*args)
        return result, self.read()

    def keeping(self, function, *args):
        """Calls without changing the last error, for what may run between a call and
        the reading of its error (a key closed by the garbage collector)."""
        saved = self.read()
        try:
            function(*args)
        finally:
            self.write(saved)


class _Library:
    def __init__(self, raw: _Raw, last_error: _LastError):
        self.raw = raw
        self._last_error = last_error

    def _call(self, name: str, *args):
        return self._last_error.call(getattr(self.raw, name), *args)

    def _run(self, name: str, *args):
        """The export's result; a zero or null result raises KPError."""
        result, code = self._call(name, *args)
        if not result:
            raise KPError(code, name)
        return result


# ---- The file library ----

PathArg = Union[str, "os.PathLike[str]"]


class FileLibrary(_Library):
    """KPFileop64: files, directories, path names and known folders. Paths are absolute
    Windows paths (C:\\..., \\\\server\\share\\...) as str or os.PathLike."""

    def copy_file(self, existing: PathArg, new: PathArg, fail_if_exists: bool = False) -> None:
        """Copies `existing` to `new`, replacing a file there unless `fail_if_exists`.
        Raises KPError (80 when `new` exists and `fail_if_exists` is true)."""
        self._run("KP_CopyFileW", wide(_path(existing)), wide(_path(new)), int(bool(fail_if_exists)))

    def delete_file(self, path: PathArg) -> None:
        """Deletes one file (a link as the link). Raises KPError (2 when missing)."""
        self._run("KP_DeleteFileW", wide(_path(path)))

    def file_exists(self, path: PathArg) -> bool:
        """True when a file or directory is there (also when access is denied)."""
        return bool(self.raw.KP_FileExistW(wide(_path(path))))

    def dir_exists(self, path: PathArg) -> bool:
        """True when a directory is there."""
        return bool(self.raw.KP_DirExistW(wide(_path(path))))

    def create_directory(self, path: PathArg) -> bool:
        """Creates the directory and its missing parents. Returns True when it created
        one, False (no error) when the whole path exists already. Raises KPError."""
        result, code = self._call("KP_CreateDirectoryW", wide(_path(path)), None)
        if result:
            return True
        if self.dir_exists(path):
            return False
        raise KPError(code, "KP_CreateDirectoryW")

    def is_dir_empty(self, path: PathArg) -> bool:
        """True when the directory holds nothing but dot entries, and also for a path that
        cannot be listed (missing, a file)."""
        return bool(self.raw.KP_IsDirEmptyW(wide(_path(path))))

    def delete_directory(self, path: PathArg, force: bool = False) -> None:
        """Deletes the directory with its contents. With `force` false a directory that is
        not empty is left in place without an error. Raises KPError."""
        self._run("KP_DeleteDirectoryW", wide(_path(path)), int(bool(force)), None, None)

    def _get_part(self, name: str, path: PathArg) -> str:
        text = wide(_path(path))

        def measure():
            length = c_uint64(0)
            self._run(name, text, None, byref(length))
            return length.value + 1

        def fetch(units):
            buffer = _text_buffer(units)
            ok, code = self._call(name, text, buffer, byref(c_uint64(units)))
            return ok, read_wide(ctypes.addressof(buffer)), code

        return _read_sized(name, measure, fetch)

    def get_file_ext(self, path: PathArg) -> str:
        """What follows the last '.' (the whole path when there is none). Text only."""
        return self._get_part("KP_GetFileExtW", path)

    def get_file_name(self, path: PathArg) -> str:
        """What follows the last '\\' (the whole path when there is none). Text only."""
        return self._get_part("KP_GetFileNameW", path)

    def _remove_part(self, name: str, path: PathArg) -> str:
        buffer = wide(_path(path))
        self._run(name, buffer, len(buffer) // 2)
        return read_wide(ctypes.addressof(buffer))

    def remove_ext(self, path: PathArg) -> str:
        """The path cut before its last '.'. Text only; raises KPError."""
        return self._remove_part("KP_RemoveExtW", path)

    def remove_file_name(self, path: PathArg) -> str:
        """The path cut before its last '\\'. Text only; raises KPError."""
        return self._remove_part("KP_RemoveFileNameW", path)

    def known_folders(self) -> List[Tuple[str, str]]:
        """[(canonical name, path)] of every known folder that has a path. Raises KPError."""
        folders = []

        def collect(_user, folder):
            folders.append((read_wide(folder.contents.name), read_wide(folder.contents.path)))

        result, code = self._call("KP_EnumerateKnownFoldersW", KNOWN_FOLDER_CALLBACK(collect), None)
        if result != 0:  # 0 is success here
            raise KPError(code, "KP_EnumerateKnownFoldersW")
        return folders


# ---- Registry keys ----

class Key:
    """An open registry key of the caller's: closed by close(), at the end of a `with`
    block, or when collected. A closed key used again raises ValueError.

    int(key) and `key.handle` give the raw handle; the raw exports take the Key itself.
    """

    def __init__(self, handle: int, close: Callable[[int], None]):
        self._handle: Optional[int] = handle
        self._close = close

    @property
    def handle(self) -> int:
        """The raw handle. Raises ValueError when the key is closed."""
        if self._handle is None:
            raise ValueError("operation on a closed key")
        return self._handle

    _as_parameter_ = handle

    @property
    def closed(self) -> bool:
        """True once the key is closed (or detached)."""
        return self._handle is None

    def close(self) -> None:
        """Closes the handle; closing again does nothing."""
        handle, self._handle = self._handle, None
        if handle is not None:
            self._close(handle)

    def detach(self) -> int:
        """Gives up the handle without closing it: returns it, the key is closed."""
        handle, self._handle = self.handle, None
        return handle

    def __int__(self) -> int:
        return self.handle

    def __enter__(self) -> Key:
        self.handle  # a closed key cannot begin a block
        return self

    def __exit__(self, *_exception) -> None:
        self.close()

    def __del__(self):
        # Uses only what the object holds, so it also runs at interpreter shutdown.
        if getattr(self, "_handle", None) is not None:
            self.close()

    def __repr__(self) -> str:
        state = "closed" if self._handle is None else f"handle=0x{self._handle:x}"
        return f"<kplibs.Key {state}>"


KeyArg = Union[Key, int]


def _key(key: KeyArg):
    """What a call passes for a key: a Key's handle, or a root or raw handle (an int)."""
    if isinstance(key, Key):
        return key.handle
    return _unsigned(key, 64, "key")


# ---- The registry library ----

class RegistryLibrary(_Library):
    """KPRegistry64: keys and values. Every method takes the key to work on first (a Key,
    a predefined root or a raw handle); where `subkey` is taken, None means the key
    itself, and a `value` of None is the key's unnamed value. Failures raise KPError."""

    def __init__(self, raw: _Raw, last_error: _LastError, heap: "_Heap"):
        super().__init__(raw, last_error)
        self._heap = heap

    def _names_of(self, key, subkey, value=...):
        """The key's handle and the wide names of a sub-key (and value). The unnamed value
        goes as the empty name, never as NULL: a NULL value name makes the deletion
        export delete the key's whole tree."""
        names = (_key(key), wide(_text(subkey, "subkey", optional=True)))
        if value is ...:
            return names
        value = _text(value, "value", optional=True)
        return names + (wide("" if value is None else value),)

    def _close_handle(self, handle: int) -> None:
        self._last_error.keeping(self.raw.KPREG_CloseW, handle)

    def _new_key(self, name: str, *args) -> Key:
        return Key(self._run(name, *args), self._close_handle)

    def open_key(self, key: KeyArg, subkey: Optional[str] = None, access: int = KEY_READ) -> Key:
        """Opens an existing sub-key (None: the key itself) with `access`.
        Returns a Key. Raises KPError (2 for a missing key)."""
        return self._new_key("KPREG_OpenW", *self._names_of(key, subkey), _unsigned(access, 32, "access"))

    def create_key(self, key: KeyArg, subkey: Optional[str] = None, access: int = KEY_ALL_ACCESS) -> Key:
        """Opens the sub-key, creating it (and its parents) when missing.
        Returns a Key. Raises KPError."""
        return self._new_key("KPREG_CreateW", *self._names_of(key, subkey), _unsigned(access, 32, "access"))

    def connect(self, root: int, machine: Optional[str] = None) -> Key:
        """Connects to a predefined root key of `machine` (None: this computer).
        Returns a Key. Raises KPError (53 for an unknown machine)."""
        return self._new_key("KPREG_ConnectW", _key(root), wide(_text(machine, "machine", optional=True)))

    open = open_key  # the older names
    create = create_key

    def close(self, key: KeyArg) -> None:
        """Closes a Key (as key.close()) or a raw handle."""
        if isinstance(key, Key):
            key.close()
        else:
            self._close_handle(_key(key))

    def delete_sub_keys(self, key: KeyArg) -> None:
        """Removes every sub-key of the key with everything below it; the key and its
        values stay. Raises KPError."""
        self._run("KPREG_DeleteSubKeysW", _key(key))

    def delete_key(self, key: KeyArg, subkey: Optional[str]) -> None:
        """Deletes the sub-key with its whole tree (None: the key itself). Raises KPError."""
        self._run("KPREG_DeletelKeyW", *self._names_of(key, subkey), None)  # the only NULL value name

    def delete_value(self, key: KeyArg, subkey: Optional[str], value: Optional[str]) -> None:
        """Deletes one value of the sub-key (None: the unnamed value); the sub-key stays.
        Raises KPError."""
        self._run("KPREG_DeletelKeyW", *self._names_of(key, subkey, value))

    def save_number(self, key: KeyArg, subkey: Optional[str], value: Optional[str], number: int) -> None:
        """Stores `number` (0..2**32-1) as REG_DWORD. Raises ValueError, KPError."""
        self._run("KPREG_SaveNumberW", *self._names_of(key, subkey, value), _unsigned(number, 32, "number"))

    def save_string(self, key: KeyArg, subkey: Optional[str], value: Optional[str], text: str) -> None:
        """Stores `text` as REG_SZ. Raises KPError."""
        self._run("KPREG_SaveStringW", *self._names_of(key, subkey, value), wide(_text(text, "text")))

    def save_expanded_string(self, key: KeyArg, subkey: Optional[str], value: Optional[str], text: str) -> None:
        """Stores `text` as REG_EXPAND_SZ, unexpanded. Raises KPError."""
        self._run("KPREG_SaveExpandedStringW", *self._names_of(key, subkey, value), wide(_text(text, "text")))

    def save_multi_string(self, key: KeyArg, subkey: Optional[str], value: Optional[str],
                          texts: Iterable[str]) -> None:
        """Stores a list of texts, none of them empty, as REG_MULTI_SZ.
        Raises TypeError (a str in place of the list), ValueError (an empty text), KPError."""
        if isinstance(texts, str):
            raise TypeError("texts must be a list of str, not a str")
        texts = [_text(t, "each text") for t in texts]
        if not all(texts):
            raise ValueError("the texts of a multi-string are not empty")
        joined = "".join(t + "\0" for t in texts)  # wide() adds the closing zero
        self._run("KPREG_SaveMultiStringW", *self._names_of(key, subkey, value), wide(joined))

    def save_binary(self, key: KeyArg, subkey: Optional[str], value: Optional[str], data: bytes) -> None:
        """Stores the bytes of `data` (any bytes-like object) as REG_BINARY. Raises KPError."""
        data = bytes(memoryview(data))
        _unsigned(len(data), 32, "the data's size")
        buffer = ctypes.create_string_buffer(data, max(len(data), 1))
        self._run("KPREG_SaveBinaryW", *self._names_of(key, subkey, value), buffer, len(data))

    def load_number(self, key: KeyArg, subkey: Optional[str], value: Optional[str]) -> int:
        """A REG_DWORD value. Raises KPError (another type or a missing value)."""
        number = c_uint32(0)
        self._run("KPREG_LoadNumberW", *self._names_of(key, subkey, value), byref(number))
        return number.value

    def load_string(self, key: KeyArg, subkey: Optional[str], value: Optional[str]) -> str:
        """The first text of a string value (REG_SZ, REG_EXPAND_SZ unexpanded, ...), of
        any length. Raises KPError (2 for a missing value)."""
        names = self._names_of(key, subkey, value)

        def measure():
            # The stored bytes, and room for the terminators the load adds where missing.
            return self._value_info(*names)[1] // 2 + 2

        def fetch(units):
            buffer = _text_buffer(units)
            ok, code = self._call("KPREG_LoadStringW", *names, buffer, units)
            return ok, read_wide(ctypes.addressof(buffer)), code

        return _read_sized("KPREG_LoadStringW", measure, fetch)

    def _load_new_string_units(self, key, subkey, value) -> str:
        block, length = c_void_p(), c_uint32(0)
        self._run("KPREG_LoadNewStringW", *self._names_of(key, subkey, value), byref(block), byref(length))
        try:
            return read_wide(block.value, length.value // 2)
        finally:
            self._heap.free(block.value)

    def load_new_string(self, key: KeyArg, subkey: Optional[str], value: Optional[str]) -> str:
        """As load_string, through a block the library allocates (freed here)."""
        return self._load_new_string_units(key, subkey, value).split("\0", 1)[0]

    def load_multi_string(self, key: KeyArg, subkey: Optional[str], value: Optional[str]) -> List[str]:
        """The texts of a REG_MULTI_SZ value, up to the empty text that ends the list."""
        units = self._load_new_string_units(key, subkey, value)
        return list(itertools.takewhile(bool, units.split("\0")))

    def load_binary(self, key: KeyArg, subkey: Optional[str], value: Optional[str], capacity: int) -> bytes:
        """`capacity` bytes: the REG_BINARY value, zero-filled to the buffer's size (the
        export does not tell how many it read). Raises KPError when it is larger."""
        capacity = _unsigned(capacity, 32, "capacity")
        buffer = ctypes.create_string_buffer(max(capacity, 1))
        self._run("KPREG_LoadBinaryW", *self._names_of(key, subkey, value), buffer, capacity)
        return buffer.raw[:capacity]

    def load_new_binary(self, key: KeyArg, subkey: Optional[str], value: Optional[str]) -> bytes:
        """A REG_BINARY value of any size. Raises KPError."""
        block, size = c_void_p(), c_uint32(0)
        self._run("KPREG_LoadNewBinaryW", *self._names_of(key, subkey, value), byref(block), byref(size))
        try:
            return ctypes.string_at(block.value, size.value) if size.value else b""
        finally:
            self._heap.free(block.value)

    def _entry(self, name: str, handle, subkey, index: int, with_type: bool):
        """The index-th name (with its type), or None past the last one."""
        length, kind = c_uint32(0), c_uint32(0)
        tail = [byref(kind)] if with_type else []

        def measure():
            ok, code = self._call(name, handle, subkey, index, None, 0, byref(length), *tail)
            if ok:
                return length.value + 1
            if code == ERROR_NO_MORE_ITEMS:
                return None
            raise KPError(code, name)

        def fetch(units):
            buffer = _text_buffer(units)
            ok, code = self._call(name, handle, subkey, index, buffer, units, byref(length), *tail)
            text = read_wide(ctypes.addressof(buffer), length.value) if ok else None
            return ok, ((text, kind.value) if with_type else text), code

        return _read_sized(name, measure, fetch)

    def _names(self, name: str, key, subkey, with_type: bool) -> list:
        handle, sub = self._names_of(key, subkey)
        found = []
        for index in itertools.count():
            entry = self._entry(name, handle, sub, index, with_type)
            if entry is None:
                return found
            found.append(entry)

    def enum_sub_keys(self, key: KeyArg, subkey: Optional[str] = None) -> List[str]:
        """The names of the key's sub-keys, in the system's order. Raises KPError."""
        return self._names("KPREG_EnumSubKeyW", key, subkey, False)

    def enum_values(self, key: KeyArg, subkey: Optional[str] = None) -> List[Tuple[str, int]]:
        """(name, type) of every value of the key; the unnamed value has the name "".
        Raises KPError."""
        return self._names("KPREG_EnumValueW", key, subkey, True)

    def _value_info(self, handle, subkey, value) -> Tuple[int, int]:
        kind, size = c_uint32(0), c_uint32(0)
        self._run("KPREG_QueryValueW", handle, subkey, value, byref(kind), byref(size))
        return kind.value, size.value

    def query_value(self, key: KeyArg, subkey: Optional[str], value: Optional[str]) -> Optional[Tuple[int, int]]:
        """(type, size in bytes) of the value, or None when it does not exist. Raises
        KPError for other failures."""
        try:
            return self._value_info(*self._names_of(key, subkey, value))
        except KPError as error:
            if error.winerror == ERROR_FILE_NOT_FOUND:
                return None
            raise

    def save_qword(self, key: KeyArg, subkey: Optional[str], value: Optional[str], number: int) -> None:
        """Stores `number` (0..2**64-1) as REG_QWORD. Raises ValueError, KPError."""
        self._run("KPREG_SaveQwordW", *self._names_of(key, subkey, value), _unsigned(number, 64, "number"))

    def load_qword(self, key: KeyArg, subkey: Optional[str], value: Optional[str]) -> int:
        """A REG_QWORD value. Raises KPError (13 for another type, 2 when missing)."""
        number = c_uint64(0)
        self._run("KPREG_LoadQwordW", *self._names_of(key, subkey, value), byref(number))
        return number.value

    def delete_key_if_empty(self, key: KeyArg, subkey: Optional[str]) -> bool:
        """Deletes the sub-key (None: the key itself) when it has no sub-keys and no
        values. Returns True when deleted, False when not empty. Raises KPError."""
        result, code = self._call("KPREG_DeleteKeyIfEmptyW", *self._names_of(key, subkey))
        if result:
            return True
        if code == ERROR_KEY_HAS_CHILDREN:
            return False
        raise KPError(code, "KPREG_DeleteKeyIfEmptyW")

    def export_key(self, key: KeyArg, file: PathArg) -> None:
        """Saves the key with its sub-tree to a new hive file. Raises KPError with the
        export's own code (183 for an existing file, 1300 without the backup privilege)."""
        code = self.raw.KPREG_ExportKeyW(_key(key), wide(_path(file)), None)
        if code:
            raise KPError(code, "KPREG_ExportKeyW")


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
    """Both libraries: `files` (KPFileop64) and `registry` (KPRegistry64); `layer` is the
    Linux build's libw32layer.so (None on Windows), `directory` where they were found
    (None: the system's search path)."""

    def __init__(self, files: FileLibrary, registry: RegistryLibrary, layer=None,
                 directory: Optional[str] = None):
        self.files = files
        self.registry = registry
        self.layer = layer
        self.directory = directory


if _WINDOWS:
    _FILE_LIBRARY, _REGISTRY_LIBRARY, _LAYER, _INSTALLED_DIR = "KPFileop64.dll", "KPRegistry64.dll", None, "bin"
else:
    _FILE_LIBRARY, _REGISTRY_LIBRARY, _LAYER, _INSTALLED_DIR = \
        "libKPFileop64.so", "libKPRegistry64.so", "libw32layer.so", "lib"


def find_directory(directory: Optional[PathArg] = None) -> Optional[str]:
    """The directory load() takes the libraries from (see the module's text), or None for
    the system's search path."""
    if directory is not None:
        return os.fspath(directory)
    if os.environ.get("KP_LIBRARY_DIR"):
        return os.environ["KP_LIBRARY_DIR"]
    here = os.path.dirname(os.path.realpath(__file__))
    prefix = os.path.dirname(os.path.dirname(os.path.dirname(here)))  # <prefix>/share/KPHelpers/python
    for candidate in (here, os.path.join(prefix, _INSTALLED_DIR)):
        if os.path.isfile(os.path.join(candidate, _FILE_LIBRARY)):
            return candidate
    return None


def _open_library(directory: Optional[str], name: str, **options):
    if directory is not None:
        name = os.path.join(directory, name)
    elif _WINDOWS:
        name = ctypes.util.find_library(name) or name  # PATH, which Python's loader skips
    try:
        return (ctypes.WinDLL if _WINDOWS else ctypes.CDLL)(name, **options)
    except OSError as error:
        where = directory or "beside kplibs.py, in the installed layout or on the system path"
        raise OSError(f"cannot load {name} ({where}): {error}") from error


def load(directory: Optional[PathArg] = None) -> Libraries:
    """Loads both libraries.

    Args: `directory` that holds them; None: $KP_LIBRARY_DIR, else beside this module,
    else the installed layout, else the system's search path.
    Returns: Libraries, with `files` and `registry`.
    Raises: OSError when a library cannot be loaded.
    """
    directory = find_directory(directory)
    if _WINDOWS:
        # ctypes keeps each call's last error, safe from what Python itself calls after it.
        files = _open_library(directory, _FILE_LIBRARY, use_last_error=True)
        registry = _open_library(directory, _REGISTRY_LIBRARY, use_last_error=True)
        layer, heap = None, _Heap(ctypes.WinDLL("kernel32"))
        last_error = _LastError(ctypes.get_last_error, ctypes.set_last_error)
    else:
        # Loaded first and globally, so that the .so files find it whatever the library path.
        layer = _open_library(directory, _LAYER, mode=ctypes.RTLD_GLOBAL)
        files = _open_library(directory, _FILE_LIBRARY)
        registry = _open_library(directory, _REGISTRY_LIBRARY)
        heap = _Heap(layer)
        layer.GetLastError.restype = c_uint32
        layer.GetLastError.argtypes = []
        layer.SetLastError.restype = None
        layer.SetLastError.argtypes = [c_uint32]
        # The layer's own, per thread: ctypes' use_last_error is for Windows only.
        last_error = _LastError(layer.GetLastError, layer.SetLastError)
    return Libraries(FileLibrary(_Raw(files, FILE_EXPORTS, _FILE_WIDE_ONLY), last_error),
                     RegistryLibrary(_Raw(registry, REGISTRY_EXPORTS), last_error, heap),
                     layer, directory)
