#!/usr/bin/python3
"""Times Orvu's data-sheet import against pandas.read_csv and openpyxl (read-only mode) on the
same generated files, and prints how many times faster Orvu is. Times are CPU times, the least
of several runs on each side, so that a busy machine skews them less.

The files come from bench_sheet_import --write-sheets (20000 lab rows as CSV, TSV and XLSX, a
3.4 MB observations export of a synthetic patient generator, and one person's glucose export of
20000 readings). Both sides read from memory. Each
round times Orvu (the least of the benchmark's repetitions) and then the reference (the least of
a few calls) back to back, so that both see the same machine load; the ratio printed is the
median over the rounds. Run it on a quiet machine, pinned to one core:

    taskset -c 2 bench/compare_sheet_readers.py [build/default] [--rounds N]

Needs Debian's python3-pandas and python3-openpyxl (scripts/install-deps).
"""
import argparse
import io
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import openpyxl
import pandas

CASES = [
    # (benchmark, file, reader)
    ("BM_ImportCsv", "labs.csv", "pandas"),
    ("BM_ImportTsv", "labs.tsv", "pandas"),
    ("BM_ImportSyntheticExport", "observations.csv", "pandas"),
    ("BM_ImportGlucoseExport", "glucose.csv", "pandas"),
    ("BM_ImportXlsx", "labs.xlsx", "openpyxl"),
]


def read_with_pandas(data, name):
    return pandas.read_csv(io.BytesIO(data), sep="\t" if name.endswith(".tsv") else ",")


def read_with_openpyxl(data, _name):
    workbook = openpyxl.load_workbook(io.BytesIO(data), read_only=True, data_only=True)
    rows = 0
    for sheet in workbook.worksheets:
        for _row in sheet.iter_rows(values_only=True):
            rows += 1
    workbook.close()
    return rows


READERS = {"pandas": read_with_pandas, "openpyxl": read_with_openpyxl}


def reference_ms(reader, data, name, calls):
    best = None
    for _ in range(calls):
        start = time.process_time()
        READERS[reader](data, name)
        elapsed = (time.process_time() - start) * 1000
        best = elapsed if best is None else min(best, elapsed)
    return best


def orvu_ms(program, benchmark, repetitions):
    out = subprocess.run(
        [program, f"--benchmark_filter=^{benchmark}$", "--benchmark_format=json",
         f"--benchmark_repetitions={repetitions}"],
        check=True, capture_output=True, text=True).stdout
    # The program prints its labelled corpus's scores before the benchmark's JSON.
    out = out[out.index("\n{") + 1:] if not out.startswith("{") else out
    runs = [r for r in json.loads(out)["benchmarks"] if r.get("run_type") == "iteration"]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[runs[0]["time_unit"]]
    return min(r["cpu_time"] for r in runs) * scale


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build/default", help="the CMake build folder")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--calls", type=int, default=5, help="calls of each reader per round (the least counts)")
    args = parser.parse_args()

    program = os.path.join(args.build, "bench", "bench_sheet_import")
    if not os.access(program, os.X_OK):
        sys.exit(f"{program} is missing: build the benchmarks first")

    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([program, f"--write-sheets={folder}"], check=True)
        files = {}
        for _, name, _ in CASES:
            with open(os.path.join(folder, name), "rb") as handle:
                files[name] = handle.read()

    print(f"{'file':<18} {'reader':<9} {'MB':>5} {'Orvu ms':>9} {'reference ms':>13} {'ratio':>7}")
    for benchmark, name, reader in CASES:
        data = files[name]
        ours, theirs, ratios = [], [], []
        for _ in range(args.rounds):
            mine = orvu_ms(program, benchmark, args.calls)
            other = reference_ms(reader, data, name, args.calls)
            ours.append(mine)
            theirs.append(other)
            ratios.append(other / mine)
        print(f"{name:<18} {reader:<9} {len(data) / 1e6:5.1f} {statistics.median(ours):9.1f} "
              f"{statistics.median(theirs):13.1f} {statistics.median(ratios):6.2f}x "
              f"(rounds {min(ratios):.2f}-{max(ratios):.2f})")


if __name__ == "__main__":
    main()
