"""Failures raise the package's exceptions; warnings never raise."""
import errno
import os
import subprocess
import sys

import pytest

import vokra
from conftest import MEDIA, SAMPLE

S = vokra.Status
F = vokra.Format


@pytest.mark.parametrize("data, kwargs, cls, status, message, format", [
    (b"hello world", {}, vokra.FormatError, S.FORMAT, "unknown playlist format", F.UNKNOWN),
    (b"http://a/x\n", {"format": "m3u"}, vokra.FormatError, S.FORMAT, "Not a valid M3U file. Missing header.", F.M3U),
    (b"#EXTM3U\n#EXTINF:1,x\nu\n", {"format": F.M3U8_HLS}, vokra.HLSManifestError, S.FORMAT,
     "HLS manifest detected; not parsed as playlist items", F.M3U8_HLS),
    (b"#EXTM3U\n", {"format": F.UNKNOWN}, vokra.FormatError, S.FORMAT, "unknown playlist format", F.UNKNOWN),
    (b"\xff\xfe\x00\xd8", {}, vokra.DecodeError, S.DECODE, "utf16le fail", F.M3U),
    (b"abc", {"encoding": "no-such"}, vokra.DecodeError, S.DECODE, "iconv no-such fail", F.M3U),
])
def test_parse_failures(data, kwargs, cls, status, message, format):
    with pytest.raises(cls) as info:
        vokra.parse(data, **kwargs)
    e = info.value
    assert isinstance(e, vokra.Error) and isinstance(e, ValueError)
    assert (e.status, e.message, str(e)) == (status, message, message)
    assert (e.result.status, e.result.format, e.result.last_error) == (status, format, message)
    if cls is vokra.FormatError:
        assert not isinstance(e, vokra.HLSManifestError)


def test_hls_file_keeps_partial_result():
    with pytest.raises(vokra.HLSManifestError) as info:
        vokra.parse_file(MEDIA)
    assert info.value.result.format == F.M3U8_HLS and len(info.value.result.items) == 0


def test_warnings_only_never_raise():
    r = vokra.parse(b"#EXTM3U\n#EXTINF:abc,x\nu\n#EXT-UNKNOWN\n")
    assert r.status == S.OK and r.warnings


@pytest.mark.parametrize("make_path, cls, number", [
    (lambda d: d / "missing.m3u", FileNotFoundError, errno.ENOENT),
    (lambda d: d, IsADirectoryError, errno.EISDIR),
    (lambda d: SAMPLE / "below", NotADirectoryError, errno.ENOTDIR),
    (lambda d: d / ("x" * 300), OSError, errno.ENAMETOOLONG),
])
@pytest.mark.parametrize("texts", ["the C library's", "others"])
def test_file_errors(tmp_path, monkeypatch, make_path, cls, number, texts):
    path = make_path(tmp_path)
    message = "io: " + os.strerror(number)
    if texts == "others":
        # The number is the library's errno, not read back from the text.
        monkeypatch.setattr(os, "strerror", lambda n: f"error {n}")
    with pytest.raises(cls) as info:
        vokra.parse_file(path)
    e = info.value
    assert isinstance(e, vokra.FileError) and isinstance(e, vokra.Error) and isinstance(e, OSError)
    assert (e.errno, e.strerror, e.filename) == (number, os.strerror(number), path)
    assert (e.status, e.message, e.result) == (S.IO, message, None)


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads any file")
def test_permission_error(tmp_path):
    path = tmp_path / "closed.m3u"
    path.write_bytes(b"#EXTM3U\n")
    path.chmod(0)
    with pytest.raises(PermissionError) as info:
        vokra.parse_file(path)
    assert info.value.errno == errno.EACCES


def test_the_hierarchy():
    assert issubclass(vokra.HLSManifestError, vokra.FormatError)
    assert issubclass(vokra.NoMemoryError, MemoryError) and issubclass(vokra.FileError, OSError)
    for cls in (vokra.FormatError, vokra.DecodeError, vokra.FileError, vokra.NoMemoryError):
        assert issubclass(cls, vokra.Error)


# Each wrong argument is named in the package's terms, with the function
# the caller called.
@pytest.mark.parametrize("call, cls, message", [
    (lambda: vokra.parse(None), TypeError, "vokra.parse: data must be bytes, bytearray or memoryview, not NoneType"),
    (lambda: vokra.parse(12), TypeError, "vokra.parse: data must be bytes, bytearray or memoryview, not int"),
    (lambda: vokra.parse([1, 2]), TypeError, "vokra.parse: data must be bytes, bytearray or memoryview, not list"),
    (lambda: vokra.parse("text"), TypeError,
     "vokra.parse: data must be bytes, bytearray or memoryview, not str; encode the text first"),
    (lambda: vokra.Parser().parse(None), TypeError,
     "Parser.parse: data must be bytes, bytearray or memoryview, not NoneType"),
    (lambda: vokra.detect(None), TypeError, "vokra.detect: data must be bytes, bytearray or memoryview, not NoneType"),
    (lambda: vokra.parse(b"", format="hls"), ValueError, "vokra.parse: unknown format 'hls'"),
    (lambda: vokra.parse(b"", format=99), ValueError, "vokra.parse: unknown format 99"),
    (lambda: vokra.parse(b"", format=1.0), TypeError,
     "vokra.parse: format must be a Format, its name or its number, not float"),
    (lambda: vokra.parse(b"", format=True), TypeError,
     "vokra.parse: format must be a Format, its name or its number, not bool"),
    (lambda: vokra.parse(b"", encoding=b"utf-8"), TypeError, "vokra.parse: encoding must be str or None, not bytes"),
    (lambda: vokra.parse(b"", encoding="utf-8\0"), ValueError, "vokra.parse: embedded null character in encoding"),
    (lambda: vokra.parse_file(None), TypeError,
     "vokra.parse_file: path must be str, bytes or os.PathLike, not NoneType"),
    (lambda: vokra.parse_file(3.5), TypeError, "vokra.parse_file: path must be str, bytes or os.PathLike, not float"),
    (lambda: vokra.parse_file("sample\0.m3u"), ValueError, "vokra.parse_file: embedded null byte in path"),
    (lambda: vokra.parse_file(SAMPLE, format="x"), ValueError, "vokra.parse_file: unknown format 'x'"),
    (lambda: vokra.Parser().parse_file(SAMPLE, 1), TypeError,
     "Parser.parse_file: encoding must be str or None, not int"),
    (lambda: vokra.Parser().set_option("title-comma", 1), TypeError,
     "Parser: the value of title-comma must be str, not int"),
    (lambda: vokra.Parser(streaming_schemes=["http", 1]), TypeError, "Parser: the names of streaming-schemes must be str"),
    (lambda: vokra.parse_file(SAMPLE).items["0"], TypeError, "indices must be integers or slices"),
])
def test_bad_arguments(call, cls, message):
    with pytest.raises(cls) as info:
        call()
    assert str(info.value) == message and not isinstance(info.value, vokra.Error)


def test_non_contiguous_views_are_copied():
    data = SAMPLE.read_bytes()
    view = memoryview(bytes(b for c in data for b in (c, 0)))[::2]  # every other byte: the sample
    assert not view.c_contiguous and view.tobytes() == data
    assert vokra.parse(view).to_dict() == vokra.parse(data).to_dict()
    assert vokra.detect(view) == vokra.Format.M3U


NOMEM_SCRIPT = r"""
import resource, vokra
data = b"#EXTM3U\n" + b"#EXTINF:1,t\nhttp://x.example/a\n" * 2_000_000
size = next(int(l.split()[1]) for l in open("/proc/self/status") if l.startswith("VmSize:")) * 1024
# Room for Python's small objects, none for the library's copy of 60 MB.
resource.setrlimit(resource.RLIMIT_AS, (size + 32 * 2**20, resource.RLIM_INFINITY))
try:
    vokra.parse(data)
except vokra.NoMemoryError as e:
    assert isinstance(e, MemoryError) and e.status == vokra.Status.NOMEM and e.result.status == e.status
    assert len(vokra.parse(b"#EXTM3U\n#EXTINF:1,t\nu\n").items) == 1
    print("nomem")
"""


def test_memory_exhaustion_is_memory_error():
    out = subprocess.run([sys.executable, "-c", NOMEM_SCRIPT], capture_output=True, text=True)
    assert (out.returncode, out.stdout, out.stderr) == (0, "nomem\n", "")
