"""The treemap of quarvel-query's report page in headless Chromium, on a
program shaped like an editor (report_test.sh makes it): every level
nested while it has room, what is too small merged into "and N more",
labels with sizes that fit their rectangles, across or along, the grouping
by object directory, and a problems tab that holds no missing module.

Usage: report_treemap.py PAGE JSON SHOTS_DIR

JSON is the program's document as quarvel-query json prints it. Each check
prints one line, "p WHAT" or "f WHAT: DETAIL", which the shell test counts.
"""

import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report_browser import (browser, check, check_eq, console_errors, navigate,  # noqa: E402
                            open_page, redraw, visit)

# Every rectangle and label of the map, in page coordinates: a label's box
# is where it is drawn, turned or not.
DRAWN = """
const box = (e) => { const b = e.getBoundingClientRect();
  return {x0: b.left, y0: b.top, x1: b.right, y1: b.bottom}; };
const rects = [...document.querySelectorAll('#treemap-svg rect')];
return rects.map((r) => {
  const next = r.nextElementSibling;
  const label = next && next.tagName === 'text' ? next : null;
  return {kind: r.getAttribute('class'), name: r.dataset.module || r.dataset.directory || null,
    of: r.dataset.of || null, value: Number(r.dataset.value), depth: Number(r.dataset.depth),
    count: Number(r.dataset.count || 0), href: r.dataset.href || null, box: box(r),
    label: label && label.textContent, along: !!label && label.classList.contains('along'),
    labelBox: label && box(label)};
});
"""


def drawn(driver):
    return driver.execute_script(DRAWN)


def inside(inner, outer, slack=0.6):
    return (inner["x0"] >= outer["x0"] - slack and inner["y0"] >= outer["y0"] - slack
            and inner["x1"] <= outer["x1"] + slack and inner["y1"] <= outer["y1"] + slack)


def width(r):
    return r["box"]["x1"] - r["box"]["x0"]


def height(r):
    return r["box"]["y1"] - r["box"]["y0"]


def check_labels(what, rects):
    """Each label lies in its rectangle; a label along the long side only
    where the rectangle is taller than wide; every rectangle of room has one."""
    labelled = [r for r in rects if r["label"]]
    check(f"{what}: {len(labelled)} labels, each inside its rectangle",
          labelled and all(inside(r["labelBox"], r["box"]) for r in labelled),
          [(r["label"], r["labelBox"], r["box"]) for r in labelled
           if not inside(r["labelBox"], r["box"])])
    check(f"{what}: labels along the long side only of narrow rectangles",
          all(height(r) > width(r) for r in labelled if r["along"]),
          [r["label"] for r in labelled if r["along"] and height(r) <= width(r)])
    # The focus is named in the path above the map, its parts cover it.
    roomy = [r for r in rects if width(r) >= 40 and height(r) >= 40 and r["depth"] > 0]
    check(f"{what}: each of the {len(roomy)} rectangles of 40 by 40 pixels or more is labelled",
          all(r["label"] for r in roomy), [r["name"] for r in roomy if not r["label"]])


def check_sizes(what, rects):
    """Each full label is the name and the size in bytes, kilobytes or
    megabytes of 1,000, rounded to three figures."""
    wrong = []
    for r in rects:
        match = re.fullmatch(r"(.*) (\d+(?:\.\d)?) (B|KB|MB)", r["label"] or "")
        if not match:
            continue
        number = float(match[2])
        scale = {"B": 1, "KB": 1e3, "MB": 1e6}[match[3]]
        step = 0.05 if "." in match[2] else 0.5
        if abs(number - r["value"] / scale) > step + 1e-9:
            wrong.append((r["label"], r["value"]))
    check(f"{what}: the sizes of the labels are the rectangles' bytes", not wrong, wrong)


def main():
    page, json_file, shots = sys.argv[1:4]
    doc = json.load(open(json_file, encoding="utf-8"))
    modules = doc["modules"]
    by_name = {m["name"]: m for m in modules}
    own = {m["name"]: m["size"]["text"] + m["size"]["data"] + m["size"]["bss"] for m in modules}
    dominated = {}
    for m in modules:
        if m["dominator"] is not None:
            dominated.setdefault(m["dominator"], []).append(m["name"])

    driver = browser()
    try:
        open_page(driver, page)
        check_eq("the problems tab is named for all it holds",
                 "Mismatches, cycles, missing and shadowed files",
                 driver.execute_script("return document.querySelector('#tabs a[href=\"#problems\"]')"
                                       ".textContent"))
        check_eq("a program with no missing module is not said not to link", True,
                 driver.execute_script("return document.getElementById('will-not-link').hidden"))

        # The first screen: every level while it has room.
        visit(driver, "#treemap")
        first = drawn(driver)
        where = {r["name"]: r for r in first if r["kind"] == "module"}
        spell = where.get("SpellDict")
        check("SpellDict, four levels down, is drawn on the first screen",
              spell is not None and spell["depth"] == 4, spell)
        check("SpellDict is labelled with its name and size",
              spell is not None and re.fullmatch(r"SpellDict \d+ KB", spell["label"] or ""), spell)
        check_labels("the first screen", first)
        check_sizes("the first screen", first)
        misplaced = [r["name"] for r in first if r["kind"] == "module" and r["of"]
                     and not inside(r["box"], where[r["of"]]["box"])]
        check("each module lies inside its dominator", not misplaced, misplaced)

        # What is too small is one rectangle of the rest, with their sum.
        more = [r for r in first if r["kind"] == "more"]
        check("the small commands and undo steps are merged into \"and N more\"",
              {"Commands", "Undo"} <= {r["of"] for r in more if r["count"] >= 2}, more)
        for r in more:
            parent = by_name[r["of"]]
            parts = {n: by_name[n]["retained"] for n in dominated.get(r["of"], [])}
            parts["(itself)"] = own[r["of"]]
            shown = [s for s in first if s["of"] == r["of"] and s["kind"] != "more"]
            check_eq(f"\"and {r['count']} more\" of {r['of']} holds the rest of its parts and their bytes",
                     [len([v for v in parts.values() if v > 0]) - len(shown),
                      parent["retained"] - sum(s["value"] for s in shown)],
                     [r["count"], r["value"]])
        driver.save_screenshot(f"{shots}/report-treemap-editor.png")

        # A click on "and N more" zooms into the module it is part of, where
        # they have room.
        navigate(driver, "the treemap of Undo", lambda: driver.execute_script(
            "document.querySelector(\"#treemap-svg rect.more[data-of='Undo']\")"
            ".dispatchEvent(new MouseEvent('click', {bubbles: true}))"))
        check_eq("a click on \"and N more\" zooms into its module", "#treemap/Undo",
                 driver.execute_script("return location.hash"))
        zoomed = drawn(driver)
        check_eq("zoomed in, every module that Undo dominates is drawn", sorted(dominated["Undo"]),
                 sorted(r["name"] for r in zoomed if r["kind"] == "module" and r["of"] == "Undo"))
        check_labels("zoomed into Undo", zoomed)
        check_sizes("zoomed into Undo", zoomed)
        visit(driver, "#treemap/Commands")
        zoomed = drawn(driver)
        check_labels("zoomed into Commands", zoomed)
        check_sizes("zoomed into Commands", zoomed)

        # A narrow map: labels along the long side where across does not fit.
        def narrow():
            driver.execute_script("const s = document.getElementById('treemap-svg');"
                                  "s.style.width = '320px'; s.style.height = '1400px'; s.scrollIntoView();"
                                  "window.dispatchEvent(new Event('resize'))")
        redraw(driver, "the narrow treemap", narrow)
        tall = drawn(driver)
        check("the narrow map labels some rectangles along their long side",
              any(r["along"] for r in tall), [(r["label"], width(r), height(r)) for r in tall])
        check_labels("the narrow map", tall)
        driver.save_screenshot(f"{shots}/report-treemap-narrow.png")
        redraw(driver, "the treemap at its own size", lambda: driver.execute_script(
            "const s = document.getElementById('treemap-svg'); s.style.width = ''; s.style.height = '';"
            "window.dispatchEvent(new Event('resize'))"))

        # Grouped by object directory first.
        visit(driver, "#treemap")
        navigate(driver, "the treemap by directory",
                 lambda: driver.execute_script("document.getElementById('treemap-group').click()"))
        check_eq("the toggle groups by object directory", "#treemap-by-directory",
                 driver.execute_script("return location.hash"))
        grouped = drawn(driver)
        dirs = {}
        for m in modules:
            prefix = next(d for d in doc["directories"] if m["file"] == d + m["name"] + ".o")
            dirs.setdefault(prefix or "./", []).append(m["name"])
        boxes = {r["name"]: r for r in grouped if r["kind"] == "dir"}
        check_eq("one rectangle a directory, its bytes those of its modules",
                 {d: sum(own[n] for n in names) for d, names in dirs.items()},
                 {d: r["value"] for d, r in boxes.items()})
        check("obj/ and lib/ are labelled with their sizes",
              all(re.fullmatch(re.escape(d) + r" \d+(\.\d)? KB", boxes[d]["label"] or "")
                  for d in ("obj/", "lib/")), {d: r["label"] for d, r in boxes.items()})
        stray = [r["name"] for r in grouped if r["kind"] == "module"
                 and not inside(r["box"], boxes[next(d for d, n in dirs.items() if r["name"] in n)]["box"])]
        check("each module lies inside its directory", not stray, stray)
        check_labels("grouped by directory", grouped)
        driver.save_screenshot(f"{shots}/report-treemap-directories.png")
        navigate(driver, "the treemap of lib/", lambda: driver.execute_script(
            "document.querySelector(\"#treemap-svg rect.dir[data-directory='lib/']\")"
            ".dispatchEvent(new MouseEvent('click', {bubbles: true}))"))
        check_eq("a click on a directory zooms into it",
                 sorted(dirs["lib/"]),
                 sorted(r["name"] for r in drawn(driver) if r["kind"] == "module"))
        navigate(driver, "the treemap without groups",
                 lambda: driver.execute_script("document.getElementById('treemap-group').click()"))
        check_eq("the toggle turned off shows the dominator tree", "#treemap",
                 driver.execute_script("return location.hash"))
        check_eq("no console errors", [], console_errors(driver))
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
