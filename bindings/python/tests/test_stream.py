"""Streams: the items and result of a parse of the same bytes, whatever the
chunking; parse_stream over file objects, FIFOs and standard input; failures
and misuse; nothing kept once a stream is given up."""
import gc
import io
import os
import pickle
import random
import subprocess
import sys
import threading

import pytest

import vokra
from conftest import ALBUM, DATA, MEDIA, SAMPLE

S = vokra.Status


# --- inputs: each larger one passes the library's first 64 KiB window -------

def m3u(n):
    entry = ('#EXTINF:{0}.5 tvg-id="id{0}" TVG-ID="shadowed" group-title="Grupp é",Título {0} ✓\r\n'
             "#EXTVLCOPT:http-user-agent=Player/{0}\r\n"
             "http://media.example/{0}.ts\r\n")
    body = "".join(entry.format(i) for i in range(n)) + "#EXTINF:abc,No number\r\nlast.ts"  # no final line end
    return ('#EXTM3U url-tvg="http://guide.example/epg.xml"\r\n' + body).encode()


def streaming_list(n):
    return "".join(f"Grupp {i},#genre#\nNév {i},http://live.example/{i}\nplain line\n" for i in range(n)).encode()


def cue(tracks, rems):
    lines = ['PERFORMER "Előadó"', 'TITLE "Album ✓"', 'REM GENRE "Jazz"', 'FILE "album.wav" WAVE']
    for t in range(1, tracks + 1):
        lines += [f"  TRACK {t:02d} AUDIO", f'    TITLE "Szám {t} — ének"', f'    PERFORMER "Előadó {t}"']
        lines += [f'    REM COMMENT "megjegyzés {t}.{r} ű"' for r in range(rems)]
        lines += [f"    INDEX 01 {t:02d}:{t % 60:02d}:{t % 75:02d}"]
    return ("\r\n".join(lines) + "\r\n").encode()


INPUTS = {
    "m3u": (m3u(1500), {}),
    "m3u latin1": (m3u(1500).decode().replace("✓", "!").encode("latin-1"), {"format": "m3u", "encoding": "latin1"}),
    "streaming list": (streaming_list(2000), {}),
    "cue": (cue(99, 20), {}),
    "cue named": (cue(99, 20), {"format": vokra.Format.CUE, "encoding": "utf-8"}),
    "small m3u": (SAMPLE.read_bytes(), {}),
    "small cue": (ALBUM.read_bytes(), {"format": "cue"}),
}
LARGE = [name for name, (data, _) in INPUTS.items() if len(data) > 64 * 1024]
assert len(LARGE) == 5


def cut_at(data, points):
    points = sorted(set(p for p in points if 0 < p < len(data)))
    return [data[a:b] for a, b in zip([0] + points, points + [len(data)])]


def inside(data):
    # Between CR and LF, and after the first byte of each multi-byte UTF-8 sequence.
    return [i for i in range(1, len(data)) if data[i - 1:i + 1] == b"\r\n" or (data[i - 1] >= 0xC0 and data[i] < 0xC0)]


CHUNKINGS = {
    "one byte": lambda data: [data[i:i + 1] for i in range(len(data))],
    "random": lambda data: cut_at(data, random.Random(len(data)).sample(range(len(data)), len(data) // 900)),
    "inside": lambda data: cut_at(data, inside(data)) + [b""],
    "whole": lambda data: [b"", data, b""],
}


def fields(result):
    """What a finished stream must share with the parse, items aside."""
    return (result.status, result.format, result.warnings, result.warning_lines, result.warnings_dropped,
            result.header_attributes, result.imdb_date_playlist, result.cue)


def stream(parser, chunks, **kwargs):
    parser.begin(**kwargs)
    fed, size = [], 0
    for chunk in chunks:
        fed += parser.feed(chunk)
        size += len(chunk)
        assert (parser.bytes_fed, parser.items_produced) == (size, len(fed))
    result = parser.finish()
    return fed, result


@pytest.mark.parametrize("chunking", CHUNKINGS)
@pytest.mark.parametrize("name", INPUTS)
def test_chunkings_give_the_parse(name, chunking):
    data, kwargs = INPUTS[name]
    parser = vokra.Parser()
    whole = parser.parse(data, **kwargs)
    fed, result = stream(parser, CHUNKINGS[chunking](data), **kwargs)
    items = fed + list(result.items)
    assert items == list(whole.items) and len(items) == len(whole.items) > 0
    assert [i.index for i in items] == list(range(len(items)))
    assert fields(result) == fields(whole)
    assert parser.items_produced == len(items) and parser.bytes_fed == len(data)
    # Items handed out leave the library's result: the Result holds the rest.
    assert len(result.items) == len(items) - len(fed)
    assert bool(fed) == (name in LARGE)


def test_stream_items_are_items():
    data, _ = INPUTS["m3u"]
    fed, _ = stream(vokra.Parser(), CHUNKINGS["random"](data))
    whole = vokra.parse(data)
    for got in fed[::97]:
        want = whole.items[got.index]
        assert isinstance(got, vokra.Item) and got == want and hash(got) == hash(want)
        assert [getattr(got, f) for f in ("location", "title", "duration_ms", "duration_exact_ms", "extinf_number",
                                          "release_date", "group", "attributes", "options")] == \
               [getattr(want, f) for f in ("location", "title", "duration_ms", "duration_exact_ms", "extinf_number",
                                           "release_date", "group", "attributes", "options")]
        for key in ("TVG-id", "tvg-id", "GROUP-TITLE", "nope", "tvg-id\0", "\udce9"):
            assert got.attr(key, "-") == want.attr(key, "-")
        assert got.attrs == want.attrs and repr(got) == repr(want)
        assert pickle.loads(pickle.dumps(got)) == want


class ReadOnly:
    """A file object with read(n) alone, giving memoryviews."""

    def __init__(self, data):
        self.source = io.BytesIO(data)
        self.reads = 0

    def read(self, n):
        self.reads += 1
        return memoryview(self.source.read(n))


def drain(generator):
    items = []
    while True:
        try:
            items.append(next(generator))
        except StopIteration as stop:
            return items, stop.value


@pytest.mark.parametrize("reader", [io.BytesIO, ReadOnly])
@pytest.mark.parametrize("chunk_size", [1000, 65536])
@pytest.mark.parametrize("name", ["m3u", "cue named", "small cue", "m3u latin1"])
@pytest.mark.parametrize("where", ["module", "Parser"])
def test_parse_stream_gives_the_parse(name, chunk_size, reader, where):
    data, kwargs = INPUTS[name]
    call = vokra.parse_stream if where == "module" else vokra.Parser().parse_stream
    items, result = drain(call(reader(data), chunk_size=chunk_size, **kwargs))
    whole = vokra.parse(data, **kwargs)
    assert items == list(whole.items) and [i.index for i in items] == list(range(len(items)))
    assert fields(result) == fields(whole)


@pytest.mark.parametrize("how", ["close", "collect", "never started"])
def test_a_stream_given_up_keeps_nothing(how):
    data, _ = INPUTS["m3u"]
    parser = vokra.Parser()
    assert len(parser.parse(SAMPLE.read_bytes()).items) == 3
    assert parser._native.spare_items() == 3  # the spare object the Result left
    reader = ReadOnly(data)
    refs = sys.getrefcount(reader)
    items = parser.parse_stream(reader, chunk_size=70000)
    started = how != "never started"
    if started:
        first = next(items)
        assert parser._native.spare_items() == -1  # the stream has the object
    if how == "close":
        items.close()
    del items
    gc.collect()
    assert sys.getrefcount(reader) == refs
    # The object is back, emptied; a generator that never ran took none.
    assert parser._native.spare_items() == (0 if started else 3)
    assert reader.reads == (1 if started else 0)
    if started:
        assert first == vokra.parse(data).items[0]  # its fields stay


def write_slowly(path, data):
    with open(path, "wb") as fifo:
        for i in range(0, len(data), 5000):
            fifo.write(data[i:i + 5000])
            fifo.flush()


def stream_path(path, **kwargs):
    with open(path, "rb", buffering=kwargs.pop("buffering", -1)) as f:
        return list(vokra.parse_stream(f, **kwargs))


@pytest.mark.parametrize("read", [
    lambda path: list(vokra.parse_file(path).items),
    lambda path: stream_path(path, buffering=0, chunk_size=4096),
    lambda path: stream_path(path),
], ids=["parse_file", "parse_stream raw", "parse_stream buffered"])
@pytest.mark.parametrize("name", ["m3u", "cue", "small m3u"])
def test_fifo(tmp_path, name, read):
    data, _ = INPUTS[name]
    path = tmp_path / "list.fifo"
    os.mkfifo(path)
    writer = threading.Thread(target=write_slowly, args=(path, data))
    writer.start()
    try:
        items = read(path)
    finally:
        writer.join()
    assert items == list(vokra.parse(data).items)


def test_fifo_result_is_not_kept_for_the_next_parse(tmp_path):
    path = tmp_path / "list.fifo"
    os.mkfifo(path)
    writer = threading.Thread(target=write_slowly, args=(path, SAMPLE.read_bytes()))
    writer.start()
    parser = vokra.Parser()
    try:
        assert len(parser.parse_file(path).items) == 3
    finally:
        writer.join()
    gc.collect()
    assert parser._native.spare_items() == 0  # emptied: a FIFO's size is unknown


STDIN_SCRIPT = r"""
import sys, vokra
items = list(vokra.parse_file("/dev/stdin").items) if sys.argv[1] == "file" else list(vokra.parse_stream(sys.stdin.buffer))
print(len(items), items[-1].title)
"""


@pytest.mark.parametrize("entry", ["file", "stream"])
def test_standard_input_as_a_pipe(entry):
    data, _ = INPUTS["streaming list"]
    out = subprocess.run([sys.executable, "-c", STDIN_SCRIPT, entry], input=data, capture_output=True, check=True)
    whole = vokra.parse(data)
    assert out.stdout.decode().split(maxsplit=1) == [str(len(whole.items)), whole.items[-1].title + "\n"]


HEADERLESS = b"#EXTINF:1,t\nhttp://x.example/a\n"


# Each failure raises what the parse of the same bytes raises, on the feed
# that makes it known or at the finish, and again on each later call.
@pytest.mark.parametrize("data, kwargs", [
    (HEADERLESS, {"format": "m3u"}),
    (HEADERLESS * 4000, {"format": "m3u"}),
    (b"hello world", {}),
    (MEDIA.read_bytes(), {}),
    (b"abc", {"encoding": "no-such"}),
], ids=["missing header", "missing header, large", "unknown", "HLS", "no such encoding"])
def test_stream_failures(data, kwargs):
    with pytest.raises(vokra.Error) as parsed:
        vokra.parse(data, **kwargs)
    want = parsed.value

    def same(error):
        assert (type(error), error.status, error.message, error.result.format) == \
               (type(want), want.status, want.message, want.result.format)

    parser = vokra.Parser()
    parser.begin(**kwargs)
    fed = 0
    with pytest.raises(vokra.Error) as failed:
        for chunk in CHUNKINGS["random"](data):
            parser.feed(chunk)
            fed += 1
        parser.finish()
    same(failed.value)
    # A failed feed: the later feeds and the finish raise it again; the stream is over after the finish.
    for again in ([lambda: parser.feed(b"x"), parser.finish] if fed < len(CHUNKINGS["random"](data)) else []):
        with pytest.raises(vokra.Error) as info:
            again()
        same(info.value)
    with pytest.raises(vokra.Error) as info:
        parser.feed(b"x")
    assert info.value.message == "no stream"
    with pytest.raises(vokra.Error) as info:
        list(vokra.parse_stream(io.BytesIO(data), **kwargs))
    same(info.value)


def finished(parser):
    parser.begin()
    parser.feed(SAMPLE.read_bytes())
    parser.finish()


@pytest.mark.parametrize("before, last", [
    (lambda p: None, "feed"), (lambda p: None, "finish"), (finished, "feed"), (finished, "finish"),
], ids=["feed, none begun", "finish, none begun", "feed after finish", "finish after finish"])
def test_no_stream_under_way(before, last):
    parser = vokra.Parser()
    before(parser)
    with pytest.raises(vokra.Error) as info:
        parser.feed(b"#EXTM3U\n") if last == "feed" else parser.finish()
    e = info.value
    assert (type(e), e.status, e.message, e.result) == (vokra.Error, S.ARG, "no stream", None)


def test_begin_ends_the_stream_under_way_and_parses_go_on_beside_it():
    data, _ = INPUTS["m3u"]
    parser = vokra.Parser()
    parser.begin(format="cue")
    parser.feed(b"TITLE ")
    parser.begin()
    fed = parser.feed(data[:100000])
    assert parser.parse(SAMPLE.read_bytes()).items[0].title == "Example News"
    fed += parser.feed(data[100000:])
    assert fed + list(parser.finish().items) == list(vokra.parse(data).items)


@pytest.mark.parametrize("call, cls, message", [
    (lambda p: p.feed("text"), TypeError, "Parser.feed: data must be bytes, bytearray or memoryview, not str; "
                                          "encode the text first"),
    (lambda p: p.begin(format="hls"), ValueError, "Parser.begin: unknown format 'hls'"),
    (lambda p: p.begin(encoding=b"utf-8"), TypeError, "Parser.begin: encoding must be str or None, not bytes"),
    (lambda p: p.parse_stream(b"data"), TypeError, "Parser.parse_stream: fileobj must have a read() method, not bytes"),
    (lambda p: vokra.parse_stream(io.BytesIO(), chunk_size=0), ValueError,
     "vokra.parse_stream: chunk_size must be at least 1, not 0"),
    (lambda p: vokra.parse_stream(io.BytesIO(), chunk_size=2.0), TypeError,
     "vokra.parse_stream: chunk_size must be int, not float"),
    (lambda p: next(vokra.parse_stream(io.StringIO("#EXTM3U\n"))), TypeError,
     "vokra.parse_stream: fileobj.read() gave str; open the file in binary mode"),
])
def test_bad_stream_arguments(call, cls, message):
    parser = vokra.Parser()
    parser.begin()
    with pytest.raises(cls) as info:
        call(parser)
    assert str(info.value) == message and not isinstance(info.value, vokra.Error)


RSS_SCRIPT = r"""
import resource, sys, vokra

class Endless:
    # `size` bytes of one M3U, made as they are read.
    def __init__(self, size):
        self.left = size
        self.header = b"#EXTM3U\n"

    def read(self, n):
        line = b'#EXTINF:-1 tvg-id="x" group-title="News",Channel name\nhttp://stream.example/live/1234.m3u8\n'
        chunk = (self.header + line * (n // len(line) + 1))[:self.left]
        self.header = b""
        self.left -= len(chunk)
        return chunk

before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
count = sum(1 for _ in vokra.parse_stream(Endless(int(sys.argv[1]))))
print(count, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 - before)
"""


# A whole-text parse of the same input holds more than its 32 MiB.
def test_memory_stays_bounded():
    out = subprocess.run([sys.executable, "-c", RSS_SCRIPT, str(32 * 2**20)], capture_output=True, text=True,
                         check=True)
    count, grown = map(int, out.stdout.split())
    assert count > 300_000 and grown < 12 * 2**20, (count, grown)
