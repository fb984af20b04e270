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
