import os
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
DATA = HERE / "data"
REPO = HERE.parents[2]
SAMPLE = REPO / "examples" / "sample.m3u"
ALBUM = REPO / "tests" / "cli" / "album.cue"
MEDIA = REPO / "tests" / "cli" / "media.m3u8"


def corpus_dir():
    """The corpus folder from VOKRA_CORPUS, else the build's setting, or None."""
    for name in ("VOKRA_CORPUS", "VOKRA_CORPUS_DIR"):
        value = os.environ.get(name)
        if value and Path(value).is_dir():
            return Path(value)
    return None


@pytest.fixture(scope="session")
def corpus_files():
    root = corpus_dir()
    if root is None:
        pytest.skip("no corpus (set VOKRA_CORPUS)")
    files = sorted(p for p in root.rglob("*") if p.is_file() and p.name != "SOURCES.md")
    if not files:
        pytest.skip(f"corpus folder {root} is empty")
    return files
