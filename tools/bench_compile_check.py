#!/usr/bin/env python3
"""Checks that every benchmark source still compiles, without generating code or linking.

CI does not run the benchmarks, and building them under the sanitizers costs minutes on a small
machine; parsing and checking them against the current headers catches what changes in the
libraries break in them. Usage: bench_compile_check.py BUILD_DIR (a configured build with the
benchmarks on; nothing in it needs to be built)."""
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
    return entry["file"], result.returncode, result.stderr


def main():
    build = sys.argv[1]
    source_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    bench = os.path.join(source_root, "bench") + os.sep
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = [e for e in json.load(f) if e["file"].startswith(bench)]
    if not entries:
        print("bench check: no benchmark sources in " + build)
        return 1
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
        for name, status, errors in pool.map(syntax_only, entries):
            if status != 0:
                failed += 1
                print(f"bench check: {os.path.relpath(name, source_root)} does not compile:\n{errors}")
    print(f"bench check: {len(entries) - failed} of {len(entries)} benchmark sources compile")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
