"""Many parses keep no references and no memory."""
import gc
import io
import subprocess
import sys
import tracemalloc

import pytest

import vokra
from conftest import ALBUM, SAMPLE


def touch_everything(r):
    r.to_dict()
    r.json(extended=True)
    for item in r.items:
        (item.attrs, item.options, item.group, item.duration_exact_ms, item.extinf_number, item.attr("x"))
    if r.cue is not None:
        for t in r.cue.tracks:
            (t.rems, t.indices, t.length_ms, t.pregap_frames, t.field("TITLE"))


def run(parser, rounds, inputs):
    for _ in range(rounds):
        for data in inputs:
            touch_everything(parser.parse(data))
            parser.begin()
            for item in parser.feed(data[:50]) + parser.feed(data[50:]):
                (item.attrs, item.options, item.attr("x"), repr(item))
            touch_everything(parser.finish())
            for item in parser.parse_stream(io.BytesIO(data), chunk_size=100):
                (item.attributes, item.title)
            items = parser.parse_stream(io.BytesIO(data * 800))  # given up past its first window
            next(items)
            items.close()
        try:
            parser.parse(b"nothing known")
        except vokra.FormatError as e:
            touch_everything(e.result)
        try:
            parser.parse_file("/nonexistent/list.m3u")
        except FileNotFoundError:
            pass


def test_no_growth_over_many_parses():
    inputs = [SAMPLE.read_bytes(), ALBUM.read_bytes(), bytearray(b"a,http://x.example/\n")]
    parser = vokra.Parser()
    run(parser, 50, inputs)  # warm: caches, the parser's spare object, the errno table
    refs = [sys.getrefcount(d) for d in inputs]
    gc.collect()
    tracemalloc.start()
    try:
        run(parser, 20, inputs)
        gc.collect()
        before = tracemalloc.take_snapshot()
        run(parser, 400, inputs)
        gc.collect()
        after = tracemalloc.take_snapshot()
    finally:
        tracemalloc.stop()
    grown = sum(s.size_diff for s in after.compare_to(before, "filename"))
    assert grown < 16 * 1024, grown
    assert [sys.getrefcount(d) for d in inputs] == refs


LINE = b'#EXTINF:-1 tvg-id="x" group-title="News",Channel name\nhttp://stream.example/live/1234.m3u8\n'


def write_list(path, size):
    path.write_bytes(b"#EXTM3U\n" + LINE * (size // len(LINE)))
    return size // len(LINE)


# The object a Parser keeps for its next parse keeps the result of a small
# input (its buffers serve the next one) and is emptied after a large one.
@pytest.mark.parametrize("size, kept", [(64 * 1024, True), (3 * 2**20, False)], ids=["64 KiB", "3 MiB"])
@pytest.mark.parametrize("entry", ["parse_file", "parse"])
@pytest.mark.parametrize("which", ["module", "Parser"])
def test_spare_object_keeps_small_results_only(tmp_path, size, kept, entry, which):
    path = tmp_path / "list.m3u"
    count = write_list(path, size)
    parser = vokra._default if which == "module" else vokra.Parser()
    call = getattr(vokra if which == "module" else parser, entry)
    result = call(path if entry == "parse_file" else path.read_bytes())
    assert len(result.items) == count
    del result
    gc.collect()
    assert parser._native.spare_items() == (count if kept else 0)


RSS_SCRIPT = r"""
import gc, os, sys, vokra
def rss():
    return int(open("/proc/self/statm").read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
before = rss()
result = vokra.parse_file(sys.argv[1])
held = rss() - before
del result
gc.collect()
print(held, rss() - before)
"""


def test_memory_of_a_large_result_goes_with_it(tmp_path):
    path = tmp_path / "large.m3u"
    write_list(path, 32 * 2**20)
    out = subprocess.run([sys.executable, "-c", RSS_SCRIPT, str(path)], capture_output=True, text=True, check=True)
    held, left = map(int, out.stdout.split())
    assert held > 32 * 2**20 and left < held // 4, (held, left)
