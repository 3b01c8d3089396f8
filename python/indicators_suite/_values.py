"""Checking and converting what a caller passes, before any native call."""

import inspect
import math
import numbers

INT32_MIN = -2 ** 31
INT32_MAX = 2 ** 31 - 1
# A double at or beyond this magnitude rounds to an infinite float32.
FLOAT32_OVERFLOW = 3.4028235677973366e38


def integer(value, what):
    """An int32 from an int (or numpy integer); bool is no integer here."""
    if type(value) is not int:
        if isinstance(value, bool) or not isinstance(value, numbers.Integral):
            raise TypeError(f"{what} must be an integer, not {type(value).__name__}")
        value = int(value)
    if not INT32_MIN <= value <= INT32_MAX:
        raise ValueError(f"{what} = {value} is outside int32")
    return value


def flag(value, what):
    """A boolean slot: True, False or an int32 passed as given (only its
    lowest byte counts in the library)."""
    if isinstance(value, bool):
        return int(value)
    return integer(value, what)


def real(value, what):
    """A float from an int, a float or a numpy number (not bool, not text)."""
    if type(value) is float:
        return value
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{what} must be a number, not {type(value).__name__}")
    return float(value)


def single(value, what):
    """A float32 parameter: a number within single precision, or NaN or an
    infinity given as such (hostsim takes the same); a finite number that
    would round to an infinity raises ValueError."""
    value = real(value, what)
    if math.isfinite(value) and not -FLOAT32_OVERFLOW < value < FLOAT32_OVERFLOW:
        raise ValueError(f"{what} = {value} is beyond single precision (-3.4e38 to 3.4e38); nan and inf are taken as such")
    return value


def price(value, what, finite):
    """A price as a float; with `finite`, NaN, infinities and values that
    overflow float32 raise ValueError."""
    value = real(value, what)
    if finite and not -FLOAT32_OVERFLOW < value < FLOAT32_OVERFLOW:
        raise ValueError(f"{what} = {value} is not a finite float32 price")
    return value


_CONVERT = {"int32": integer, "bool": flag, "float32": single, "float64": real}
_ANNOTATION = {"int32": int, "bool": bool, "float32": float, "float64": float}


def default(p):
    """A parameter's default as Python gives it (a bool parameter's as bool)."""
    value = p["default"]
    return bool(value) if p["type"] == "bool" and value in (0, 1) else value


def init_signature(desc, extra=()):
    """INIT's parameters (names and defaults from the description) as a
    signature, followed by the keyword-only `extra` parameters."""
    params = [inspect.Parameter(p["name"], inspect.Parameter.POSITIONAL_OR_KEYWORD,
                                default=default(p), annotation=_ANNOTATION[p["type"]])
              for p in desc["init"]["params"]]
    return inspect.Signature(params + list(extra))


def init_values(desc, arguments):
    """INIT's parameter values in order, checked against their declared types."""
    return [_CONVERT[p["type"]](arguments[p["name"]], p["name"]) for p in desc["init"]["params"]]

