"""Playlist parsing with vokra_engine: M3U and extended M3U, "name,URL"
streaming lists and CUE sheets; HLS media manifests are refused.

    import vokra
    result = vokra.parse(data)              # bytes-like
    result = vokra.parse_file("list.m3u")   # str, bytes or os.PathLike
    for item in result.items:
        print(item.title, item.location, item.attrs.get("tvg-id"))

A parse that fails raises a vokra.Error (see the subclasses); warnings never
raise and are in Result.warnings. Parser keeps library objects and options
for many parses in a row and may be used from several threads at once; the
parse itself runs without the GIL.
"""

from __future__ import annotations

import os as _os
from typing import Union as _Union

from . import _native
from ._errors import (
    DecodeError,
    Error,
    FileError,
    FormatError,
    HLSManifestError,
    NoMemoryError,
    error_for as _error_for,
)
from ._types import AttrView, Format, Status

Result = _native.Result
Item = _native.Item
Items = _native.Items
CueSheet = _native.CueSheet
Track = _native.Track
Tracks = _native.Tracks
Index = _native.Index

# What the functions take: any bytes-like object for data, a path as open()
# takes it, a format as a member, its name or its number.
Data = _Union[bytes, bytearray, memoryview]
PathArg = _Union[str, bytes, "_os.PathLike[str]", "_os.PathLike[bytes]"]
FormatArg = _Union[Format, int, str]

__all__ = [
    "AttrView", "CueSheet", "DecodeError", "Error", "FileError", "Format", "FormatError",
    "HLSManifestError", "Index", "Item", "Items", "NoMemoryError", "Parser", "Result", "Status",
    "Track", "Tracks", "detect", "parse", "parse_file", "version",
]


def version() -> str:
    """The library's version text ("1.3.0")."""
    return _native.version()


def _format_code(format: FormatArg) -> int:
    if isinstance(format, bool) or not isinstance(format, (int, str)):
        raise TypeError(f"format must be a Format, its name or its number, not {type(format).__name__}")
    try:
        return int(Format(format))  # type: ignore[arg-type]  # names: Format._missing_
    except ValueError:
        raise ValueError(f"unknown format {format!r}") from None


def _text_arg(value: str | None, what: str) -> str | None:
    if value is None:
        return None
    if not isinstance(value, str):
        raise TypeError(f"{what} must be str or None, not {type(value).__name__}")
    if "\0" in value:
        raise ValueError(f"embedded null character in {what}")
    return value


def _checked(result: Result, filename: PathArg | None = None) -> Result:
    if result.status != Status.OK:
        raise _error_for(result, filename)
    return result


# Option keyword -> the library's option name.
_OPTIONS = {
    "title_comma": "title-comma",
    "headerless_m3u": "headerless-m3u",
    "streaming_schemes": "streaming-schemes",
    "cue_file": "cue-file",
    "warnings": "warnings",
}


class Parser:
    """Parses many inputs in a row with the same options.

    Options (keyword arguments or set_option; defaults first):
      title_comma="last"|"first", headerless_m3u="refuse"|"accept",
      streaming_schemes="http,https,rtsp" (comma-separated, or "*"),
      cue_file="track"|"index", warnings="all"|"defects" (only what the input
      is at fault for, each warning naming its tag).
    A bad name or value raises ValueError. A Parser may be used from several
    threads at once: each parse gets a library object of its own, and the
    object of a Result that is gone serves the next parse.
    """

    __slots__ = ("_native",)

    def __init__(self, **options: str) -> None:
        self._native = _native.Parser()
        for name, value in options.items():
            self.set_option(name, value)

    def set_option(self, name: str, value: str) -> None:
        """Sets option `name` ("title-comma" or title_comma) for later parses."""
        if not isinstance(name, str) or not isinstance(value, str):
            raise TypeError("option name and value must be str")
        library_name = _OPTIONS.get(name, name)
        for text, what in ((library_name, "option name"), (value, "option value")):
            _text_arg(text, what)  # no NUL inside
        status, message = self._native.set_option(library_name, value)
        if status == Status.NOMEM:
            raise NoMemoryError("out of memory")
        if status != Status.OK:
            raise ValueError(message)

    @property
    def options(self) -> dict[str, str]:
        """The options set so far, by library name."""
        return dict(self._native.options)

    def parse(self, data: Data, format: FormatArg = Format.AUTO, encoding: str | None = None) -> Result:
        """Parses bytes-like `data` as `format` (a Format, its name or number;
        detected by default), converted from `encoding` (None: detected)."""
        return _checked(self._native.parse(data, _format_code(format), _text_arg(encoding, "encoding")))

    def parse_file(self, path: PathArg, encoding: str | None = None) -> Result:
        """Reads the file at `path` (str, bytes or os.PathLike) and parses it,
        its format detected."""
        raw = _os.fsencode(path)
        if b"\0" in raw:
            raise ValueError("embedded null byte in path")
        # A file error names the path as given, as open() does.
        return _checked(self._native.parse_file(raw, _text_arg(encoding, "encoding")), path)

    def detect(self, data: Data) -> Format:
        """The Format of bytes-like `data`, without parsing it."""
        status, format = self._native.detect(data)
        if status == Status.NOMEM:
            raise NoMemoryError("out of memory")
        return Format(format)


_default = Parser()


def parse(data: Data, format: FormatArg = Format.AUTO, encoding: str | None = None) -> Result:
    """Parser().parse(data, format, encoding) with default options."""
    return _default.parse(data, format, encoding)


def parse_file(path: PathArg, encoding: str | None = None) -> Result:
    """Parser().parse_file(path, encoding) with default options."""
    return _default.parse_file(path, encoding)


def detect(data: Data) -> Format:
    """Parser().detect(data)."""
    return _default.detect(data)
