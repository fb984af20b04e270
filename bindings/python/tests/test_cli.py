"""python3 -m vokra prints what the vokra tool prints."""
import os
import subprocess
import sys

import pytest

from conftest import ALBUM, MEDIA, SAMPLE


def run(*args):
    return subprocess.run(args, capture_output=True, text=True)


@pytest.mark.parametrize("path, status", [(SAMPLE, 0), (ALBUM, 0), (MEDIA, 3), ("/nonexistent.m3u", 5)])
def test_same_output_as_the_tool(path, status):
    ours = run(sys.executable, "-m", "vokra", str(path))
    assert ours.returncode == status
    # A file that cannot be read prints no JSON.
    assert ours.stdout.count("\n") == (status != 5) and (status == 5 or ours.stdout.endswith("}\n"))
    assert ours.stderr.startswith(f"vokra: {path}: ") == (status != 0)
    tool = os.environ.get("VOKRA_TOOL")
    if tool:
        theirs = run(tool, str(path))
        assert (ours.stdout, ours.stderr, ours.returncode) == (theirs.stdout, theirs.stderr, theirs.returncode)
