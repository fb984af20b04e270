"""The exceptions of a failed parse, one class per kind of failure."""

from __future__ import annotations

import os
from typing import Any

from ._types import Format, Status


class Error(Exception):
    """A parse that failed.

    status   the library's status (a Status)
    message  the library's last error ("" when it left none)
    result   what the parse produced before it failed (a Result), or None
             when it failed before reading any input
    """

    status: Status | None = None
    message: str = ""
    result: Any = None  # a Result

    def __repr__(self) -> str:
        status = self.status.name if self.status is not None else None
        return f"vokra.{type(self).__name__}(status={status}, message={self.message!r})"


class FormatError(Error, ValueError):
    """The input is no playlist the library reads: unknown format, or M3U
    without its #EXTM3U header."""


class HLSManifestError(FormatError):
    """The input is an HLS media manifest, which the library refuses."""


class DecodeError(Error, ValueError):
    """The input cannot be converted to UTF-8 (from UTF-16, or from the
    encoding named)."""


class FileError(Error, OSError):
    """The playlist file cannot be opened, read, sought or measured.

    Instances also belong to the OSError subclass of their errno
    (FileNotFoundError, PermissionError, IsADirectoryError, ...), with
    errno, strerror and filename set.
    """

    def __reduce__(self) -> tuple[Any, ...]:
        # Its class is made at run time: rebuilt from the errno.
        return (_rebuild_file_error, (self.errno, (self.errno, self.strerror, self.filename), self.__dict__))

    def __repr__(self) -> str:
        return (f"vokra.{type(self).__name__}(errno={self.errno!r}, strerror={self.strerror!r}, "
                f"filename={self.filename!r})")


class NoMemoryError(Error, MemoryError):
    """The library ran out of memory."""


_file_error_classes: dict[type[OSError], type[FileError]] = {}


def _file_error_class(number: int | None) -> type[FileError]:
    # The OSError subclass Python itself picks for the number, joined with
    # FileError; made once per subclass.
    base = type(OSError(number, "")) if number is not None else OSError
    if base is OSError:
        return FileError
    cls = _file_error_classes.get(base)
    if cls is None:
        cls = type(base.__name__, (FileError, base), {"__module__": __name__, "__doc__": FileError.__doc__})
        _file_error_classes[base] = cls
    return cls


def _rebuild_file_error(number: int | None, args: tuple[Any, ...], state: dict[str, Any]) -> FileError:
    error = _file_error_class(number)(*args)
    error.__dict__.update(state)
    return error


def _made(cls: type[Error], args: tuple[Any, ...], status: int, message: str, result: Any) -> Error:
    error = cls(*args)
    error.status = Status(status)
    error.message = message
    error.result = result
    return error


def no_stream() -> Error:
    """The library's refusal of a feed or finish with no stream under way."""
    return _made(Error, ("no stream",), Status.ARG, "no stream", None)


def error_for(result: Any, filename: Any = None) -> Error:
    """The exception for a Result whose status is not OK; `filename` is the
    path of a file parse as the caller gave it."""
    status = result.status
    message = result.last_error or ""
    if status == Status.IO:
        # The library's errno of the failure; 0 for "seek" or "tell" without one.
        number = result._errno or None
        strerror = os.strerror(number) if number is not None else message
        # Failed before reading: the Result holds nothing of this parse.
        return _made(_file_error_class(number), (number, strerror, filename), status, message, None)
    if status == Status.NOMEM:
        return _made(NoMemoryError, (message or "out of memory",), status, message,
                     result if filename is None else None)
    if status == Status.ARG:
        return _made(Error, (message,), status, message, None)
    if status == Status.DECODE:
        return _made(DecodeError, (message,), status, message, result)
    cls = HLSManifestError if result.format == Format.M3U8_HLS else FormatError
    return _made(cls, (message,), status, message, result)
