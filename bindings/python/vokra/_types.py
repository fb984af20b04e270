"""The plain Python types of a result: format and status codes, the
attribute mapping, and the dictionary form of a result."""

from __future__ import annotations

import enum
import functools
from collections.abc import Callable, Iterable, Iterator, Mapping
from typing import TYPE_CHECKING, Any


class Format(enum.IntEnum):
    """A format code of the library; str() gives the library's name.

    Format(x) takes a number or a name, the name with letters in any case
    and "_" for "-": Format("cue"), Format("CUE"), Format("Streaming-List")
    and Format("STREAMING_LIST") are members.
    """

    AUTO = -1
    M3U = 0
    M3U8_HLS = 1
    STREAMING_LIST = 2
    CUE = 3
    UNKNOWN = 4

    @property
    def label(self) -> str:
        """The library's name of the format ("m3u8-hls", ...)."""
        return _FORMAT_LABELS[self]

    def __str__(self) -> str:
        return self.label

    if TYPE_CHECKING:
        # What Format() takes: mypy reads IntEnum's signature otherwise.
        def __new__(cls, value: int | str) -> Format: ...

    @classmethod
    def _missing_(cls, value: object) -> Format | None:
        # A name: the library's label or the member's, in any case.
        if isinstance(value, str):
            return _FORMAT_BY_NAME.get(value.lower().replace("_", "-"))
        return None


_FORMAT_LABELS = {
    Format.AUTO: "auto",
    Format.M3U: "m3u",
    Format.M3U8_HLS: "m3u8-hls",
    Format.STREAMING_LIST: "streaming-list",
    Format.CUE: "cue",
    Format.UNKNOWN: "unknown",
}
_FORMAT_BY_NAME = {label: member for member, label in _FORMAT_LABELS.items()}


class Status(enum.IntEnum):
    """The status of a parse, as the library returns it."""

    OK = 0
    DECODE = 1
    FORMAT = 3
    ARG = 4
    IO = 5
    NOMEM = 6


def _fold(key: str) -> bytes:
    # ASCII letters only, as the library compares keys: bytes.lower()
    # changes A-Z and nothing else.
    return key.encode("utf-8", "surrogateescape").lower()


class AttrView(Mapping[str, str]):
    """The attributes of an entry as a read-only mapping.

    A key finds the first attribute whose key equals it with ASCII letters
    compared without regard to case, as the library's lookup does; iteration
    gives each such key once, as first written. The pairs in input order,
    repeated keys included, are in `pairs`.
    """

    __slots__ = {"pairs": "list[tuple[str, str]]: the attributes in input order, repeated keys kept"}

    def __init__(self, pairs: Iterable[tuple[str, str]]) -> None:
        self.pairs = list(pairs)

    def __getitem__(self, key: str) -> str:
        if isinstance(key, str):
            folded = _fold(key)
            for k, v in self.pairs:
                if _fold(k) == folded:
                    return v
        raise KeyError(key)

    def __iter__(self) -> Iterator[str]:
        seen: set[bytes] = set()
        for k, _ in self.pairs:
            folded = _fold(k)
            if folded not in seen:
                seen.add(folded)
                yield k

    def __len__(self) -> int:
        return len({_fold(k) for k, _ in self.pairs})

    def __repr__(self) -> str:
        return f"AttrView({self.pairs!r})"

    def __reduce__(self) -> tuple[Any, ...]:
        return (AttrView, (self.pairs,))


def _item_dict(item: Any) -> dict[str, Any]:
    # An absent title or location is written as "".
    d: dict[str, Any] = {"title": item.title or "", "location": item.location or "", "duration_ms": item.duration_ms}
    if item.release_date != 0:
        d["release_date"] = item.release_date
    attributes = item.attributes
    if attributes:
        # Repeated keys: the value of the last, at the place of the first,
        # as a JSON reader makes of repeated members. A slot without its
        # key or value (no memory for the copy) is left out, as there.
        d["attrs"] = {k: v for k, v in attributes if k is not None and v is not None}
    return d


def _track_dict(track: Any) -> dict[str, Any]:
    d: dict[str, Any] = {"number": track.number}
    for name in ("title", "file"):
        value = getattr(track, name)
        if value is not None:
            d[name] = value
    d["indices"] = [{"n": x.number, "frames": x.frames, "ms": x.ms} for x in track.indices]
    return d


def _basic(result: Any) -> dict[str, Any]:
    d: dict[str, Any] = {
        "format": result.format.label,
        "item_count": len(result.items),
        "imdb_date_playlist": result.imdb_date_playlist,
        "items": [_item_dict(item) for item in result.items],
    }
    sheet = result.cue
    if sheet is not None:
        cue = {name: getattr(sheet, name) for name in ("title", "performer") if getattr(sheet, name) is not None}
        cue["tracks"] = [_track_dict(t) for t in sheet.tracks]
        d["cue"] = cue
    warnings = result.warnings
    if warnings:
        d["warnings"] = warnings
    return d


# The extended form: every field, absent texts null, numbers the library
# writes as -1 for "none" where Python has None.
def _number(value: int | None) -> int:
    return -1 if value is None else value


def _kv(pairs: Iterable[tuple[Any, Any]], name: str = "key") -> list[dict[str, Any]]:
    return [{name: k, "value": v} for k, v in pairs]


_ITEM_FIELDS = ("title", "location", "duration_ms")
_TRACK_NUMBERS = ("pregap_frames", "postgap_frames", "length_frames", "length_ms")


@functools.cache
def _cue_texts() -> tuple[tuple[str, ...], tuple[str, ...]]:
    """The properties of the sheet's and a track's texts: the library's keys
    in lower case, in its order. Imported on first use: vokra._native imports
    this module before it is itself ready."""
    from . import _native

    return (tuple(k.lower() for k in _native.cue_meta_names()),
            tuple(k.lower() for k in _native.cue_track_field_names()))


def _item_ext(item: Any) -> dict[str, Any]:
    d: dict[str, Any] = {name: getattr(item, name) for name in _ITEM_FIELDS}
    d["duration_exact_ms"] = _number(item.duration_exact_ms)
    d.update(extinf_number=item.extinf_number, release_date=item.release_date, group=item.group,
             attributes=_kv(item.attributes), options=_kv(item.options, "tag"))
    if item.catchup is not None:
        d["catchup"] = dict(item.catchup)
    return d


def _track_ext(track: Any) -> dict[str, Any]:
    d: dict[str, Any] = {"number": track.number}
    d.update((name, getattr(track, name)) for name in _cue_texts()[1])
    d.update((name, _number(getattr(track, name))) for name in _TRACK_NUMBERS)
    d["rems"] = _kv(track.rems)
    d["indices"] = [{"number": x.number, "frames": x.frames, "ms": x.ms} for x in track.indices]
    return d


def _extended(result: Any) -> dict[str, Any]:
    d: dict[str, Any] = {
        "status": int(result.status),
        "format": result.format.label,
        "detected_format": int(result.format),
        "last_error": result.last_error,
        "item_count": len(result.items),
        "imdb_date_playlist": result.imdb_date_playlist,
        "header_attributes": _kv(result.header_attributes),
        "items": [_item_ext(item) for item in result.items],
    }
    sheet = result.cue
    if sheet is not None:
        cue = {name: getattr(sheet, name) for name in _cue_texts()[0]}
        cue["rems"] = _kv(sheet.rems)
        cue["tracks"] = [_track_ext(t) for t in sheet.tracks]
        d["cue"] = cue
    d["warnings"] = [{"text": w, "line": n} for w, n in zip(result.warnings, result.warning_lines)]
    d["warnings_dropped"] = result.warnings_dropped
    return d


def result_to_dict(result: Any, extended: bool = False) -> dict[str, Any]:
    """The result as the library's JSON text describes it (Result.to_dict):
    json.loads(result.json(extended)) gives the same whenever that text is
    not "{}"."""
    return _extended(result) if extended else _basic(result)
