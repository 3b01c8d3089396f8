"""The suite's indicator libraries from Python, with the very numbers the
platform shows: the native libraries, carried inside the package, called
through ctypes.

For every library (gavri, dunra, ...) the package has:

- a batch function named by the library: ``gavri(df, swingBars=3)`` or
  ``gavri(high=h, low=l, close=c, open=o)`` runs a table of prices (checked:
  oldest first, one symbol, sound prices) and returns a DataFrame of every
  reading per bar with the prices' index; ``grid=`` runs many parameter
  sets over the same prices, ``by="symbol"`` a table of many symbols;
- a streaming class named by its module word: ``g = Gavri(swingBars=3)``,
  then per bar ``g.step(bar, open, high, low, close)`` (every reading in
  one call) or ``g.update``, ``g.calc`` and the getters (``g.PeakCode``).

The functions and classes are generated from the libraries' descriptions
(``descriptions()``, the host simulator's); ``help(indicators_suite.zorvi)``
gives a library's parameters and readings.
"""

from . import _batch, _native, _streaming, _values
from ._native import FOLDER_VARIABLE, use_library_folder
from ._sweep import sweep
from .errors import BatchError, LibraryNotFoundError

__version__ = _native.VERSION
__all__ = ["BatchError", "LibraryNotFoundError", "FOLDER_VARIABLE", "descriptions", "sweep", "use_library_folder",
           "warm_up"]


def descriptions():
    """Every library's description, as hostsim --describe --json gives it."""
    return _native.DESCRIPTIONS


def warm_up(library, **params):
    """The bars at the start of a series, fed once in order from bar 1, that
    `library` (a name, as "zorvi") is still warming up on with these
    parameters, the others at their defaults: the rows before its first
    ready result (where CALC reports readiness, the rows its batch function
    gives as NaN or <NA> for the warm-up). None for parameters that never
    leave it."""
    desc = next((d for d in _native.DESCRIPTIONS if d["name"] == library), None)
    if desc is None:
        raise ValueError(f"no library {library!r}: one of {', '.join(d['name'] for d in _native.DESCRIPTIONS)}")
    defaults = {p["name"]: p["default"] for p in desc["init"]["params"]}
    unknown = [name for name in params if name not in defaults]
    if unknown:
        raise TypeError(f"{library} has no parameter {unknown[0]!r} ({', '.join(defaults)})")
    values = _values.init_values(desc, {**defaults, **params})
    return _native.batch_runner().warm_up(library, values)


for _desc in _native.DESCRIPTIONS:
    globals()[_desc["module"]] = _streaming.make_class(_desc)
    globals()[_desc["name"]] = _batch.make_function(_desc)
    __all__ += [_desc["module"], _desc["name"]]
del _desc
