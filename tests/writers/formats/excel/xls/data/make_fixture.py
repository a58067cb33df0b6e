#!/usr/bin/python3
"""Builds edit-fixture.xls: a workbook with formulas, number formats, a font
style and a chart, written by openpyxl as .xlsx and converted to .xls by
LibreOffice, so the fixture comes from another program than ours.
Usage: make_fixture.py <output folder>"""
import os
import subprocess
import sys
import tempfile

from openpyxl import Workbook
from openpyxl.chart import BarChart, Reference
from openpyxl.styles import Font

out = sys.argv[1]
wb = Workbook()
summary = wb.active
summary.title = "Summary"
data = wb.create_sheet("Data")
notes = wb.create_sheet("Notes")

data.append(["Name", "Amount"])
for name, amount in [("alpha", 10.5), ("beta", 20), ("gamma", 30.25)]:
    data.append([name, amount])

summary["A1"] = "Total"
summary["A1"].font = Font(bold=True)
summary["B1"] = "=SUM(Data!B1:B1000)"
summary["B1"].number_format = "#,##0.00"
summary["A2"] = "Rows"
summary["B2"] = "=COUNTA(Data!A1:A1000)-1"
summary["A3"] = "Last note"
summary["B3"] = "=Notes!A2"
chart = BarChart()
chart.add_data(Reference(data, min_col=2, min_row=1, max_row=4), titles_from_data=True)
chart.set_categories(Reference(data, min_col=1, min_row=2, max_row=4))
summary.add_chart(chart, "D2")

notes.append(["Note"])
notes.append(["keep me"])
notes["B2"] = 45000
notes["B2"].number_format = "yyyy-mm-dd"

with tempfile.TemporaryDirectory() as tmp:
    src = os.path.join(tmp, "edit-fixture.xlsx")
    wb.save(src)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                    "--convert-to", "xls", "--outdir", out, src],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
