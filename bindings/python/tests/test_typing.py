"""The package's annotations and the extension's stubs agree with the code
that uses them (mypy --strict over the package and a user of it)."""
import os
import subprocess
import sys
from pathlib import Path

import pytest

import vokra

USER = '''
import pathlib
import pickle
import vokra

r: vokra.Result = vokra.parse_file(pathlib.Path("x.m3u"), encoding="latin1")
title: str | None = r.items[0].title
duration: int = r.items[-1].duration_ms
logos: list[str | None] = [i.attrs.get("tvg-logo") for i in r.items]
pairs: tuple[tuple[str | None, str | None], ...] = r.items[0].attributes
if r.cue is not None:
    length: int | None = r.cue.tracks[0].length_ms
    frames: list[int] = [x.frames for t in r.cue.tracks for x in t.indices]
fmt: vokra.Format = vokra.Parser(title_comma="first").detect(bytearray(b""))
try:
    vokra.parse(memoryview(b""), format="cue")
except vokra.FileError as e:
    code: int | None = e.errno
d: dict[str, object] = r.to_dict(extended=True)
formats: list[vokra.Format] = [vokra.Format("cue"), vokra.Format("CUE"), vokra.Format(3), vokra.Format.M3U]
cue: vokra.Result = vokra.parse_file("x.cue", format=vokra.Format("cue"), encoding=None)
listed = vokra.Parser(streaming_schemes=["http", "rtmp"], title_comma="first").parse_file(b"x", "latin1")
copy: vokra.ResultSnapshot = pickle.loads(pickle.dumps(r))
same: bool = r.items[0] == copy.items[0] and hash(r.items[0]) == hash(copy.items[0])
version: str = vokra.__version__
'''


def test_mypy_strict(tmp_path):
    pytest.importorskip("mypy", reason="mypy is not installed (scripts/setup.sh installs it)")
    package = Path(vokra.__file__).parent.parent
    (tmp_path / "user.py").write_text(USER)
    env = dict(os.environ, MYPYPATH=str(package))
    for target in (["-p", "vokra"], [str(tmp_path / "user.py")]):
        out = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental",
                              "--cache-dir", str(tmp_path / "cache"), *target],
                             capture_output=True, text=True, env=env, cwd=tmp_path)
        assert out.returncode == 0, out.stdout + out.stderr
