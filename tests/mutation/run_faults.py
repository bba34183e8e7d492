#!/usr/bin/env python3
"""Mutation testing by hand-picked faults: applies each fault of faults.toml on its own,
rebuilds only the targets it names, runs the ctest tests it names, puts the source back and
reports which faults no test caught. Not part of CI: a run takes several minutes per fault.

Usage: tests/mutation/run_faults.py BUILD_DIR [--only TEXT] [--table FILE]
BUILD_DIR is a configured build of the tree this script sits in. While a fault is applied the
source holds it: run this in a copy of its own (see HACKING.md), not in a tree you build from.
"""
import argparse
import pathlib
import subprocess
import sys
import tomllib

ROOT = pathlib.Path(__file__).resolve().parents[2]
# A fault that makes a test hang is caught, not a reason to wait for ever.
TEST_TIMEOUT_SECONDS = 300


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace")


def try_fault(fault, build):
    """'caught', 'survived' or 'no build'; the source is as it was afterwards."""
    source = ROOT / fault["file"]
    original = source.read_bytes()
    text = original.decode()
    if text.count(fault["find"]) != 1:
        raise SystemExit(f"{fault['name']}: the text to change occurs "
                         f"{text.count(fault['find'])} times in {fault['file']}, not once")
    try:
        source.write_text(text.replace(fault["find"], fault["replace"]))
        built = run(["cmake", "--build", str(build), "--target", *fault["targets"]], ROOT)
        if built.returncode != 0:
            return "no build", built.stdout[-2000:]
        tested = run(["ctest", "--test-dir", str(build), "-R", fault["tests"],
                      "--timeout", str(TEST_TIMEOUT_SECONDS), "--output-on-failure"], ROOT)
        if "No tests were found" in tested.stdout:
            raise SystemExit(f"{fault['name']}: no test matches '{fault['tests']}'")
        return ("caught" if tested.returncode != 0 else "survived"), tested.stdout[-3000:]
    finally:
        source.write_bytes(original)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--only", default="", help="run the faults whose name contains this")
    parser.add_argument("--table", type=pathlib.Path,
                        default=pathlib.Path(__file__).with_name("faults.toml"))
    parser.add_argument("--verbose", action="store_true", help="show the output of each run")
    args = parser.parse_args()
    build = args.build.resolve()

    faults = [f for f in tomllib.loads(args.table.read_text())["fault"]
              if args.only in f["name"]]
    results = {}
    for number, fault in enumerate(faults, 1):
        print(f"[{number}/{len(faults)}] {fault['name']} ... ", end="", flush=True)
        verdict, output = try_fault(fault, build)
        results[fault["name"]] = verdict
        print(verdict, flush=True)
        if args.verbose or verdict == "no build":
            print(output)

    # Puts the targets back as the source is, so the build folder holds no fault.
    targets = sorted({t for f in faults for t in f["targets"]})
    run(["cmake", "--build", str(build), "--target", *targets], ROOT)

    caught = sum(v == "caught" for v in results.values())
    counted = sum(v != "no build" for v in results.values())
    print(f"\ncaught {caught} of {counted} faults"
          + (f" ({100.0 * caught / counted:.1f} %)" if counted else ""))
    for name, verdict in results.items():
        if verdict != "caught":
            print(f"  {verdict}: {name}")
    return 0 if caught == counted else 1


if __name__ == "__main__":
    sys.exit(main())
