"""The changes view of quarvel-query's report page (report --compare) in
headless Chromium: the page shows the diff's own document, so its tables
are what diff --json and diff print, row for row, and the treemap's colours
follow each module's delta.

Usage: report_changes.py PAGE DIFF_JSON DIFF_TEXT PAGE_WITHOUT_SIZES
                         PAGE_MANY DIFF_MANY_JSON SHOTS_DIR

DIFF_JSON and DIFF_TEXT are what quarvel-query diff --json and diff print
for the two states the page compares; PAGE_WITHOUT_SIZES compares a
document of format 2; PAGE_MANY one of 600 modules more, whose diff --json
is DIFF_MANY_JSON. Each check prints one line, "p WHAT" or
"f WHAT: DETAIL", which the shell test counts.
"""

import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report_browser import (browser, check, check_eq, console_errors, open_page,  # noqa: E402
                            redraw, visit)

FIGURES = ["retained", "text", "data", "bss"]

# The rows of the changes table: each cell's number where it has one, else
# its text.
TABLE_ROWS = """
return [...document.querySelectorAll(arguments[0] + ' tbody tr')].map((tr) => ({
  module: tr.dataset.module || null, change: tr.dataset.change || null, kind: tr.dataset.kind || null,
  cells: [...tr.children].map((td) => td.dataset.value !== undefined ? Number(td.dataset.value)
                                                                      : td.textContent)}));
"""

TREEMAP = """
return [...document.querySelectorAll('#treemap-svg rect')].filter((r) => r.dataset.module)
  .map((r) => ({name: r.dataset.module, kind: r.getAttribute('class'),
    change: r.dataset.change || null, delta: r.dataset.delta === undefined ? null : Number(r.dataset.delta),
    fill: getComputedStyle(r).fill, added: r.classList.contains('added')}));
"""


def expected_module_rows(diff):
    """The rows diff --json gives, as the table should show them."""
    rows = []
    for m in diff["modules"]:
        side = m["new"] or m["old"]
        old = m["old"]["retained"] if m["old"] else ""
        new = m["new"]["retained"] if m["new"] else ""
        rows.append({"module": m["name"], "change": m["change"], "kind": None,
                     "cells": [m["change"], m["name"], side["file"], old, new]
                     + [m["delta"][f] for f in FIGURES]})
    t = diff["total"]
    rows.append({"module": "(total)", "change": "total", "kind": None,
                 "cells": ["", "(total)", "", t["old"]["retained"], t["new"]["retained"]]
                 + [t["delta"][f] for f in FIGURES]})
    return rows


def rgb(fill):
    return tuple(int(x) for x in re.findall(r"\d+", fill)[:3])


def main():
    page, diff_file, text_file, page_without_sizes, page_many, many_file, shots = sys.argv[1:8]
    diff = json.load(open(diff_file, encoding="utf-8"))
    text = open(text_file, encoding="utf-8").read().splitlines()
    driver = browser()
    try:
        open_page(driver, page)
        embedded = driver.execute_script(
            "return JSON.parse(document.getElementById('quarvel-changes').textContent)")
        check("the page holds diff --json's document", embedded == diff, str(embedded)[:300])
        check("the changes tab is shown",
              driver.execute_script("return !document.getElementById('changes-tab').hidden"))

        visit(driver, "#changes")
        check_eq("the modules' rows are diff --json's, in its order, then (total)",
                 expected_module_rows(diff),
                 driver.execute_script(TABLE_ROWS, "#changes-modules"))
        # diff's lines of modules name them in the same order.
        names = [re.sub(r"^(added |removed )?(\S+?):? .*", r"\2", line) for line in text
                 if not line.startswith(("key ", "new ", "gone ", "(total)"))]
        shown = [r["module"] for r in driver.execute_script(TABLE_ROWS, "#changes-modules")]
        check_eq("the modules' rows are in diff's order", names + ["(total)"], shown)
        # The keys and the problems read as diff's lines.
        keys = ["key {0}: {1} -> {2}, {3}".format(*r["cells"])
                for r in driver.execute_script(TABLE_ROWS, "#changes-keys")]
        check_eq("the keys read as diff's lines", [l for l in text if l.startswith("key ")], keys)
        problems = ["{0} {1}: {2}".format(*r["cells"])
                    for r in driver.execute_script(TABLE_ROWS, "#changes-problems")]
        check_eq("the new and gone problems read as diff's lines",
                 [l for l in text if l.startswith(("new ", "gone "))], problems)
        check_eq("no name made an element", [0, 0], driver.execute_script(
            "return [document.querySelectorAll('img').length,"
            " document.querySelectorAll('main script').length]"))
        check("no name's script ran", driver.title.endswith(": quarvel-query report"), driver.title)
        driver.save_screenshot(f"{shots}/report-changes.png")

        # The treemap, coloured by each module's change: what it retains, or
        # for "(itself)" its own bytes.
        by_name = {m["name"]: m for m in diff["modules"]}

        def expected_delta(r):
            m = by_name.get(r["name"])
            if m is None:
                return 0
            d = m["delta"]
            return d["text"] + d["data"] + d["bss"] if r["kind"] == "own" else d["retained"]

        visit(driver, "#treemap")
        drawn = driver.execute_script(TREEMAP)
        check("the treemap draws the changed modules",
              {"Grow", "Shrink", "New"} <= {r["name"] for r in drawn}, drawn)
        check_eq("each rectangle's delta is the diff's", [expected_delta(r) for r in drawn],
                 [r["delta"] for r in drawn])
        for r in drawn:
            red, green, blue = rgb(r["fill"])
            d = r["delta"]
            if d > 0:
                ok = red > blue and red > green
            elif d < 0:
                ok = blue > red
            else:
                ok = red == green == blue
            check(f"{r['name']} ({r['kind']}, {d:+}) has the colour of its change", ok, r["fill"])
            check_eq(f"{r['name']} ({r['kind']}) is outlined exactly when new",
                     by_name.get(r["name"], {}).get("change") == "added", r["added"])

        def lightness(r):
            return sum(rgb(r["fill"]))

        for sign in (1, -1):
            ranked = sorted((r for r in drawn if r["delta"] * sign > 0), key=lambda r: abs(r["delta"]))
            check(f"the larger a {'growth' if sign > 0 else 'shrinkage'}, the deeper its colour",
                  all(lightness(a) >= lightness(b) for a, b in zip(ranked, ranked[1:]))
                  and (len(ranked) < 2 or lightness(ranked[0]) > lightness(ranked[-1])),
                  [(r["name"], r["delta"], r["fill"]) for r in ranked])
        legend = driver.execute_script(
            "const l = document.getElementById('treemap-legend'); return [l.hidden, l.textContent]")
        largest = max(abs(m["delta"]["retained"]) for m in diff["modules"])
        check("the legend is shown with the largest change",
              not legend[0] and f"the deepest at {largest:,} bytes" in legend[1], legend)
        driver.save_screenshot(f"{shots}/report-changes-treemap.png")
        visit(driver, "#treemap-by-directory")
        frames = driver.execute_script(
            "return [...document.querySelectorAll('#treemap-svg rect.dir, #treemap-svg rect.more')]"
            ".map((r) => getComputedStyle(r).fill)")
        check("grouped: the directories are drawn in no colour of a change",
              frames and all(len(set(rgb(f))) == 1 for f in frames), frames)
        grouped = driver.execute_script(TREEMAP)
        check("grouped: the changed modules are drawn",
              {"Grow", "Shrink", "New"} <= {r["name"] for r in grouped}, grouped)
        check_eq("grouped: each module's delta is the diff's", [expected_delta(r) for r in grouped],
                 [r["delta"] for r in grouped])
        visit(driver, "#treemap")
        toggle = driver.find_element("id", "treemap-by-change")
        redraw(driver, "the treemap coloured by depth", toggle.click)
        check_eq("without the colours by change no rectangle tells a change", [],
                 [r for r in driver.execute_script(TREEMAP) if r["change"] is not None])
        check("the legend is hidden with them",
              driver.execute_script("return document.getElementById('treemap-legend').hidden"))
        redraw(driver, "the treemap coloured by change", toggle.click)
        check_eq("the colours by change come back", [r["delta"] for r in drawn],
                 [r["delta"] for r in driver.execute_script(TREEMAP)])
        errors = console_errors(driver)

        # A document without sizes: the modules added and removed, no sizes.
        open_page(driver, page_without_sizes)
        visit(driver, "#changes")
        rows = driver.execute_script(TABLE_ROWS, "#changes-modules")
        check_eq("without sizes: only the modules added and removed",
                 ["added New", "removed Gone"],
                 sorted(f"{r['change']} {r['module']}" for r in rows if r["change"] != "total"))
        check_eq("without sizes: the (total) row says why",
                 "no sizes to compare, a document of format 2 holds none", rows[-1]["cells"][-1])
        errors += console_errors(driver)

        # Past 500 changed modules the rest are counted, and (total) follows.
        many = json.load(open(many_file, encoding="utf-8"))
        open_page(driver, page_many)
        visit(driver, "#changes")
        rows = driver.execute_script(TABLE_ROWS, "#changes-modules")
        want = expected_module_rows(many)
        check_eq("many changes: the first 500 rows, a count of the rest, then (total)",
                 want[:500] + [f"and {len(many['modules']) - 500:,} more"] + want[-1:],
                 rows[:500] + [re.sub(r",.*", "", rows[500]["cells"][0])] + rows[501:])
        lost = [r["cells"][2] for r in driver.execute_script(TABLE_ROWS, "#changes-problems")
                if r["kind"] == "missing"]
        check_eq("many importers: the first 500 named, a count of the rest",
                 ["Lost (imported by " + ", ".join(f"Old{i}" for i in range(500))
                  + " and 100 more)"], lost)
        check_eq("no console errors", [], errors + console_errors(driver))
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
