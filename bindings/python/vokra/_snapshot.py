"""Values of result parts and their pure-Python copies.

A Result reads its fields from the library object it owns, which cannot
leave the process. Pickling one (to send it from a worker process, say)
copies every field into the snapshot types here, which answer the same
fields, to_dict() and json(). The value of an Item, Track, Index or
CueSheet, native or copied, is the tuple of its fields (an item's place in
the result left out, as the Java binding's equals leaves it out): equality
and hashing go by it, so a copy equals its original.
"""

from __future__ import annotations

import functools
from collections.abc import Callable, Iterable
from typing import Any, Tuple

from ._types import AttrView, Format, Status, _cue_texts, _fold, result_to_dict

Pairs = Tuple[Tuple[Any, Any], ...]

# --- values -------------------------------------------------------------------


def item_value(item: Any) -> tuple[Any, ...]:
    return (item.location, item.title, item.group, item.duration_ms, item.duration_exact_ms,
            item.extinf_number, item.release_date, tuple(item.attributes), tuple(item.options), item.catchup)


def index_value(index: Any) -> tuple[Any, ...]:
    return (index.number, index.frames, index.ms)


def track_value(track: Any) -> tuple[Any, ...]:
    return (track.number, *(getattr(track, name) for name in _cue_texts()[1]), track.pregap_frames,
            track.postgap_frames, track.length_frames, track.length_ms, tuple(track.rems),
            tuple(index_value(x) for x in track.indices))


def sheet_value(sheet: Any) -> tuple[Any, ...]:
    return (*(getattr(sheet, name) for name in _cue_texts()[0]), tuple(sheet.rems),
            tuple(track_value(t) for t in sheet.tracks))


@functools.lru_cache(maxsize=None)
def _value_of() -> dict[type, Callable[[Any], tuple[Any, ...]]]:
    # The native types join on first use: vokra._native imports this module
    # before it is itself ready.
    from . import _native

    return {_native.Item: item_value, ItemSnapshot: item_value, _native.Index: index_value,
            _native.Track: track_value, TrackSnapshot: track_value,
            _native.CueSheet: sheet_value, CueSheetSnapshot: sheet_value}


def values_equal(a: Any, b: Any) -> Any:
    """a == b for the value types: equal fields, whichever side is a copy."""
    kinds = _value_of()
    value = kinds.get(type(a))
    if value is None or kinds.get(type(b)) is not value:
        return NotImplemented
    return value(a) == value(b)


def values_hash(a: Any) -> int:
    return hash(_value_of()[type(a)](a))


# --- the copies -----------------------------------------------------------------


def _lookup(pairs: Iterable[tuple[Any, Any]], key: str) -> Any:
    # The library's lookups: the first key equal with ASCII letters folded.
    if not isinstance(key, str):
        raise TypeError(f"key must be str, not {type(key).__name__}")
    folded = _fold(key)
    for k, v in pairs:
        if k is not None and _fold(k) == folded:
            return v
    return None


class _Snapshot:
    """Immutable fields, equal by value, pickled by their fields."""

    __slots__: Any = ()

    def __init__(self, *fields: Any) -> None:
        for name, value in zip(self.__slots__, fields):
            object.__setattr__(self, name, value)

    def __setattr__(self, name: str, value: Any) -> None:
        raise AttributeError(f"{type(self).__name__} is read-only")

    def __reduce__(self) -> tuple[Any, ...]:
        return (type(self), tuple(getattr(self, name) for name in self.__slots__))

    def __eq__(self, other: object) -> Any:
        return values_equal(self, other)

    def __hash__(self) -> int:
        return values_hash(self)


class ItemSnapshot(_Snapshot):
    """A copy of an Item: the same fields, attrs and attr()."""

    __slots__ = {"index": "int: the entry's place in the result, from 0", "location": "str | None: path or URL",
                 "title": "str | None: title, \"\" when none", "duration_ms": "int: -1 when none",
                 "duration_exact_ms": "int | None: the #EXTINF number in ms", "extinf_number": "int: -1 when none",
                 "release_date": "int: IMDb date playlists: YYYYMMDD, else 0",
                 "group": "str | None: the streaming-list group", "attributes": "(key, value) pairs in input order",
                 "options": "(tag, value) pairs of the option lines",
                 "catchup": "(name, value) pairs of the catch-up fields, None when none is set"}
    index: int
    location: str | None
    title: str | None
    duration_ms: int
    duration_exact_ms: int | None
    extinf_number: int
    release_date: int
    group: str | None
    attributes: Pairs
    options: Pairs
    catchup: Pairs | None

    @property
    def attrs(self) -> AttrView:
        """The attributes as a read-only mapping, keys ASCII case folded."""
        return AttrView(self.attributes)

    def attr(self, key: str, default: Any = None) -> Any:
        """The value of the first attribute whose key matches, ASCII case folded; `default` when none does."""
        value = _lookup(self.attributes, key)
        return default if value is None else value

    def __repr__(self) -> str:
        return f"ItemSnapshot(index={self.index}, title={self.title!r}, location={self.location!r})"


class _Texts(_Snapshot):
    # The CUE texts by the library's key, each also a property named by the
    # key in lower case, as on the native types.
    __slots__ = ()
    texts: dict[str, str | None]
    rems: Pairs

    def _text(self, key: str) -> str | None:
        """The text of a CUE key ("TITLE", ...), None when absent."""
        return _lookup(self.texts.items(), key)  # type: ignore[no-any-return]

    def rem(self, key: str) -> str | None:
        """The value of the first REM line of `key`, None when none."""
        return _lookup(self.rems, key)  # type: ignore[no-any-return]

    def __getattr__(self, name: str) -> str | None:
        key = name.upper()
        # "texts" itself is unset only while the copy is made.
        if name != "texts" and name.islower() and key in self.texts:
            return self.texts[key]
        raise AttributeError(f"{type(self).__name__!r} object has no attribute {name!r}")


class TrackSnapshot(_Texts):
    """A copy of a Track."""

    __slots__ = {"index": "int: the track's place in the sheet", "number": "int: the TRACK number",
                 "texts": "dict[str, str | None]: the track texts by CUE key", "indices": "list[Index]: the INDEX lines",
                 "pregap_frames": "int | None", "postgap_frames": "int | None",
                 "length_frames": "int | None", "length_ms": "int | None", "rems": "the REM lines as (key, value) pairs"}
    index: int
    number: int
    indices: list[Any]
    pregap_frames: int | None
    postgap_frames: int | None
    length_frames: int | None
    length_ms: int | None

    field = _Texts._text

    def __repr__(self) -> str:
        return (f"TrackSnapshot(index={self.index}, number={self.number}, title={self.texts.get('TITLE')!r}, "
                f"file={self.texts.get('FILE')!r})")


class CueSheetSnapshot(_Texts):
    """A copy of a CueSheet."""

    __slots__ = {"texts": "dict[str, str | None]: the sheet texts by CUE key",
                 "tracks": "tuple[TrackSnapshot, ...]: the tracks", "rems": "the REM lines as (key, value) pairs"}
    tracks: tuple[TrackSnapshot, ...]

    meta = _Texts._text

    def __repr__(self) -> str:
        return (f"CueSheetSnapshot(title={self.texts.get('TITLE')!r}, performer={self.texts.get('PERFORMER')!r}, "
                f"tracks={len(self.tracks)})")


class ResultSnapshot(_Snapshot):
    """A copy of a Result, as unpickling one gives: the same fields,
    to_dict() and json(); compared by identity, as a Result is."""

    __slots__ = {"status": "Status: the parse's status", "format": "Format: the result's format",
                 "last_error": "str: the library's last error", "imdb_date_playlist": "bool: an IMDb date playlist",
                 "items": "tuple[ItemSnapshot, ...]: the entries", "_warnings": "", "_warning_lines": "",
                 "warnings_dropped": "int: the warnings past the 512 kept, counted only",
                 "header_attributes": "the #EXTM3U line's (key, value) pairs",
                 "cue": "CueSheetSnapshot | None: the CUE sheet", "_json": "the library's two JSON texts"}
    status: Status
    format: Format
    last_error: str
    imdb_date_playlist: bool
    items: tuple[ItemSnapshot, ...]
    _warnings: tuple[str, ...]
    _warning_lines: tuple[int, ...]
    warnings_dropped: int
    header_attributes: Pairs
    cue: CueSheetSnapshot | None
    _json: tuple[str, str]

    __eq__ = object.__eq__
    __hash__ = object.__hash__

    @property
    def detected_format(self) -> Format:
        """The same as format."""
        return self.format

    @property
    def warnings(self) -> list[str]:
        """The warning texts, in order."""
        return list(self._warnings)

    @property
    def warning_lines(self) -> list[int]:
        """The 1-based input line of each warning, 0 when it has none."""
        return list(self._warning_lines)

    def header_attr(self, key: str) -> str | None:
        """The value of the first #EXTM3U attribute whose key matches, ASCII case folded."""
        return _lookup(self.header_attributes, key)  # type: ignore[no-any-return]

    def json(self, extended: bool = False) -> str:
        """The library's JSON text of the original result."""
        return self._json[bool(extended)]

    def to_dict(self, extended: bool = False) -> dict[str, Any]:
        """The content of json(extended) as dicts and lists."""
        return result_to_dict(self, extended)

    def __repr__(self) -> str:
        return describe_result(self)


def describe_result(result: Any) -> str:
    """<vokra.Result m3u, 54 items, 2 warnings>, the status added when not OK."""
    n, w = len(result.items), len(result.warnings)
    status = "" if result.status == Status.OK else f", status {result.status.name}"
    return (f"<vokra.{type(result).__name__} {result.format.label}, {n} item{'s' * (n != 1)}, "
            f"{w} warning{'s' * (w != 1)}{status}>")


def copy_item(item: Any) -> ItemSnapshot:
    return ItemSnapshot(item.index, item.location, item.title, item.duration_ms, item.duration_exact_ms,
                        item.extinf_number, item.release_date, item.group, item.attributes, item.options,
                        item.catchup)


def copy_track(track: Any) -> TrackSnapshot:
    texts = {key: track.field(key) for key in _keys()[1]}
    return TrackSnapshot(track.index, track.number, texts, list(track.indices), track.pregap_frames,
                         track.postgap_frames, track.length_frames, track.length_ms, track.rems)


def copy_sheet(sheet: Any) -> CueSheetSnapshot:
    texts = {key: sheet.meta(key) for key in _keys()[0]}
    return CueSheetSnapshot(texts, tuple(copy_track(t) for t in sheet.tracks), sheet.rems)


def copy_result(result: Any) -> ResultSnapshot:
    cue = result.cue
    return ResultSnapshot(result.status, result.format, result.last_error, result.imdb_date_playlist,
                          tuple(copy_item(i) for i in result.items), tuple(result.warnings),
                          tuple(result.warning_lines), result.warnings_dropped, result.header_attributes,
                          None if cue is None else copy_sheet(cue), (result.json(), result.json(True)))


@functools.lru_cache(maxsize=None)
def _keys() -> tuple[tuple[str, ...], tuple[str, ...]]:
    from . import _native

    return _native.cue_meta_names(), _native.cue_track_field_names()


@functools.lru_cache(maxsize=None)
def _copy_of() -> dict[type, Callable[[Any], Any]]:
    from . import _native

    return {_native.Result: copy_result, _native.Item: copy_item, _native.Track: copy_track,
            _native.CueSheet: copy_sheet,
            _native.Items: lambda items: tuple(copy_item(i) for i in items),
            _native.Tracks: lambda tracks: tuple(copy_track(t) for t in tracks)}


def reduce(obj: Any) -> tuple[Any, ...]:
    """obj.__reduce__() of the native result types: rebuilt as its copy (the
    sequence views as a tuple of copies)."""
    copy = _copy_of()[type(obj)](obj)
    return copy.__reduce__() if isinstance(copy, _Snapshot) else (tuple, (copy,))
