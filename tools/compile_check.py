#!/usr/bin/env python3
"""Checks that the sources of the given folders compile without errors or warnings, without
generating code or linking.

CI builds the tests with clang only and never builds the benchmarks; the program users run is built
by g++, which reads some C++ otherwise (an overload that one finds ambiguous, a warning the other does
not give). Parsing and checking the test and benchmark sources with a build of the other compiler
catches that, and what changes in the libraries break in the benchmarks, at a fraction of a build's
cost. Usage: compile_check.py BUILD_DIR FOLDER... (a configured build with those folders' targets
on, e.g. `tests bench`; nothing in it needs to be built)."""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys


def syntax_only(entry):
    args = shlex.split(entry["command"])
    out = args.index("-o")
    del args[out:out + 2]
    args[args.index("-c")] = "-fsyntax-only"
    result = subprocess.run(args, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], result.returncode == 0 and "warning:" not in result.stderr, result.stderr


def main():
    build = os.path.abspath(sys.argv[1])
    folders = sys.argv[2:]
    source_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    # A folder's own sources, and the batches of them that a unity build writes into the build tree.
    prefixes = tuple(os.path.join(top, folder) + os.sep for folder in folders for top in (source_root, build))
    with open(os.path.join(build, "compile_commands.json")) as f:
        # A precompiled header is made for the build's speed only: without it each source includes
        # the header's text.
        entries = [e for e in json.load(f)
                   if e["file"].startswith(prefixes) and not e["file"].endswith("cmake_pch.hxx.cxx")]
    if not folders or not entries:
        print(f"compile check: no sources of {' '.join(folders) or 'any folder'} in {build}")
        return 1
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
        for name, clean, errors in pool.map(syntax_only, entries):
            if not clean:
                failed += 1
                print(f"compile check: {os.path.relpath(name, source_root)} does not compile cleanly:\n{errors}")
    print(f"compile check: {len(entries) - failed} of {len(entries)} sources of {' '.join(folders)} compile cleanly")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
