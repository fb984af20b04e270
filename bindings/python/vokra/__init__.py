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

A playlist that arrives in pieces is read as it comes:

    for item in vokra.parse_stream(sys.stdin.buffer):   # any binary file object
        print(item.title)

or chunk by chunk with Parser.begin, feed and finish.
"""

from __future__ import annotations

import os as _os
from collections.abc import Callable as _Callable, Generator as _Generator, Iterable as _Iterable
from typing import Any as _Any, Union as _Union

from . import _native
from ._errors import (
    DecodeError,
    Error,
    FileError,
    FormatError,
    HLSManifestError,
    NoMemoryError,
    error_for as _error_for,
    no_stream as _no_stream,
)
from ._snapshot import CueSheetSnapshot, ItemSnapshot, ResultSnapshot, TrackSnapshot
from ._types import AttrView, Format, Status

# The package's version, the library's version text (vokra.version()).
__version__ = "1.4.0"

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
    "AttrView", "CueSheet", "CueSheetSnapshot", "DecodeError", "Error", "FileError", "Format", "FormatError",
    "HLSManifestError", "Index", "Item", "ItemSnapshot", "Items", "NoMemoryError", "Parser", "Result",
    "ResultSnapshot", "Status", "Track", "TrackSnapshot", "Tracks", "__version__", "detect", "parse",
    "parse_file", "parse_stream", "version",
]


def version() -> str:
    """The library's version text ("1.4.0")."""
    return _native.version()


# --- arguments, checked here so that a wrong one is named in the package's
# terms (`where` is the function the caller called) ---------------------------

def _type_name(value: object) -> str:
    return type(value).__name__


def _data_arg(data: Data, where: str) -> Data:
    if isinstance(data, (bytes, bytearray)):
        return data
    if isinstance(data, str):
        raise TypeError(f"{where}: data must be bytes, bytearray or memoryview, not str; encode the text first")
    try:
        view = memoryview(data)
    except TypeError:
        raise TypeError(f"{where}: data must be bytes, bytearray or memoryview, not {_type_name(data)}") from None
    # The library reads one run of bytes: a strided view is copied into one.
    return view if view.c_contiguous else view.tobytes()


def _format_code(format: FormatArg, where: str) -> int:
    if isinstance(format, bool) or not isinstance(format, (int, str)):
        raise TypeError(f"{where}: format must be a Format, its name or its number, not {_type_name(format)}")
    try:
        return int(Format(format))
    except ValueError:
        raise ValueError(f"{where}: unknown format {format!r}") from None


def _text_arg(value: str | None, what: str, where: str = "vokra") -> str | None:
    if value is None:
        return None
    if not isinstance(value, str):
        raise TypeError(f"{where}: {what} must be str or None, not {_type_name(value)}")
    if "\0" in value:
        raise ValueError(f"{where}: embedded null character in {what}")
    return value


def _path_arg(path: PathArg, where: str) -> bytes:
    try:
        raw = _os.fsencode(path)
    except TypeError:
        raise TypeError(f"{where}: path must be str, bytes or os.PathLike, not {_type_name(path)}") from None
    if b"\0" in raw:
        raise ValueError(f"{where}: embedded null byte in path")
    return raw


def _checked(result: Result, filename: PathArg | None = None) -> Result:
    if result.status != Status.OK:
        raise _error_for(result, filename)
    return result


def _reader(fileobj: _Any, where: str) -> _Callable[[int], _Any]:
    # read1 gives what one read of the source has (a pipe's, a socket's)
    # instead of waiting for a whole chunk, so items come as bytes arrive.
    read = getattr(fileobj, "read1", None) or getattr(fileobj, "read", None)
    if not callable(read):
        raise TypeError(f"{where}: fileobj must have a read() method, not {_type_name(fileobj)}")
    return read  # type: ignore[no-any-return]


def _chunk_size(size: int, where: str) -> int:
    if isinstance(size, bool) or not isinstance(size, int):
        raise TypeError(f"{where}: chunk_size must be int, not {_type_name(size)}")
    if size < 1:
        raise ValueError(f"{where}: chunk_size must be at least 1, not {size}")
    return size


def _chunk(data: _Any, where: str) -> Data:
    if isinstance(data, str):
        raise TypeError(f"{where}: fileobj.read() gave str; open the file in binary mode")
    if data is None:
        # A non-blocking source without bytes now: there is nothing to wait on here.
        raise TypeError(f"{where}: fileobj.read() gave None; give a blocking file object")
    return _data_arg(data, where)


def _fed(stream: _native.Stream | None, data: Data) -> list[Item]:
    items = stream.feed(data) if stream is not None else None
    if stream is None or items is None:
        raise _no_stream()
    if stream.status != Status.OK:
        raise _error_for(stream.result)
    return items


def _finished(stream: _native.Stream | None) -> Result:
    result = stream.finish() if stream is not None else None
    if result is None:
        raise _no_stream()
    return _checked(result)


def _stream_items(native: _native.Parser, read: _Callable[[int], _Any], format: int, encoding: str | None, size: int,
                  where: str) -> _Generator[Item, None, Result]:
    stream = _native.Stream(native, format, encoding)
    try:
        if stream.status != Status.OK:
            raise _error_for(stream.result)
        while True:
            data = _chunk(read(size), where)
            if not memoryview(data).nbytes:
                break  # the end of the file
            yield from _fed(stream, data)
        result = _finished(stream)
        yield from result.items
        return result
    finally:
        stream.close()  # abandoned early or collected: the object goes back emptied


# Option keyword -> the library's option name.
_OPTIONS = {
    "title_comma": "title-comma",
    "headerless_m3u": "headerless-m3u",
    "streaming_schemes": "streaming-schemes",
    "cue_file": "cue-file",
    "warnings": "warnings",
}
# The options whose value is a list of names, given as one text with commas.
_LIST_OPTIONS = {"streaming-schemes"}


def _option_value(name: str, value: _Any) -> str:
    if isinstance(value, str):
        return value
    if name in _LIST_OPTIONS and isinstance(value, (list, tuple, set, frozenset)):
        names = sorted(value) if isinstance(value, (set, frozenset)) else list(value)
        if all(isinstance(n, str) for n in names):
            return ",".join(names)
        raise TypeError(f"Parser: the names of {name} must be str")
    what = "str or a list, tuple or set of str" if name in _LIST_OPTIONS else "str"
    raise TypeError(f"Parser: the value of {name} must be {what}, not {_type_name(value)}")


class Parser:
    """Parses many inputs in a row with the same options.

    Options (keyword arguments or set_option; defaults first):
      title_comma="last"|"first"|"after-attributes",
      headerless_m3u="refuse"|"accept", streaming_schemes="http,https,rtsp"
      (comma-separated, a list, tuple or set of names, or "*"),
      cue_file="track"|"index", detection="strict"|"lenient",
      warnings="all"|"defects" (only what the input is at fault for, each
      warning naming its tag).
    A bad name or value raises ValueError. A Parser may be used from several
    threads at once: each parse gets a library object of its own, and the
    object of a Result that is gone serves the next parse (emptied first when
    its input was larger than 1 MiB, so that no large result stays behind).
    begin(), feed() and finish() run one stream at a time on the Parser;
    parse_stream() gives each generator a stream of its own.
    """

    __slots__ = ("_native", "_stream")

    def __init__(self, **options: str | _Iterable[str]) -> None:
        self._native = _native.Parser()
        self._stream: _native.Stream | None = None
        for name, value in options.items():
            self.set_option(name, value)

    def set_option(self, name: str, value: str | _Iterable[str]) -> None:
        """Sets option `name` ("title-comma" or title_comma) for later parses;
        streaming_schemes also takes a list, tuple or set of names."""
        if not isinstance(name, str):
            raise TypeError(f"Parser: option name must be str, not {_type_name(name)}")
        library_name = _OPTIONS.get(name, name)
        text = _option_value(library_name, value)
        for part, what in ((library_name, "option name"), (text, "option value")):
            _text_arg(part, what, "Parser")  # no NUL inside
        status, message = self._native.set_option(library_name, text)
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
        return self._parse(data, format, encoding, "Parser.parse")

    def parse_file(self, path: PathArg, encoding: str | None = None, *, format: FormatArg = Format.AUTO) -> Result:
        """Reads the file at `path` (str, bytes or os.PathLike) and parses it
        as `format` (detected by default), converted from `encoding`."""
        return self._parse_file(path, encoding, format, "Parser.parse_file")

    def detect(self, data: Data) -> Format:
        """The Format of bytes-like `data`, without parsing it."""
        return self._detect(data, "Parser.detect")

    # --- streams -------------------------------------------------------------

    def begin(self, format: FormatArg = Format.AUTO, encoding: str | None = None) -> None:
        """Starts a stream read as `format` (detected by default), converted
        from `encoding` (None: detected), ending the stream under way. Parses
        and parse_stream() on the same Parser go on beside it."""
        code = _format_code(format, "Parser.begin")
        encoding = _text_arg(encoding, "encoding", "Parser.begin")
        old, self._stream = self._stream, None
        if old is not None:
            old.close()
        self._stream = _native.Stream(self._native, code, encoding)
        if self._stream.status != Status.OK:
            raise _error_for(self._stream.result)

    def feed(self, data: Data) -> list[Item]:
        """Feeds bytes-like `data` (any size, empty included) to the stream
        and returns the items it completed. A failed stream raises the
        exception its parse would, on this and every later feed; with no
        stream under way (none begun, or finished) vokra.Error is raised."""
        return _fed(self._stream, _data_arg(data, "Parser.feed"))

    def finish(self) -> Result:
        """Ends the stream's input and returns its Result: the status,
        format, warnings, CUE sheet (every track), and as items the last
        ones, which no feed returned. The stream is over then."""
        return _finished(self._stream)

    @property
    def bytes_fed(self) -> int:
        """The bytes fed to the stream under way (or the last one) so far."""
        return self._stream.bytes if self._stream is not None else 0

    @property
    def items_produced(self) -> int:
        """The items the stream under way (or the last one) has completed so far."""
        return self._stream.items if self._stream is not None else 0

    def parse_stream(self, fileobj: _Any, format: FormatArg = Format.AUTO, encoding: str | None = None,
                     chunk_size: int = 65536) -> _Generator[Item, None, Result]:
        """A generator of the items of binary file object `fileobj` (anything
        with read(n): a file, sys.stdin.buffer, a pipe, a socket's makefile),
        read chunk_size bytes at a time, as they are complete; its return
        value (StopIteration.value, or `yield from`) is the final Result. A
        stream of its own: begin() and feed() are not disturbed."""
        return self._parse_stream(fileobj, format, encoding, chunk_size, "Parser.parse_stream")

    def __repr__(self) -> str:
        options = ", ".join(f"{name.replace('-', '_')}={value!r}" for name, value in self._native.options)
        return f"vokra.Parser({options})"

    def _parse(self, data: Data, format: FormatArg, encoding: str | None, where: str) -> Result:
        data = _data_arg(data, where)
        code = _format_code(format, where)
        return _checked(self._native.parse(data, code, _text_arg(encoding, "encoding", where)))

    def _parse_file(self, path: PathArg, encoding: str | None, format: FormatArg, where: str) -> Result:
        raw = _path_arg(path, where)
        code = _format_code(format, where)
        # A file error names the path as given, as open() does.
        return _checked(self._native.parse_file(raw, code, _text_arg(encoding, "encoding", where)), path)

    def _parse_stream(self, fileobj: _Any, format: FormatArg, encoding: str | None, chunk_size: int,
                      where: str) -> _Generator[Item, None, Result]:
        # The arguments are checked now, the stream begins at the first item.
        read = _reader(fileobj, where)
        code = _format_code(format, where)
        return _stream_items(self._native, read, code, _text_arg(encoding, "encoding", where),
                             _chunk_size(chunk_size, where), where)

    def _detect(self, data: Data, where: str) -> Format:
        status, format = self._native.detect(_data_arg(data, where))
        if status == Status.NOMEM:
            raise NoMemoryError("out of memory")
        return Format(format)


_default = Parser()


def parse(data: Data, format: FormatArg = Format.AUTO, encoding: str | None = None) -> Result:
    """Parser().parse(data, format, encoding) with default options."""
    return _default._parse(data, format, encoding, "vokra.parse")


def parse_file(path: PathArg, encoding: str | None = None, *, format: FormatArg = Format.AUTO) -> Result:
    """Parser().parse_file(path, encoding, format=format) with default options."""
    return _default._parse_file(path, encoding, format, "vokra.parse_file")


def parse_stream(fileobj: _Any, format: FormatArg = Format.AUTO, encoding: str | None = None,
                 chunk_size: int = 65536) -> _Generator[Item, None, Result]:
    """Parser().parse_stream(fileobj, format, encoding, chunk_size) with default options."""
    return _default._parse_stream(fileobj, format, encoding, chunk_size, "vokra.parse_stream")


def detect(data: Data) -> Format:
    """Parser().detect(data)."""
    return _default._detect(data, "vokra.detect")
