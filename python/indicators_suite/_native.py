"""Finding, loading and binding the native libraries through ctypes.

The exports are bound with the argument and result types of the library's
description (descriptions.json, written by the build), never restated here.
Every call holds the interpreter lock: a library's instances are not made
to be called from two threads at once, and holding the lock keeps the calls
of all Python threads (streaming and batch alike) one after the other.
"""

import ctypes
import itertools
import json
import os
import sys
from pathlib import Path

from .errors import BatchError, LibraryNotFoundError

_HERE = Path(__file__).resolve().parent
_WINDOWS = sys.platform == "win32"
_BITS32 = ctypes.sizeof(ctypes.c_void_p) == 4

#: Environment variable naming the folder of the libraries and the batch
#: runner, instead of the build's (build.json).
FOLDER_VARIABLE = "INDICATORS_SUITE_LIBRARY_FOLDER"


def _read_json(name):
    path = _HERE / name
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        raise LibraryNotFoundError(
            f"{path} is missing: the package is staged by the suite's build (cmake --build build)") from None


DESCRIPTIONS = _read_json("descriptions.json")["libraries"]

_folder_override = None


def use_library_folder(folder):
    """Loads libraries (and the batch runner) from `folder` from now on;
    None returns to the environment variable or the build's folder. Libraries
    already loaded stay loaded."""
    global _folder_override
    _folder_override = None if folder is None else Path(folder)


def library_folder():
    if _folder_override is not None:
        return _folder_override
    if os.environ.get(FOLDER_VARIABLE):
        return Path(os.environ[FOLDER_VARIABLE])
    return Path(_read_json("build.json")["libraryFolder"])


def _file_name(stem):
    return f"{stem}.dll" if _WINDOWS else f"lib{stem}.so"


if _WINDOWS and _BITS32:
    # The 32-bit exports use __stdcall (what WinDLL binds), here with the
    # interpreter lock held during the call.
    class _ExportLoader(ctypes.CDLL):
        _func_flags_ = ctypes._FUNCFLAG_STDCALL | ctypes._FUNCFLAG_PYTHONAPI
else:
    # The C convention (what CDLL binds), with the interpreter lock held.
    _ExportLoader = ctypes.PyDLL

_loaded = {}


def _load(path, loader):
    key = (str(path), loader)
    if key not in _loaded:
        if not path.is_file():
            raise LibraryNotFoundError(
                f"{path} not found: build the suite (cmake --build build), or name the folder that holds "
                f"the libraries with {FOLDER_VARIABLE} or use_library_folder()")
        _loaded[key] = loader(str(path))
    return _loaded[key]


_C_TYPES = {"int32": ctypes.c_int32, "bool": ctypes.c_int32, "float32": ctypes.c_float, "float64": ctypes.c_double}


def _bind(module, name, restype, argtypes):
    try:
        fn = getattr(module, name)
    except AttributeError:
        raise LibraryNotFoundError(f"{module._name} does not export {name}") from None
    fn.restype = restype
    fn.argtypes = argtypes
    return fn


class Library:
    """One loaded library: its exports bound as its description types them,
    and the identifiers of the streaming instances living in it.

    Streaming instances take negative identifiers (-1, -2, ...; one given back
    by a discarded instance is taken again, and its INIT restarts it), so they
    never meet the identifiers 1, 2, ... of a batch run in the same loaded
    library."""

    def __init__(self, desc):
        self.desc = desc
        self.path = library_folder() / _file_name(desc["name"])
        module = _load(self.path, _ExportLoader)
        init = desc["init"]
        types = [_C_TYPES[p["type"]] for p in init["params"]]
        types.insert(init["idArgument"], ctypes.c_int32)
        self.init = _bind(module, init["export"], ctypes.c_int32, types)
        data = desc["data"]
        self.data = _bind(module, data["export"], ctypes.c_int32,
                          [ctypes.c_float] * len(data["prices"]) + [ctypes.c_int32, ctypes.c_int32])
        self.calc = _bind(module, desc["calc"]["export"], ctypes.c_int32, [ctypes.c_int32, ctypes.c_int32])
        self.getters = tuple(
            _bind(module, g["export"], _C_TYPES[g["result"]],
                  [ctypes.c_int32] if g["args"] == ["id"] else [ctypes.c_int32, ctypes.c_float, ctypes.c_int32])
            for g in desc["getters"])
        self._new_ids = itertools.count(-1, -1)
        self._free_ids = []

    def take_id(self):
        try:
            return self._free_ids.pop()
        except IndexError:
            return next(self._new_ids)

    def give_back(self, ident):
        self._free_ids.append(ident)


_libraries = {}


def library(desc):
    """The loaded library of this description from the current folder."""
    key = (desc["name"], str(library_folder()))
    if key not in _libraries:
        _libraries[key] = Library(desc)
    return _libraries[key]


class BatchRunner:
    """The batch runner's C interface (batch/batch_runner.h)."""

    OK = 0
    INT32 = 0
    FLOAT32 = 1
    _ERROR_SIZE = 4096

    def __init__(self):
        module = _load(library_folder() / _file_name("suite_batch"), ctypes.PyDLL)
        size_t, p = ctypes.c_size_t, ctypes.POINTER
        self._columns = _bind(module, "suite_batch_columns", ctypes.c_int, [
            ctypes.c_char_p, size_t, ctypes.c_char_p, ctypes.c_char_p, size_t, p(ctypes.c_int32), size_t,
            p(size_t), ctypes.c_char_p, size_t])
        floats = p(ctypes.c_float)
        self._run = _bind(module, "suite_batch_run", ctypes.c_int, [
            ctypes.c_char_p, ctypes.c_char_p, size_t, p(ctypes.c_double), size_t, ctypes.c_char_p,
            ctypes.c_int32, floats, floats, floats, floats, size_t, p(ctypes.c_void_p), size_t,
            ctypes.c_char_p, size_t])
        self._column_cache = {}

    def _check(self, status, error):
        if status != self.OK:
            raise BatchError(error.value.decode("utf-8", "replace"))

    def columns(self, name, multipliers):
        """[(column name, "int32" or "float32"), ...] of a one-instance run."""
        key = (name, multipliers)
        if key not in self._column_cache:
            capacity = 4096
            names = ctypes.create_string_buffer(capacity * 64)
            types = (ctypes.c_int32 * capacity)()
            count = ctypes.c_size_t()
            error = ctypes.create_string_buffer(self._ERROR_SIZE)
            self._check(self._columns(name.encode(), 1, multipliers.encode(), names, len(names), types, capacity,
                                      ctypes.byref(count), error, len(error)), error)
            texts = names.value.decode("utf-8").split("\n") if count.value else []
            self._column_cache[key] = [
                (texts[c], "float32" if types[c] == self.FLOAT32 else "int32") for c in range(count.value)]
        return self._column_cache[key]

    def run(self, name, path, params, multipliers, forming, prices, arrays):
        """Runs one instance over the float32 arrays `prices` (open, high, low,
        close) into `arrays`, one numpy array per column."""
        floats = ctypes.POINTER(ctypes.c_float)
        values = (ctypes.c_double * max(len(params), 1))(*params)
        pointers = (ctypes.c_void_p * max(len(arrays), 1))(*[a.ctypes.data for a in arrays])
        error = ctypes.create_string_buffer(self._ERROR_SIZE)
        o, h, l, c = (p.ctypes.data_as(floats) for p in prices)
        self._check(self._run(name.encode(), os.fsencode(str(path)), 1, values, len(params), multipliers.encode(),
                              forming, o, h, l, c, len(prices[0]), pointers, len(arrays), error, len(error)), error)


_runners = {}


def batch_runner():
    key = str(library_folder())
    if key not in _runners:
        _runners[key] = BatchRunner()
    return _runners[key]
