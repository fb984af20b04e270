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
    assert ours.stdout.endswith("}\n") and ours.stdout.count("\n") == 1
    assert (ours.stderr != "") == (status != 0)
    tool = os.environ.get("VOKRA_TOOL")
    if tool:
        theirs = run(tool, str(path))
        assert (ours.stdout, ours.returncode) == (theirs.stdout, theirs.returncode)
