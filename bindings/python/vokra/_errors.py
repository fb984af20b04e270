"""The exceptions of a failed parse, one class per kind of failure."""

from __future__ import annotations

import errno as _errno
from typing import Any
import os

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
    (FileNotFoundError, PermissionError, IsADirectoryError, ...).
    """


class NoMemoryError(Error, MemoryError):
    """The library ran out of memory."""


_IO_PREFIX = "io: "
_errno_of_text: dict[str, int] | None = None
_file_error_classes: dict[type[OSError], type[FileError]] = {}


def errno_of_message(message: str) -> int | None:
    """The errno whose C library text follows "io: " in `message`, or None.

    The library writes strerror(errno) after the prefix; os.strerror asks the
    same C library in the same process, so the texts match exactly. Where two
    numbers share a text the lower one is taken.
    """
    global _errno_of_text
    if not message.startswith(_IO_PREFIX):
        return None
    if _errno_of_text is None:
        table: dict[str, int] = {}
        for number in sorted(_errno.errorcode):
            table.setdefault(os.strerror(number), number)
        _errno_of_text = table
    return _errno_of_text.get(message[len(_IO_PREFIX):])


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


def _made(cls: type[Error], args: tuple[Any, ...], status: int, message: str, result: Any) -> Error:
    error = cls(*args)
    error.status = Status(status)
    error.message = message
    error.result = result
    return error


def error_for(result: Any, filename: Any = None) -> Error:
    """The exception for a Result whose status is not OK; `filename` is the
    path of a file parse as the caller gave it."""
    status = result.status
    message = result.last_error or ""
    if status == Status.IO:
        number = errno_of_message(message)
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
