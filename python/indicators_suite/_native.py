"""Finding, loading and binding the native libraries through ctypes.

The package carries its libraries and the batch runner in its own folder
``lib`` (build.json names it; the installer writes it). The environment
variable INDICATORS_SUITE_LIBRARY_FOLDER, read in every process, names
another folder; use_library_folder() another still, in this process.

The descriptions come from the batch runner, which holds the host
simulator's. The exports are bound with the argument and result types of
those descriptions, never restated here.

A library keeps its instances in a table that is not made for two threads
at once. So the streaming calls hold the interpreter lock (one after the
other, whatever the threads). A batch run releases it: with bars fed once
it is the library's whole-series entry, linked into the batch runner, which
keeps no table and loads no library file, so runs in several threads never
meet each other or a streaming instance; with forming bars it works in a
private copy of the library file, loaded for that run alone.
"""

import atexit
import ctypes
import itertools
import json
import os
import shutil
import sys
import tempfile
import threading
from pathlib import Path

from .errors import BatchError, LibraryNotFoundError

_HERE = Path(__file__).resolve().parent
_WINDOWS = sys.platform == "win32"
_BITS32 = ctypes.sizeof(ctypes.c_void_p) == 4

#: Environment variable naming the folder of the libraries and the batch
#: runner, instead of the package's own.
FOLDER_VARIABLE = "INDICATORS_SUITE_LIBRARY_FOLDER"


def _read_build():
    path = _HERE / "build.json"
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        raise LibraryNotFoundError(
            f"{path} is missing: install the package (pip install ./python) rather than importing its sources"
        ) from None


BUILD = _read_build()
VERSION = BUILD["version"]

_folder_override = None


def use_library_folder(folder):
    """Loads libraries (and the batch runner) from `folder` from now on, in
    this process; None returns to INDICATORS_SUITE_LIBRARY_FOLDER or the
    package's own folder. Libraries already loaded stay loaded."""
    global _folder_override
    _folder_override = None if folder is None else Path(folder)


def library_folder():
    if _folder_override is not None:
        return _folder_override
    if os.environ.get(FOLDER_VARIABLE):
        return Path(os.environ[FOLDER_VARIABLE])
    return _HERE / BUILD["libraryFolder"]


def file_name(stem):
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


def _existing(path):
    if not path.is_file():
        raise LibraryNotFoundError(
            f"{path} not found: install the package, or name the folder that holds the libraries with "
            f"{FOLDER_VARIABLE} or use_library_folder()")
    return path


def _load(path, loader):
    key = (str(path), loader)
    if key not in _loaded:
        _loaded[key] = loader(str(_existing(path)))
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
    and the identifiers of the streaming instances living in it (-1, -2,
    ...; one given back by a discarded instance is taken again, and its
    INIT restarts it)."""

    def __init__(self, desc):
        self.desc = desc
        self.path = library_folder() / file_name(desc["name"])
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


class _PrivateCopies:
    """Copies of the library files, each used by one batch run at a time:
    a file loaded under a path of its own is a library of its own, with its
    own table of instances."""

    def __init__(self):
        self._lock = threading.Lock()
        self._free = {}
        self._folder = None

    def take(self, original):
        original = _existing(original)
        key = str(original)
        with self._lock:
            free = self._free.setdefault(key, [])
            if free:
                return free.pop()
            if self._folder is None:
                self._folder = tempfile.mkdtemp(prefix="indicators_suite-")
                atexit.register(shutil.rmtree, self._folder, True)
            copy = Path(tempfile.mkstemp(dir=self._folder, prefix=original.stem + "-", suffix=original.suffix)[1])
        shutil.copyfile(original, copy)
        return copy

    def give_back(self, original, copy):
        with self._lock:
            self._free[str(original)].append(copy)


private_copies = _PrivateCopies()


class BatchRunner:
    """The batch runner's C interface (batch/batch_runner.h)."""

    OK = 0
    REFUSED = 2
    FLOAT32 = 1
    _ERROR_SIZE = 4096

    def __init__(self):
        path = library_folder() / file_name("suite_batch")
        held = _load(path, ctypes.PyDLL)  # short calls, the interpreter lock held
        released = _load(path, ctypes.CDLL)  # runs, the lock released
        size_t, p, char_p, f32 = ctypes.c_size_t, ctypes.POINTER, ctypes.c_char_p, ctypes.c_float
        floats = p(ctypes.c_float)
        self._describe = _bind(held, "suite_batch_describe", ctypes.c_int, [
            char_p, size_t, p(size_t), char_p, size_t])
        self._columns = _bind(held, "suite_batch_columns", ctypes.c_int, [
            char_p, size_t, char_p, char_p, size_t, p(ctypes.c_int32), size_t, p(size_t), char_p, size_t])
        self._check_prices = _bind(released, "suite_batch_check_prices", ctypes.c_int, [
            char_p, floats, floats, floats, floats, size_t, size_t, p(size_t), char_p, size_t, char_p, size_t])
        self._run = _bind(released, "suite_batch_run", ctypes.c_int, [
            char_p, char_p, size_t, p(ctypes.c_double), size_t, char_p, ctypes.c_int32, floats, floats, floats,
            floats, size_t, p(ctypes.c_void_p), size_t, char_p, size_t])
        self._series = _bind(released, "suite_batch_series", ctypes.c_int, [
            char_p, size_t, p(ctypes.c_double), size_t, char_p, floats, floats, floats, floats, size_t, size_t,
            p(ctypes.c_void_p), size_t, char_p, size_t])
        self._warm_up = _bind(held, "suite_batch_warm_up", ctypes.c_int, [
            char_p, p(ctypes.c_double), size_t, p(ctypes.c_int64), char_p, size_t])
        self._open = _bind(held, "suite_batch_open", ctypes.c_int, [
            char_p, char_p, char_p, ctypes.c_int32, p(ctypes.c_void_p), char_p, size_t])
        self.close = _bind(held, "suite_batch_close", None, [ctypes.c_void_p])
        self.readings = _bind(held, "suite_batch_readings", ctypes.c_void_p, [ctypes.c_void_p])
        self.step = _bind(held, "suite_batch_step", ctypes.c_int, [ctypes.c_void_p, ctypes.c_int32, f32, f32, f32, f32])
        self.record = _bind(held, "suite_batch_record", ctypes.c_int, [
            ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, f32, f32, f32, f32])
        self._history = _bind(held, "suite_batch_history", ctypes.c_int, [
            ctypes.c_void_p, ctypes.c_void_p, size_t, p(size_t)])
        self._column_cache = {}

    def _check(self, status, error):
        if status != self.OK:
            raise BatchError(error.value.decode("utf-8", "replace"))

    def describe(self):
        """{"libraries": [...], "readings": [...]} (batch_runner.h)."""
        needed = ctypes.c_size_t()
        error = ctypes.create_string_buffer(self._ERROR_SIZE)
        self._check(self._describe(None, 0, ctypes.byref(needed), error, len(error)), error)
        text = ctypes.create_string_buffer(needed.value)
        self._check(self._describe(text, len(text), ctypes.byref(needed), error, len(error)), error)
        return json.loads(text.value.decode("utf-8"))

    def warm_up(self, name, params):
        """The library's warm-up in bars for INIT's values `params` (all but
        the identifier), or None where it never ends."""
        values = (ctypes.c_double * max(len(params), 1))(*params)
        bars = ctypes.c_int64()
        error = ctypes.create_string_buffer(self._ERROR_SIZE)
        self._check(self._warm_up(name.encode(), values, len(params), ctypes.byref(bars), error, len(error)), error)
        return None if bars.value == 2**63 - 1 else bars.value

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

    def check_prices(self, name, prices, start=0):
        """(index, problem) of the first bar from `start` on that the price
        rule refuses, or (len, "") when there is none."""
        floats = ctypes.POINTER(ctypes.c_float)
        found = ctypes.c_size_t()
        problem = ctypes.create_string_buffer(256)
        error = ctypes.create_string_buffer(self._ERROR_SIZE)
        o, h, l, c = (p.ctypes.data_as(floats) for p in prices)
        self._check(self._check_prices(name.encode(), o, h, l, c, len(prices[0]), start, ctypes.byref(found),
                                       problem, len(problem), error, len(error)), error)
        return found.value, problem.value.decode("utf-8")

    def run(self, name, path, params, multipliers, forming, prices, arrays):
        """Runs one instance over the float32 arrays `prices` (open, high, low,
        close) into `arrays`, one numpy array per column; the interpreter
        lock is released meanwhile."""
        floats = ctypes.POINTER(ctypes.c_float)
        values = (ctypes.c_double * max(len(params), 1))(*params)
        pointers = (ctypes.c_void_p * max(len(arrays), 1))(*[a.ctypes.data for a in arrays])
        error = ctypes.create_string_buffer(self._ERROR_SIZE)
        o, h, l, c = (p.ctypes.data_as(floats) for p in prices)
        self._check(self._run(name.encode(), os.fsencode(str(path)), 1, values, len(params), multipliers.encode(),
                              forming, o, h, l, c, len(prices[0]), pointers, len(arrays), error, len(error)), error)

    def series(self, name, params, multipliers, prices, arrays, threads=0):
        """run() with every bar fed once, by the library's whole-series
        entry: no library file, the same bits. `threads`: the threads the
        run may use (0: the entry chooses; 1: this one alone, for runs made
        many at a time)."""
        floats = ctypes.POINTER(ctypes.c_float)
        values = (ctypes.c_double * max(len(params), 1))(*params)
        pointers = (ctypes.c_void_p * max(len(arrays), 1))(*[a.ctypes.data for a in arrays])
        error = ctypes.create_string_buffer(self._ERROR_SIZE)
        o, h, l, c = (p.ctypes.data_as(floats) for p in prices)
        self._check(self._series(name.encode(), 1, values, len(params), multipliers.encode(), o, h, l, c,
                                 len(prices[0]), threads, pointers, len(arrays), error, len(error)), error)

    def open(self, name, path, multipliers, ident):
        """A streamer (batch_runner.h) of instance `ident` of the library
        loaded from `path`."""
        handle = ctypes.c_void_p()
        error = ctypes.create_string_buffer(self._ERROR_SIZE)
        self._check(self._open(name.encode(), os.fsencode(str(path)), multipliers.encode(), ident,
                               ctypes.byref(handle), error, len(error)), error)
        return handle

    #: One event of a streamer's history (batch_runner.h).
    EVENT = "=ii4f"
    _EVENT_SIZE = 24

    def history(self, streamer):
        """The streamer's history as bytes, EVENT after EVENT."""
        count = ctypes.c_size_t()
        if self._history(streamer, None, 0, ctypes.byref(count)) != self.OK:
            raise BatchError("the history could not be read")
        events = ctypes.create_string_buffer(count.value * self._EVENT_SIZE)
        if self._history(streamer, events, count.value, ctypes.byref(count)) != self.OK:
            raise BatchError("the history could not be read")
        return events.raw


_runners = {}


def batch_runner():
    key = str(library_folder())
    if key not in _runners:
        _runners[key] = BatchRunner()
    return _runners[key]


_described = batch_runner().describe()
DESCRIPTIONS = _described["libraries"]
#: Per library name: what its readings mean (batch_runner.h, suite_batch_describe).
READINGS = {r["name"]: r for r in _described["readings"]}
del _described
