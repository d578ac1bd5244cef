#!/usr/bin/python3
"""Opens a workbook with openpyxl and prints what a spreadsheet user would see, as JSON:
sheet titles, the frozen cell, the column widths and every cell's value and data type."""
import json
import sys

import openpyxl

workbook = openpyxl.load_workbook(sys.argv[1])
sheet = workbook.worksheets[0]
widths = {}
for letter, dims in sheet.column_dimensions.items():
    widths[letter] = {"min": dims.min, "max": dims.max, "width": dims.width,
                      "customWidth": bool(dims.customWidth)}
rows = []
for row in sheet.iter_rows():
    rows.append([{"ref": cell.coordinate, "type": cell.data_type, "value": cell.value} for cell in row])
json.dump({"sheets": workbook.sheetnames, "frozen": sheet.freeze_panes, "widths": widths,
           "rows": rows}, sys.stdout, ensure_ascii=False)
