"""Parsers in threads give the serial results."""
import concurrent.futures as cf
import io

import vokra
from conftest import SAMPLE


def outcome(parser, path):
    try:
        r = parser.parse_file(path)
    except vokra.Error as e:
        r = e.result
        if r is None:
            return type(e).__name__
    return r.json(), r.to_dict()


def test_corpus_in_a_pool_gives_the_serial_results(corpus_files):
    serial = [outcome(vokra.Parser(), p) for p in corpus_files]
    with cf.ThreadPoolExecutor(max_workers=4) as pool:
        # One Parser per call, and one Parser shared by every thread.
        own = list(pool.map(lambda p: outcome(vokra.Parser(), p), corpus_files))
        shared_parser = vokra.Parser()
        shared = list(pool.map(lambda p: outcome(shared_parser, p), corpus_files))
    assert own == serial
    assert shared == serial


def test_results_kept_while_the_parser_goes_on():
    p = vokra.Parser()
    data = SAMPLE.read_bytes()
    with cf.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda _: p.parse(data), range(32)))
    assert {r.json() for r in results} == {vokra.parse(data).json()}


def test_streams_in_threads_on_one_parser():
    from test_stream import INPUTS

    p = vokra.Parser()
    names = sorted(INPUTS) * 4
    serial = {name: list(p.parse(INPUTS[name][0], **INPUTS[name][1]).items) for name in INPUTS}

    def streamed(name):
        data, kwargs = INPUTS[name]
        return list(p.parse_stream(io.BytesIO(data), chunk_size=3000, **kwargs))

    with cf.ThreadPoolExecutor(max_workers=4) as pool:
        assert list(pool.map(streamed, names)) == [serial[name] for name in names]
