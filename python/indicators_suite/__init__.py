"""The suite's indicator libraries from Python, with the very numbers the
platform shows: the native libraries called through ctypes.

For every library (gavri, dunra, ...) the package has:

- a streaming class named by its module word, as the platform calls it:
  ``g = Gavri(swingBars=3)``, then per bar ``g.update(bar, open, high, low,
  close)``, ``g.calc(bar)`` and the getters (``g.PeakCode``);
- a batch function named by the library: ``gavri(df, swingBars=3)`` runs a
  DataFrame of prices and returns every getter per bar, the host
  simulator's columns, aligned with the DataFrame's index.

The classes and functions are generated from the libraries' descriptions
(``descriptions()``), which the build writes from the host simulator.
"""

from . import _batch, _native, _streaming
from ._native import FOLDER_VARIABLE, use_library_folder
from ._sweep import sweep
from .errors import BatchError, LibraryNotFoundError

__all__ = ["BatchError", "LibraryNotFoundError", "FOLDER_VARIABLE", "descriptions", "use_library_folder"]


def descriptions():
    """Every library's description, as hostsim --describe --json gives it."""
    return _native.DESCRIPTIONS


for _desc in _native.DESCRIPTIONS:
    globals()[_desc["module"]] = _streaming.make_class(_desc)
    globals()[_desc["name"]] = _batch.make_function(_desc)
    __all__ += [_desc["module"], _desc["name"]]
del _desc
