"""Results as values: repr and help text, equality and hashing, pickling,
the version."""
import concurrent.futures as cf
import inspect
import pickle
import pydoc
import re
from pathlib import Path

import pytest

import vokra
from conftest import ALBUM, DATA, HERE, SAMPLE

INPUTS = [SAMPLE, ALBUM, *sorted(DATA.iterdir())]


@pytest.mark.parametrize("get, pattern", [
    (lambda: vokra.parse_file(SAMPLE), r"<vokra\.Result m3u, 3 items, 0 warnings>"),
    (lambda: vokra.parse_file(DATA / "rich.m3u"), r"<vokra\.Result m3u, 2 items, \d+ warnings>"),
    (lambda: vokra.parse_file(SAMPLE).items, r"<vokra\.Items, 3 items>"),
    (lambda: vokra.parse_file(SAMPLE).items[1],
     r"Item\(index=1, title='Artist - First Song', location='music/first-song\.mp3'\)"),
    (lambda: vokra.parse_file(ALBUM).cue, r"CueSheet\(title='Album', performer='Band', tracks=2\)"),
    (lambda: vokra.parse_file(ALBUM).cue.tracks, r"<vokra\.Tracks, 2 tracks>"),
    (lambda: vokra.parse_file(ALBUM).cue.tracks[0], r"Track\(index=0, number=1, title='First', file='album\.wav'\)"),
    (lambda: vokra.parse_file(ALBUM).cue.tracks[1].indices[0], r"Index\(number=0, frames=22495, ms=299933\)"),
    (lambda: vokra.Parser(title_comma="first"), r"vokra\.Parser\(title_comma='first'\)"),
    (lambda: pickle.loads(pickle.dumps(vokra.parse_file(SAMPLE))), r"<vokra\.ResultSnapshot m3u, 3 items, 0 warnings>"),
])
def test_repr(get, pattern):
    assert re.fullmatch(pattern, repr(get()))


@pytest.mark.parametrize("call, pattern", [
    (lambda: vokra.parse(b"nothing"), r"vokra\.FormatError\(status=FORMAT, message='unknown playlist format'\)"),
    (lambda: vokra.parse_file("/nonexistent.m3u"),
     r"vokra\.FileNotFoundError\(errno=2, strerror='No such file or directory', filename='/nonexistent\.m3u'\)"),
])
def test_error_repr(call, pattern):
    with pytest.raises(vokra.Error) as info:
        call()
    assert re.fullmatch(pattern, repr(info.value))
    if info.value.result is not None:
        assert repr(info.value.result) == "<vokra.Result unknown, 0 items, 0 warnings, status FORMAT>"


@pytest.mark.parametrize("cls", [vokra.Result, vokra.Item, vokra.Items, vokra.CueSheet, vokra.Track, vokra.Tracks,
                                 vokra.Index, vokra.Parser, vokra.AttrView, vokra.Error, vokra.FileError,
                                 vokra.ResultSnapshot, vokra.ItemSnapshot, vokra.CueSheetSnapshot, vokra.TrackSnapshot],
                         ids=lambda c: c.__name__)
def test_help_is_in_python_terms(cls):
    text = pydoc.render_doc(cls, renderer=pydoc.plaintext)
    assert cls.__doc__ and "::" not in text and "anonymous namespace" not in text and "-> object" not in text
    # Every public method and property says what it does.
    for name, member in vars(cls).items():
        if not name.startswith("_") and (callable(member) or isinstance(member, property) or hasattr(member, "__get__")):
            assert inspect.getdoc(member), f"{cls.__name__}.{name}"


def parts(r):
    """The value types of a result, in a fixed order."""
    out = list(r.items)
    if r.cue is not None:
        out += [r.cue, *r.cue.tracks, *(x for t in r.cue.tracks for x in t.indices)]
    return out


@pytest.mark.parametrize("path", INPUTS, ids=lambda p: p.name)
def test_equal_by_value_and_hashed_alike(path):
    a, b = parts(vokra.parse_file(path)), parts(vokra.Parser().parse(path.read_bytes()))
    assert a == b and a is not b and [hash(x) for x in a] == [hash(x) for x in b]
    assert all(x is not y for x, y in zip(a, b))
    assert len(set(a)) <= len(a) and set(a) == set(b)


def test_values_differ_by_any_field_but_the_index():
    one, other, same = vokra.parse(b"#EXTM3U\n#EXTINF:1,a\nu\n#EXTINF:2,a\nu\n#EXTINF:1,a\nu\n").items
    assert one != other and one == same and one.index != same.index
    assert vokra.parse(b"#EXTM3U\n#EXTINF:1 k=\"v\",a\nu\n").items[0] != one
    first, second = vokra.parse_file(ALBUM).cue.tracks
    assert first != second and first != one and (one == "x") is False and one != 1


@pytest.mark.parametrize("path", INPUTS, ids=lambda p: p.name)
@pytest.mark.parametrize("protocol", [2, pickle.HIGHEST_PROTOCOL])
def test_pickle_round_trip(path, protocol):
    r = vokra.parse_file(path)
    copy = pickle.loads(pickle.dumps(r, protocol))
    assert isinstance(copy, vokra.ResultSnapshot)
    assert_same_result(copy, r)
    # A copy pickles again; the parts and the views pickle alone.
    assert_same_result(pickle.loads(pickle.dumps(copy, protocol)), r)
    assert pickle.loads(pickle.dumps(r.items, protocol)) == tuple(r.items)
    for part in parts(r):
        assert pickle.loads(pickle.dumps(part, protocol)) == part


def assert_same_result(copy, r):
    fields = ("status", "format", "detected_format", "last_error", "imdb_date_playlist", "warnings",
              "warning_lines", "header_attributes")
    assert [getattr(copy, f) for f in fields] == [getattr(r, f) for f in fields]
    assert copy.to_dict() == r.to_dict() and copy.to_dict(True) == r.to_dict(True)
    assert copy.json() == r.json() and copy.json(extended=True) == r.json(extended=True)
    assert parts(copy) == parts(r) and len(copy.items) == len(r.items)
    for a, b in zip(copy.items, r.items):
        assert (a.index, a.attrs, a.attr("TVG-ID"), a.attr("none", "-")) == (b.index, b.attrs, b.attr("TVG-ID"), "-")
    if r.cue is not None:
        keys = vokra._native.cue_meta_names()
        assert [copy.cue.meta(k.lower()) for k in keys] == [r.cue.meta(k.lower()) for k in keys]
        for a, b in zip(copy.cue.tracks, r.cue.tracks):
            assert (a.field("file"), a.rem("composer"), a.title, a.indices) == (b.field("file"), b.rem("composer"),
                                                                              b.title, b.indices)
    else:
        assert copy.cue is None
    assert copy.header_attr("URL-TVG") == r.header_attr("URL-TVG")


def parse_in_worker(path):
    return vokra.parse_file(path)


def fail_in_worker(data):
    return vokra.parse(data)


def test_results_and_errors_cross_a_process_pool():
    paths = [str(p) for p in INPUTS]
    with cf.ProcessPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(parse_in_worker, paths))
        missing = pool.submit(parse_in_worker, "/nonexistent.m3u")
        unknown = pool.submit(fail_in_worker, b"#EXTM3U\n#EXT-X-TARGETDURATION:10\n")
        with pytest.raises(FileNotFoundError) as file_error:
            missing.result()
        with pytest.raises(vokra.HLSManifestError) as format_error:
            unknown.result()
    for path, r in zip(paths, results):
        assert_same_result(r, vokra.parse_file(path))
    e = file_error.value
    assert isinstance(e, vokra.FileError) and (e.errno, e.filename, e.status) == (2, "/nonexistent.m3u", vokra.Status.IO)
    with pytest.raises(vokra.HLSManifestError) as here:
        fail_in_worker(b"#EXTM3U\n#EXT-X-TARGETDURATION:10\n")
    assert format_error.value.message == here.value.message
    assert_same_result(format_error.value.result, here.value.result)


def test_version():
    pyproject = (HERE.parent / "pyproject.toml").read_text()
    assert vokra.__version__ == vokra.version() == "1.4.0"
    assert f'version = "{vokra.__version__}"' in pyproject
