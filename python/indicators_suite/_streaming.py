"""Streaming classes, one per library, generated from its description: the
platform's way of calling a library, one bar at a time."""

import inspect
import collections
import ctypes
import struct
import weakref

from . import _batch, _native, _values
from .errors import BatchError


class Instance:
    """One instance of a library, created by INIT.

    step(bar, open, high, low, close) is one native call doing DATA, CALC and
    every getter, returning every reading as a named tuple (type(self).Readings);
    replace(open, high, low, close) feeds the bar stepped last again, as it
    still forms. update(bar, *prices) is DATA (a repeated bar number is the
    forming bar), calc(bar) is CALC; both return the library's result.
    Getters that take only the identifier are read-only properties, getters
    that take a bar and a multiplier are methods (bar, multiplier); each is
    named after its export without the module word (<Module>_<Name>: <Name>).
    Every reading is the platform's value: a flag (bool in a batch result)
    is the int 0 or 1 here.

    An instance pickles: the copy replays the bars this one was fed."""

    _desc = None
    _signature = None

    def __init__(self, *args, **kwargs):
        bound = self._signature.bind(*args, **kwargs)
        bound.apply_defaults()
        arguments = dict(bound.arguments)
        multipliers = _batch.multiplier_texts(arguments.pop("multipliers", ()))
        values = _values.init_values(self._desc, arguments)
        lib = _native.library(self._desc)
        runner = _native.batch_runner()
        ident = lib.take_id()
        try:
            streamer = runner.open(self._desc["name"], lib.path, multipliers, ident)
        except BaseException:
            lib.give_back(ident)
            raise
        # The identifier goes back to the library, and the streamer is
        # closed, when this object goes.
        weakref.finalize(self, _release, lib, ident, runner, streamer)
        init = list(values)
        init.insert(self._desc["init"]["idArgument"], ident)
        lib.init(*init)
        self._lib = lib
        self._id = ident
        self._data = lib.data
        self._calc = lib.calc
        self._getters = lib.getters
        self._finite = not self._desc["data"]["takesNonFinitePrices"]
        self._price_names = tuple(self._desc["data"]["prices"])
        self.params = arguments
        self._multipliers = multipliers
        self.Readings = _readings_type(type(self), multipliers)
        self._new = tuple.__new__
        self._unpack = self.Readings._format.unpack_from
        # The streamer's readings, where its steps write them.
        self._out = (ctypes.c_char * self.Readings._format.size).from_address(runner.readings(streamer))
        self._streamer = streamer
        self._runner = runner
        self._step = runner.step
        self._bar = None

    def step(self, bar, open, high, low, close):
        """DATA with these prices, CALC and every getter for the bar in one
        call; returns the readings (Readings: calc, then the getters, one per
        multiplier). Prices the library is not meant to be given (not a
        number, infinite, not above 0, a high below the low) raise
        ValueError and are not fed."""
        if type(bar) is not int or not -2147483648 <= bar <= 2147483647:
            bar = _values.integer(bar, "bar")
        try:
            status = self._step(self._streamer, bar, open, high, low, close)
        except ctypes.ArgumentError:
            _values.integer(bar, "bar")
            for p, n in zip((open, high, low, close), _batch.PRICES):
                _values.real(p, n)
            raise
        if status:
            self._refused(status, bar, (open, high, low, close))
        self._bar = bar
        return self._new(self.Readings, self._unpack(self._out))

    def replace(self, open, high, low, close):
        """step() again for the bar stepped last, with its prices as it forms
        further (the platform's repeated DATA and CALC for the newest bar)."""
        if self._bar is None:
            raise ValueError("replace() feeds the bar stepped last again: step() a bar first")
        return self.step(self._bar, open, high, low, close)

    def _refused(self, status, bar, prices):
        if status != _native.BatchRunner.REFUSED:
            raise BatchError(f"{self._desc['name']}: the step of bar {bar} failed")
        import numpy as np
        with np.errstate(over="ignore"):  # a price beyond float32 is infinite, and said to be
            arrays = [np.array([p], dtype=np.float32) for p in prices]
        _, problem = _native.batch_runner().check_prices(self._desc["name"], arrays)
        raise ValueError(f"bar {bar}: {problem}; not fed")

    def __reduce__(self):
        return _restore, (type(self), self.params, self._multipliers, self._runner.history(self._streamer))

    def update(self, bar, *prices):
        """DATA: stores the bar's prices (the library's DATA prices, in order)
        under its bar number; returns DATA's result."""
        if type(bar) is not int or not _values.INT32_MIN <= bar <= _values.INT32_MAX:
            bar = _values.integer(bar, "bar")
        # Plain finite floats (what a script mostly passes) go straight on.
        if len(prices) != len(self._price_names) or not self._finite or not all(
                type(p) is float and -_values.FLOAT32_OVERFLOW < p < _values.FLOAT32_OVERFLOW for p in prices):
            prices = self._checked(prices)
        result = self._data(*prices, bar, self._id)
        self._record(1, bar, *(0.0,) * (4 - len(prices)), *prices)
        return result

    def _checked(self, prices):
        names = self._price_names
        if len(prices) != len(names):
            raise TypeError(f"update takes the bar and {len(names)} prices ({', '.join(names)}), "
                            f"{len(prices)} given")
        return [_values.price(p, n, self._finite) for p, n in zip(prices, names)]

    def calc(self, bar):
        """CALC: computes for the bar; returns CALC's result."""
        bar = _values.integer(bar, "bar")
        result = self._calc(bar, self._id)
        self._record(2, bar, 0.0, 0.0, 0.0, 0.0)
        return result

    def _record(self, *event):
        if self._runner.record(self._streamer, *event) != _native.BatchRunner.OK:
            raise MemoryError("no room to record the call for pickling")

    def __repr__(self):
        params = ", ".join(f"{k}={v!r}" for k, v in self.params.items())
        return f"{type(self).__name__}({params})"


def _id_getter(index, doc):
    def get(self):
        return self._getters[index](self._id)
    return property(get, doc=doc)


def _bar_getter(index, name, doc):
    def get(self, bar, multiplier):
        return self._getters[index](_values.integer(bar, "bar"), _values.real(multiplier, "multiplier"),
                                    self._id)
    get.__name__ = name
    get.__doc__ = doc
    return get


def _release(lib, ident, runner, streamer):
    runner.close(streamer)
    lib.give_back(ident)


def _restore(cls, params, multipliers, log):
    """A fresh instance fed what `log` records (Instance.__reduce__)."""
    inst = cls(**params, **({"multipliers": multipliers.split(",")} if "multipliers" in cls._signature.parameters
                            else {}))
    n = len(inst._price_names)
    for what, bar, *prices in struct.iter_unpack(_native.BatchRunner.EVENT, log):
        if what == 0:
            inst.step(bar, *prices)
        elif what == 1:
            inst.update(bar, *prices[4 - n:])
        else:
            inst.calc(bar)
    return inst


def _readings_type(cls, multipliers):
    """The named tuple of a step's readings at these multipliers, one type
    per class and multipliers (the class's Readings at its defaults)."""
    types = cls.__dict__["_readings_types"]
    if multipliers not in types:
        desc = cls._desc
        columns = _native.batch_runner().columns(desc["name"], multipliers)
        names = _batch.attribute_names(desc, [c for c, _ in columns])
        readings = collections.namedtuple("Readings", names)
        readings.__module__ = cls.__module__
        readings.__qualname__ = f"{cls.__name__}.Readings"
        readings.__doc__ = f"The readings of one {cls.__name__}.step(), in the columns' order of a batch run."
        readings._format = struct.Struct("=" + "".join("f" if k == "float32" else "i" for _, k in columns))
        types[multipliers] = readings
    return types[multipliers]


def make_class(desc):
    prefix = desc["module"] + "_"
    takes_multipliers = any(g["args"] != ["id"] for g in desc["getters"])
    extra = []
    if takes_multipliers:
        defaults = tuple(m.strip() for m in desc["defaultMultipliers"].split(",") if m.strip())
        extra.append(inspect.Parameter("multipliers", inspect.Parameter.KEYWORD_ONLY, default=defaults))
    lines = [f"{desc['module']}: one instance of {desc['name']}, created by {desc['init']['export']}.", "",
             "Parameters (INIT's, in order):"]
    lines += _batch.parameter_lines(desc)
    if takes_multipliers:
        lines.append(f"  multipliers (keyword): those step() reads the getters at (default {desc['defaultMultipliers']})")
    prices = ", ".join(desc["data"]["prices"])
    lines += ["", "step(bar, open, high, low, close): DATA, CALC and every getter in one call, returning",
              "  Readings; replace(open, high, low, close) the same for the bar stepped last, still forming.",
              f"update(bar, {prices}) is {desc['data']['export']}, calc(bar) is {desc['calc']['export']}.",
              "Instances pickle (the copy replays the bars fed).", "",
              "Readings (step's named tuple, the platform's values: a flag is the int 0 or 1; the getters",
              "are also properties or methods (bar, multiplier)):"]
    readings = _batch.reading_lines(desc, takes_multipliers, batch=False)
    lines += readings
    namespace = {
        "_desc": desc,
        "_signature": _values.init_signature(desc, extra),
        "_readings_types": {},
        "__doc__": "\n".join(lines),
        "__module__": __name__.rsplit(".", 1)[0],
    }
    docs = dict(zip((g["export"] for g in desc["getters"]), readings[1:]))
    for index, g in enumerate(desc["getters"]):
        name = g["export"][len(prefix):]
        doc = docs[g["export"]].strip() + f" (no instance: {g['noInstance']})"
        if g["args"] == ["id"]:
            namespace[name] = _id_getter(index, doc)
        else:
            namespace[name] = _bar_getter(index, name, doc)
    cls = type(desc["module"], (Instance,), namespace)
    cls.__signature__ = namespace["_signature"]
    cls.Readings = _readings_type(cls, _batch.multiplier_texts(extra[0].default) if extra else "")
    return cls
