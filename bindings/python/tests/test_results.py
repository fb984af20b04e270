"""Every field of a result, for each format, through the package."""
import json

import pytest

import vokra
from vokra import _native
from conftest import ALBUM, DATA, REPO, SAMPLE


def test_format_names_are_the_librarys():
    for member in vokra.Format:
        assert str(member) == member.label == _native.format_name(int(member))
        assert vokra.Format(member.label) is member
    assert [m.label for m in vokra.Format] == ["auto", "m3u", "m3u8-hls", "streaming-list", "cue", "unknown"]


def test_sample_items():
    r = vokra.parse_file(SAMPLE)
    assert (r.status, r.format, r.detected_format) == (vokra.Status.OK, vokra.Format.M3U, vokra.Format.M3U)
    assert r.last_error == "" and r.warnings == [] and r.cue is None and r.imdb_date_playlist is False
    rows = [(i.index, i.location, i.title, i.duration_ms, i.extinf_number, i.release_date) for i in r.items]
    assert rows == [
        (0, "https://example.com/live/news.m3u8", "Example News", -1, -1, 0),
        (1, "music/first-song.mp3", "Artist - First Song", 215000, 215, 0),
        (2, "http://radio.example.net:8000/stream", "Café Radio", 187000, 187, 0),
    ]
    news = r.items[0]
    assert news.attributes == (("tvg-id", "news.example"), ("tvg-logo", "https://example.com/logos/news.png"),
                               ("group-title", "News"))
    assert news.attrs["GROUP-title"] == "News" and news.attr("Tvg-Logo").endswith("news.png")
    # An #EXTGRP: line gives the entry its group-title.
    assert r.items[1].attr("group-title") == "Music"
    assert r.items[-1].attrs == {"tvg-name": "Radio"}


def test_repeated_and_cased_keys_options_header_exact_duration():
    r = vokra.parse_file(DATA / "rich.m3u")
    first, second = r.items
    assert first.attributes == (("tvg-id", "one"), ("TVG-ID", "shadowed"), ("tvg-id", "again"),
                                ("group-title", "Films"))
    # The mapping answers the first key that matches, ASCII case folded.
    assert first.attr("TVG-ID") == first.attrs["tvg-ID"] == "one"
    assert list(first.attrs) == ["tvg-id", "group-title"] and len(first.attrs) == 2
    assert "tvg-idx" not in first.attrs and first.attr("tvg-id\0") is None and first.attr("nope", "-") == "-"
    with pytest.raises(KeyError):
        first.attrs["group"]
    assert (first.duration_ms, first.duration_exact_ms, first.extinf_number) == (10000, 10500, 10)
    assert (second.duration_ms, second.duration_exact_ms, second.extinf_number) == (-1, None, -1)
    assert first.options == (("EXTVLCOPT", "http-user-agent=Player/1.0"), ("KODIPROP", "inputstream=adaptive"))
    assert second.options == () and first.group is None
    assert r.header_attributes == (("url-tvg", "http://guide.example/epg.xml"), ("tvg-shift", "2"))
    assert r.header_attr("URL-TVG") == "http://guide.example/epg.xml" and r.header_attr("url") is None
    # Warnings never raise; each has the line that caused it.
    assert r.warnings and all(w.startswith("m3u: ") for w in r.warnings)
    assert len(r.warning_lines) == len(r.warnings) and all(n > 0 for n in r.warning_lines)


def test_imdb_playlist():
    r = vokra.parse_file(DATA / "imdb.m3u")
    assert r.imdb_date_playlist is True
    assert [(i.title, i.release_date) for i in r.items] == [("tt0000001", 20010101), ("tt0000002", 19991231)]


def test_streaming_list_groups_and_warnings():
    r = vokra.parse_file(DATA / "groups.txt")
    assert r.format == vokra.Format.STREAMING_LIST
    assert [(i.title, i.location, i.group, i.duration_ms) for i in r.items] == [
        ("News One", "http://news.example/one", "News", -1),
        ("Tune", "https://music.example/tune", "Music", -1),
    ]
    assert "streaming: dropped non-http URL" in r.warnings
    assert 3 in r.warning_lines  # "plain line"
    # Under warnings="defects" the headings, kept as groups, draw none.
    d = vokra.Parser(warnings="defects").parse_file(DATA / "groups.txt")
    assert (d.warnings, d.warning_lines, d.warnings_dropped) == (["streaming: dropped line without URL"], [3], 0)
    assert d.to_dict(True)["warnings_dropped"] == 0


def test_warnings_past_the_cap_are_counted():
    r = vokra.parse(b"#EXTM3U\n" + b"a.mp3\n" * 600)
    assert (len(r.warnings), r.warnings_dropped) == (512, 88)
    assert json.loads(r.json(True))["warnings_dropped"] == 88


def test_album_cue():
    r = vokra.parse_file(ALBUM)
    sheet = r.cue
    assert r.format == vokra.Format.CUE and (sheet.title, sheet.performer) == ("Album", "Band")
    assert sheet.meta("performer") == "Band" and sheet.catalog is None
    first, second = sheet.tracks
    assert (first.number, first.title, first.file, first.performer) == (1, "First", "album.wav", None)
    assert (second.number, second.title, second.performer) == (2, "Second", "Band")
    assert [(x.number, x.frames, x.ms) for x in second.indices] == [(0, 22495, 299933), (1, 22577, 301026)]
    assert [(x.number, x.frames, x.ms) for x in first.indices] == [(1, 0, 0)]
    # Track 1 runs to track 2's INDEX 01; the last track has no length.
    assert (first.length_frames, first.length_ms, second.length_frames) == (22577, 301026, None)
    assert [(i.title, i.location) for i in r.items] == [("First", "album.wav"), ("Second", "album.wav")]


def test_cue_gaps_rems_and_fields():
    sheet = vokra.parse_file(DATA / "gaps.cue").cue
    assert sheet.rems == (("GENRE", "Jazz"), ("DATE", "1999")) and sheet.rem("genre") == "Jazz"
    assert sheet.catalog == "1234567890123" and sheet.rem("COMPOSER") is None
    intro, theme, outro = sheet.tracks
    assert intro.rems == (("COMPOSER", "Someone"),) and intro.rem("composer") == "Someone"
    assert (theme.isrc, theme.flags, theme.datatype, theme.field("Isrc")) == ("ABCDE1234567", "DCP", "AUDIO", "ABCDE1234567")
    assert (theme.pregap_frames, theme.postgap_frames) == (150, 105)
    assert (intro.pregap_frames, intro.postgap_frames) == (None, None)
    assert [(t.length_frames, t.length_ms) for t in sheet.tracks] == [(4500, 60000), (13500, 180000), (None, None)]


def test_cue_key_names_are_the_text_properties():
    assert _native.cue_meta_names() == ("TITLE", "PERFORMER", "SONGWRITER", "CATALOG", "CDTEXTFILE")
    assert _native.cue_track_field_names() == ("TITLE", "PERFORMER", "SONGWRITER", "ISRC", "FILE", "FLAGS", "DATATYPE")
    sheet = vokra.parse_file(DATA / "gaps.cue").cue
    for key in _native.cue_meta_names():
        assert getattr(sheet, key.lower()) == sheet.meta(key)
    for track in sheet.tracks:
        for key in _native.cue_track_field_names():
            assert getattr(track, key.lower()) == track.field(key)


def test_sequences():
    r = vokra.parse_file(SAMPLE)
    items = r.items
    assert len(items) == 3 and [i.index for i in items[::2]] == [0, 2] and items[-3].index == 0
    with pytest.raises(IndexError):
        items[3]
    assert len(vokra.parse_file(ALBUM).cue.tracks[1:]) == 1


@pytest.mark.parametrize("text, want", [
    (b"#EXTM3U\n#EXTINF:-1,A\nhttp://h/a\n", None),
    (b'#EXTM3U tvg-shift="-4.5"\n#EXTINF:-1 catchup="fs" catchup-days="3" catchup-source="?u={utc}",A\nhttp://h/a\n',
     (("mode", "flussonic"), ("days", 3), ("source", "?u={utc}"), ("correction_s", 0), ("tvg_shift_s", -16200))),
    (b'#EXTM3U\n#EXTINF:-1 catchup="odd" catchup-correction="+0.5",A\nhttp://h/a\n',
     (("mode", "unknown"), ("days", -1), ("source", None), ("correction_s", 1800), ("tvg_shift_s", 0))),
])
def test_catchup_fields(text, want):
    r = vokra.parse(text)
    assert r.items[0].catchup == want
    assert r.to_dict(extended=True)["items"][0].get("catchup") == (None if want is None else dict(want))


def test_result_outlives_its_parser_and_items_outlive_the_result():
    item = vokra.Parser().parse(SAMPLE.read_bytes()).items[2]
    assert item.title == "Café Radio"


@pytest.mark.parametrize("path", [SAMPLE, ALBUM, *sorted(DATA.iterdir())], ids=lambda p: p.name)
def test_to_dict_is_the_json(path):
    r = vokra.parse_file(path)
    for extended in (False, True):
        assert r.json(extended) != "{}"
        assert r.to_dict(extended) == json.loads(r.json(extended))


def test_to_dict_is_the_json_on_the_corpus(corpus_files):
    p = vokra.Parser()
    for path in corpus_files:
        try:
            r = p.parse_file(path)
        except vokra.Error as e:
            r = e.result
        for extended in (False, True):
            if r is not None and r.json(extended) != "{}":
                assert r.to_dict(extended) == json.loads(r.json(extended)), path


@pytest.mark.parametrize("option, value, title", [
    ({}, None, "the first"),
    ({"title_comma": "first"}, None, "Film, the first"),
    ({}, ("title-comma", "first"), "Film, the first"),
])
def test_options(option, value, title):
    p = vokra.Parser(**option)
    if value:
        p.set_option(*value)
    assert p.parse_file(DATA / "rich.m3u").items[0].title == title
    assert p.options == ({"title-comma": "first"} if option or value else {})


def test_options_change_later_parses_only():
    p = vokra.Parser()
    before = p.parse(b"#EXTM3U\n#EXTINF:1,a,b\nu\n")
    p.set_option("title_comma", "first")
    after = p.parse(b"#EXTM3U\n#EXTINF:1,a,b\nu\n")
    assert (before.items[0].title, after.items[0].title) == ("b", "a,b")
    headerless = vokra.Parser(headerless_m3u="accept").parse(b"#EXTINF:1,t\nu\n", format="m3u")
    assert headerless.items[0].location == "u"


@pytest.mark.parametrize("name, value", [("no-such", "x"), ("title_comma", "middle"), ("cue-file", "")])
def test_bad_option(name, value):
    with pytest.raises(ValueError):
        vokra.Parser(**{name.replace("-", "_"): value})
    with pytest.raises(ValueError):
        vokra.Parser().set_option(name, value)


def test_detect():
    assert vokra.detect(SAMPLE.read_bytes()) is vokra.Format.M3U
    assert vokra.detect(ALBUM.read_bytes()) is vokra.Format.CUE
    assert vokra.detect(b"#EXTM3U\n#EXT-X-TARGETDURATION:10\n") is vokra.Format.M3U8_HLS
    assert vokra.detect(bytearray(b"x,http://a.example/\n")) is vokra.Format.STREAMING_LIST
    assert vokra.detect(memoryview(b"nothing")) is vokra.Format.UNKNOWN


def test_formats_and_encodings():
    text = "Café,http://x.example/y\n"
    for data, kwargs in [(text.encode("latin-1"), {"encoding": "latin1"}), (text.encode("utf-16"), {}),
                         (text.encode(), {"format": vokra.Format.STREAMING_LIST}),
                         (text.encode(), {"format": "streaming-list"}), (text.encode(), {"format": 2})]:
        r = vokra.parse(data, **kwargs)
        assert (r.format, r.items[0].title) == (vokra.Format.STREAMING_LIST, "Café"), kwargs


def test_version_is_the_headers():
    header = (REPO / "include" / "vokra_engine.h").read_text()
    assert f'#define VOKRA_VERSION_STRING "{vokra.version()}"' in header


@pytest.mark.parametrize("name, member", [
    ("cue", vokra.Format.CUE), ("CUE", vokra.Format.CUE), ("Streaming-List", vokra.Format.STREAMING_LIST),
    ("STREAMING_LIST", vokra.Format.STREAMING_LIST), ("m3u8-HLS", vokra.Format.M3U8_HLS), ("Auto", vokra.Format.AUTO),
    ("M3U", vokra.Format.M3U), ("streaming list", None), ("cue ", None), ("", None),
])
def test_format_names_in_any_case(name, member):
    if member is None:
        with pytest.raises(ValueError):
            vokra.Format(name)
    else:
        assert vokra.Format(name) is member
        if member in (vokra.Format.AUTO, vokra.Format.M3U):  # the format argument takes the same names
            assert vokra.parse(b"#EXTM3U\n#EXTINF:1,t\nu\n", format=name).format == vokra.Format.M3U


@pytest.mark.parametrize("schemes", ["http,rtmp", ["http", "rtmp"], ("http", "rtmp"), {"rtmp", "http"},
                                     frozenset({"http", "rtmp"})], ids=type)
def test_streaming_schemes_as_a_list(schemes):
    data = b"A,http://a.example/\nB,rtmp://b.example/live\nC,https://c.example/\n"
    p = vokra.Parser(streaming_schemes=schemes)
    assert p.options == {"streaming-schemes": "http,rtmp"}  # a set's names sorted
    assert [i.title for i in p.parse(data).items] == ["A", "B"]
    q = vokra.Parser()
    q.set_option("streaming-schemes", schemes)
    assert [i.title for i in q.parse(data).items] == ["A", "B"]


# A Result describes one call: later calls on the same Parser, failed ones
# included, leave it as it was, and a failure shows nothing of it.
@pytest.mark.parametrize("fail, cls", [
    (lambda p: p.parse_file("/nonexistent/list.m3u"), FileNotFoundError),
    (lambda p: p.parse(b"nothing known"), vokra.FormatError),
    (lambda p: p.parse(b"#EXTM3U\n#EXT-X-TARGETDURATION:10\n"), vokra.HLSManifestError),
    (lambda p: p.parse(b"abc", encoding="no-such"), vokra.DecodeError),
])
def test_failed_call_shows_nothing_of_earlier_results(fail, cls):
    p = vokra.Parser()
    first = p.parse_file(SAMPLE)
    before = (first.json(True), first.to_dict(True), repr(first), list(first.items))
    dropped = p.parse_file(ALBUM)
    del dropped  # its library object is the spare one now
    with pytest.raises(cls) as info:
        fail(p)
    if info.value.result is not None:
        assert len(info.value.result.items) == 0 and info.value.result.cue is None
    assert (first.json(True), first.to_dict(True), repr(first), list(first.items)) == before
    assert len(p.parse(b"#EXTM3U\n").items) == 0
