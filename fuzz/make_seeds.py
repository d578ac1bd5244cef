#!/usr/bin/python3
"""Writes a seed corpus for every fuzz target from the test fixtures, into OUTDIR/<target>/.

    /usr/bin/python3 fuzz/make_seeds.py OUTDIR

scripts/fuzz runs it before fuzzing; the committed seeds under fuzz/corpus/ come on top. Only
small fixtures are taken, and none whose reading alone is heavy (the hostile workbooks and the
archives that unpack to many megabytes), so that running the seeds stays quick.
"""
import os
import shutil
import subprocess
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "fixtures")

# The separator between the parts of a fuzz_xlsx_parts input (see fuzz/fuzz_xlsx_parts.cpp).
PART_SEPARATOR = b"\n@@part@@\n"
PART_ORDER = ["xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml"]

# Workbooks that are quick to read, and the format byte of fuzz_sheet_import.
SMALL_WORKBOOKS = ["long_layout.xlsx", "wide_layout.xlsx", "sparse_columns.xlsx", "cell_kinds.xlsx",
                   "repeated_long_text.xlsx", "sheets_50.xlsx", "malformed_sheet.xlsx", "entity_expansion.xlsx",
                   "nested_value.xlsx", "nested_inline_text.xlsx", "path_dots_in_name.xlsx", "missing_workbook.xlsx"]
SHEET_FORMATS = {".csv": 0, ".tsv": 1, ".json": 2, ".xlsx": 3}


def fixture(*parts):
    return os.path.join(FIXTURES, *parts)


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def sheet_import(out):
    names = SMALL_WORKBOOKS + ["labs_excel.csv", "trend_utf16.tsv", "export.json"]
    for name in names:
        data = read(fixture("sheets", name))
        write(out, name, bytes([SHEET_FORMATS[os.path.splitext(name)[1]]]) + data)


def xlsx_parts(out):
    for name in SMALL_WORKBOOKS:
        try:
            with zipfile.ZipFile(fixture("sheets", name)) as z:
                entries = {info.filename: z.read(info) for info in z.infolist()}
        except (zipfile.BadZipFile, OSError):
            continue
        rels = entries.get("xl/_rels/workbook.xml.rels", b"")
        sheets = sorted((n for n in entries if n.startswith("xl/worksheets/") and n.endswith(".xml")),
                        key=lambda n: (len(n), n))
        # The target reads worksheets at xl/worksheets/sheet1.xml, sheet2.xml, ... in order.
        parts = [entries.get(p, b"") for p in PART_ORDER] + [entries[n] for n in sheets]
        for i, sheet in enumerate(sheets):
            rels = rels.replace(sheet[len("xl/"):].encode(), b"worksheets/sheet%d.xml" % (i + 1))
        parts[1] = rels
        joined = PART_SEPARATOR.join(parts)
        if len(sheets) and len(joined) <= 64 * 1024:
            write(out, name.replace(".xlsx", ".parts"), joined)


def library_decode(out):
    for name in sorted(os.listdir(fixture("library"))):
        if name.endswith(".json"):
            write(out, name, read(fixture("library", name)))


def validation(out):
    for name in sorted(os.listdir(fixture("intake"))):
        path = fixture("intake", name)
        if os.path.isfile(path) and os.path.splitext(name)[1] in (".pdf", ".png", ".jpg", ".heic", ".txt") \
                and os.path.getsize(path) <= 100 * 1024:
            write(out, name, read(path))
    for name in ("labs_excel.csv", "export.json"):
        write(out, name, read(fixture("sheets", name)))


def line_parser(out):
    # The report texts: the text layers of the fixture PDFs, and the plain-text record.
    for name in sorted(os.listdir(fixture("intake"))):
        path = fixture("intake", name)
        if name.endswith(".pdf") and shutil.which("pdftotext"):
            text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True).stdout
            if text.strip():
                write(out, name.replace(".pdf", ".txt"), text)
        elif name.endswith(".txt"):
            data = read(path)
            if data.startswith(b"\xff\xfe") or (len(data) > 1 and data[1] == 0):
                data = data.decode("utf-16-le").lstrip("\ufeff").encode()
            write(out, name, data)


TARGETS = {
    "sheet_import": sheet_import,
    "xlsx_parts": xlsx_parts,
    "library_decode": library_decode,
    "validation": validation,
    "line_parser": line_parser,
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    for target, make in TARGETS.items():
        folder = os.path.join(root, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        make(folder)


if __name__ == "__main__":
    main()
