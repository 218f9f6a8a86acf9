"""Each family of the libraries from Python: python3 example.py [LIBRARY_DIRECTORY].

On Windows it works on C:\\kp-python-example and HKCU\\Software\\KPPythonExample; on the
Linux build on the layer's drive C (W32LAYER_DRIVE_C, else a sandbox of the layer)."""

import sys

import kplibs

libs = kplibs.load(sys.argv[1] if len(sys.argv) > 1 else None)
files, registry = libs.files, libs.registry
root = r"C:\kp-python-example"
key = r"Software\KPPythonExample"
HKCU = kplibs.HKEY_CURRENT_USER

# Path names: text only.
print("extension:", files.get_file_ext(r"C:\dir\report.txt"))
print("file name:", files.get_file_name(r"C:\dir\report.txt"))
print("without extension:", files.remove_ext(r"C:\dir\report.txt"))

# Directories and files.
files.create_directory(root + r"\sub")
print("directory exists:", files.dir_exists(root + r"\sub"), "empty:", files.is_dir_empty(root + r"\sub"))

# Known folders: the first few.
for name, path in files.known_folders()[:3]:
    print("known folder:", name, path)

# Registry values and a key export.
registry.save_string(HKCU, key, "Greeting", "hello")
registry.save_number(HKCU, key, "Count", 3)
registry.save_binary(HKCU, key, "Bytes", b"\x01\x02")
registry.save_multi_string(HKCU, key, "List", ["one", "two"])
print("Greeting:", registry.load_string(HKCU, key, "Greeting"))
print("Count:", registry.load_number(HKCU, key, "Count"))
print("List:", registry.load_multi_string(HKCU, key, "List"))
print("Bytes:", registry.load_new_binary(HKCU, key, "Bytes").hex())
registry.save_qword(HKCU, key, "Installed", 1735084800)
with registry.create_key(HKCU, key + r"\Components\Core"):
    pass  # created; closed at the end of the block
print("sub-keys:", registry.enum_sub_keys(HKCU, key))
for name, kind in registry.enum_values(HKCU, key):
    print("value:", name, "type", kind, "size", registry.query_value(HKCU, key, name)[1])
print("Installed:", registry.load_qword(HKCU, key, "Installed"))
# An uninstaller removes a shared key only when nothing is left in it.
print("Components deleted while not empty:", registry.delete_key_if_empty(HKCU, key + r"\Components"))
registry.delete_key(HKCU, key + r"\Components\Core")
print("Components deleted once empty:", registry.delete_key_if_empty(HKCU, key + r"\Components"))
with registry.open_key(HKCU, key) as opened:
    try:
        registry.export_key(opened, root + r"\export.hiv")
        print("exported:", files.file_exists(root + r"\export.hiv"))
    except kplibs.KPError as error:
        print("export refused:", error)

# Failures raise KPError, an OSError with the system's code.
try:
    registry.open_key(HKCU, key + r"\Missing")
except OSError as error:
    print("open refused:", error.winerror, error.errno, error.function)

# Clean up what the example made.
registry.delete_key(HKCU, key)
files.delete_directory(root, force=True)
print("cleaned up:", not files.dir_exists(root))
