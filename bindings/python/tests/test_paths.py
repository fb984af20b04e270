"""Paths as str, bytes and os.PathLike, names outside ASCII, the file's encoding."""
import os

import pytest

import vokra
from conftest import SAMPLE


class Where:
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


@pytest.mark.parametrize("form", [str, os.fsencode, lambda p: p, lambda p: Where(str(p)),
                                  lambda p: Where(os.fsencode(p))], ids=["str", "bytes", "Path", "PathLike", "bytes-PathLike"])
def test_path_forms(form):
    assert vokra.parse_file(form(SAMPLE)).to_dict() == vokra.parse(SAMPLE.read_bytes()).to_dict()


def test_name_outside_ascii_and_encoding(tmp_path):
    path = tmp_path / "liste é.m3u"
    path.write_bytes("#EXTM3U\n#EXTINF:1,Caf\xe9\nu\n".encode("latin-1"))
    assert vokra.parse_file(path, encoding="latin1").items[0].title == "Café"
    assert vokra.parse_file(str(path), "cp1252").items[0].title == "Café"


def test_error_names_the_path_as_given(tmp_path):
    where = Where(str(tmp_path / "gone.m3u"))
    with pytest.raises(FileNotFoundError) as info:
        vokra.parse_file(where)
    assert info.value.filename is where


# The file entries take a format and an encoding, as the entries from bytes.
@pytest.mark.parametrize("name, data, kwargs, expected", [
    ("headerless.m3u", b"#EXTINF:5,Caf\xe9\nhttp://x.example/a\n", {"format": "m3u", "encoding": "latin1"},
     (vokra.Format.M3U, "Café", "http://x.example/a")),
    ("list.txt", b"One,http://one.example/\n", {"format": vokra.Format.STREAMING_LIST},
     (vokra.Format.STREAMING_LIST, "One", "http://one.example/")),
    ("list.txt", b"One,http://one.example/\n", {"format": 2}, (vokra.Format.STREAMING_LIST, "One", "http://one.example/")),
    ("plain.m3u", "#EXTM3U\n#EXTINF:1,É\nu\n".encode("utf-16"), {"format": "M3U"}, (vokra.Format.M3U, "É", "u")),
])
def test_file_with_format_and_encoding(tmp_path, name, data, kwargs, expected):
    path = tmp_path / name
    path.write_bytes(data)
    parser = vokra.Parser(headerless_m3u="accept")
    for r in (parser.parse_file(path, **kwargs), parser.parse_file(Where(str(path)), **kwargs),
              parser.parse(data, **kwargs)):
        assert (r.format, r.items[0].title, r.items[0].location) == expected


def test_file_format_asked_for_is_kept(tmp_path):
    path = tmp_path / "headerless.m3u"
    path.write_bytes(b"#EXTINF:5,t\nhttp://x.example/a\n")
    with pytest.raises(vokra.FormatError) as info:
        vokra.parse_file(path, format="m3u")  # the default refuses M3U without its header
    assert info.value.result.format == vokra.Format.M3U
    with pytest.raises(vokra.FormatError):
        vokra.parse_file(path, format=vokra.Format.UNKNOWN)
