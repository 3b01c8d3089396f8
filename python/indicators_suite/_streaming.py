"""Streaming classes, one per library, generated from its description: the
platform's way of calling a library, one bar at a time."""

import weakref

from . import _native, _values


class Instance:
    """One instance of a library, created by INIT.

    update(bar, *prices) is DATA (a repeated bar number is the forming bar),
    calc(bar) is CALC; both return the library's result. Getters that take
    only the identifier are read-only properties, getters that take a bar
    and a multiplier are methods (bar, multiplier); each is named after its
    export without the module word (Gavri_PeakCode: PeakCode)."""

    _desc = None
    _signature = None

    def __init__(self, *args, **kwargs):
        bound = self._signature.bind(*args, **kwargs)
        bound.apply_defaults()
        values = _values.init_values(self._desc, bound.arguments)
        lib = _native.library(self._desc)
        ident = lib.take_id()
        # The identifier goes back to the library when this object goes.
        weakref.finalize(self, lib.give_back, ident)
        arguments = list(values)
        arguments.insert(self._desc["init"]["idArgument"], ident)
        lib.init(*arguments)
        self._lib = lib
        self._id = ident
        self._data = lib.data
        self._calc = lib.calc
        self._getters = lib.getters
        self._finite = not self._desc["data"]["takesNonFinitePrices"]
        self._price_names = tuple(self._desc["data"]["prices"])
        self.params = dict(bound.arguments)

    def update(self, bar, *prices):
        """DATA: stores the bar's prices (the library's DATA prices, in order)
        under its bar number; returns DATA's result."""
        if type(bar) is not int or not _values.INT32_MIN <= bar <= _values.INT32_MAX:
            bar = _values.integer(bar, "bar")
        # Plain finite floats (what a script mostly passes) go straight on.
        if len(prices) != len(self._price_names) or not self._finite or not all(
                type(p) is float and -_values.FLOAT32_OVERFLOW < p < _values.FLOAT32_OVERFLOW for p in prices):
            prices = self._checked(prices)
        return self._data(*prices, bar, self._id)

    def _checked(self, prices):
        names = self._price_names
        if len(prices) != len(names):
            raise TypeError(f"update takes the bar and {len(names)} prices ({', '.join(names)}), "
                            f"{len(prices)} given")
        return [_values.price(p, n, self._finite) for p, n in zip(prices, names)]

    def calc(self, bar):
        """CALC: computes for the bar; returns CALC's result."""
        return self._calc(_values.integer(bar, "bar"), self._id)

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


def make_class(desc):
    prefix = desc["module"] + "_"
    params = desc["init"]["params"]
    lines = [f"{desc['name']}: one instance, created by {desc['init']['export']}.", "", "Parameters:"]
    lines += [f"  {p['name']} ({p['type']}, default {p['defaultText']}): {p['meaning']}" for p in params]
    lines += ["", f"update(bar, {', '.join(desc['data']['prices'])}) is {desc['data']['export']}, "
                  f"calc(bar) is {desc['calc']['export']}."]
    namespace = {
        "_desc": desc,
        "_signature": _values.init_signature(desc),
        "__doc__": "\n".join(lines),
        "__module__": __name__.rsplit(".", 1)[0],
    }
    for index, g in enumerate(desc["getters"]):
        name = g["export"][len(prefix):]
        doc = f"{g['export']}: {g['result']} (no instance: {g['noInstance']})"
        if g["args"] == ["id"]:
            namespace[name] = _id_getter(index, doc)
        else:
            namespace[name] = _bar_getter(index, name, doc)
    cls = type(desc["module"], (Instance,), namespace)
    cls.__signature__ = namespace["_signature"]
    return cls
