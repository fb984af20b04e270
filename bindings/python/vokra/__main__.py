"""python3 -m vokra [--encoding NAME] FILE: prints the result JSON of FILE as
the vokra tool does: the library's compact text and a newline. A failed
parse also prints "vokra: FILE: " and the library's message on standard
error (a file that cannot be read prints that alone), and the exit status
is the parse status."""

from __future__ import annotations

import argparse
import os
import sys

from . import Format, Status, _native, _text_arg


def main(argv: list[str] | None = None) -> int:
    args = argparse.ArgumentParser(prog="python3 -m vokra", description=__doc__.split(":")[0])
    args.add_argument("--encoding", help="the encoding of FILE (default: detected)")
    args.add_argument("file", help="the playlist file")
    ns = args.parse_args(argv)
    # The native parser reports every status without raising, as the tool does.
    result = _native.Parser().parse_file(os.fsencode(ns.file), int(Format.AUTO), _text_arg(ns.encoding, "encoding"))
    status, message = result.status, result.last_error
    if status == Status.NOMEM:
        message = "out of memory"
    elif status == Status.IO:
        message = message[len("io: "):] if message.startswith("io: ") else message
    else:
        sys.stdout.write(result.json() + "\n")
        sys.stdout.flush()
    if status != Status.OK and message:
        sys.stderr.write(f"vokra: {ns.file}: {message}\n")
    return int(status)


if __name__ == "__main__":
    sys.exit(main())
