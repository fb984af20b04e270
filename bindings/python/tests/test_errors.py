"""Failures raise the package's exceptions; warnings never raise."""
import errno
import os
import subprocess
import sys

import pytest

import vokra
from vokra import _errors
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
def test_file_errors(tmp_path, make_path, cls, number):
    path = make_path(tmp_path)
    with pytest.raises(cls) as info:
        vokra.parse_file(path)
    e = info.value
    assert isinstance(e, vokra.FileError) and isinstance(e, vokra.Error) and isinstance(e, OSError)
    assert (e.errno, e.strerror, e.filename) == (number, os.strerror(number), path)
    assert (e.status, e.message, e.result) == (S.IO, "io: " + os.strerror(number), None)


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads any file")
def test_permission_error(tmp_path):
    path = tmp_path / "closed.m3u"
    path.write_bytes(b"#EXTM3U\n")
    path.chmod(0)
    with pytest.raises(PermissionError) as info:
        vokra.parse_file(path)
    assert info.value.errno == errno.EACCES


def test_every_errno_text_maps_back():
    for number in errno.errorcode:
        found = _errors.errno_of_message("io: " + os.strerror(number))
        assert os.strerror(found) == os.strerror(number)
    assert _errors.errno_of_message("seek") is None and _errors.errno_of_message("io: no such text") is None


def test_the_hierarchy():
    assert issubclass(vokra.HLSManifestError, vokra.FormatError)
    assert issubclass(vokra.NoMemoryError, MemoryError) and issubclass(vokra.FileError, OSError)
    for cls in (vokra.FormatError, vokra.DecodeError, vokra.FileError, vokra.NoMemoryError):
        assert issubclass(cls, vokra.Error)


@pytest.mark.parametrize("call", [
    lambda: vokra.parse("text"),
    lambda: vokra.parse(None),
    lambda: vokra.parse(12),
    lambda: vokra.parse([1, 2]),
    lambda: vokra.parse(b"", format=1.0),
    lambda: vokra.parse(b"", format=True),
    lambda: vokra.parse(b"", encoding=b"utf-8"),
    lambda: vokra.parse_file(3.5),
    lambda: vokra.parse_file(None),
    lambda: vokra.detect("text"),
    lambda: vokra.Parser().set_option("title-comma", 1),
    lambda: vokra.parse_file(SAMPLE).items["0"],
])
def test_wrong_types(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize("call", [
    lambda: vokra.parse(b"", format="hls"),
    lambda: vokra.parse(b"", format=99),
    lambda: vokra.parse(b"", encoding="utf-8\0"),
    lambda: vokra.parse_file("sample\0.m3u"),
])
def test_bad_values(call):
    with pytest.raises(ValueError) as info:
        call()
    assert not isinstance(info.value, vokra.Error)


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
