"""Many parses keep no references and no memory."""
import gc
import sys
import tracemalloc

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
