"""Exceptions of the package besides the built-in ones.

Wrong argument types raise TypeError; values no library call can take
(an integer outside int32, a forming count below 1, a NaN or infinite price
for a library that does not define them, a missing price column) raise
ValueError.
"""


class LibraryNotFoundError(FileNotFoundError):
    """A library file, or the batch runner, is not where the package looks."""


class BatchError(RuntimeError):
    """The batch runner reported a failure of its own."""
