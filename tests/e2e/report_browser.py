"""The report page of quarvel-query in a real browser: headless Chromium,
driven by chromedriver through Selenium, opens the page from file:// and
checks what a person would see against what the command line answers.

Usage: report_browser.py PAGE EXPECTED SHOTS_DIR

EXPECTED is a JSON file made by report_test.sh from quarvel-query's own
output: {"json": the json document, "why": {module: the line of why},
"rebuild": the text of rebuild --why, "network": "off" when the run has no
network}. Each check prints one line, "p WHAT" or "f WHAT: DETAIL", which
the shell test counts.
"""

import json
import math
import socket
import sys
import urllib.parse

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait


def check(what, ok, detail=""):
    line = f"p {what}" if ok else f"f {what}: {detail}"
    print(line.replace("\n", "\\n"), flush=True)
    return ok


def check_eq(what, expected, actual):
    return check(what, expected == actual, f"expected {expected!r}, got {actual!r}")


def browser():
    options = webdriver.ChromeOptions()
    # Chromium's sandbox cannot start as root, which CI runs the tests as.
    options.add_argument("--no-sandbox")
    options.add_argument("--headless=new")
    options.add_argument("--window-size=1400,1000")
    # No address resolves and no proxy is tried, besides the network
    # namespace without a network that report_test.sh runs this in.
    options.add_argument("--host-resolver-rules=MAP * ~NOTFOUND")
    options.add_argument("--no-proxy-server")
    options.add_argument("--disable-background-networking")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(options=options)


# The page marks what it has drawn (report.js, markDrawn): data-view on its
# body is the part after # of the view last drawn in full, data-drawn counts
# every drawing. Each step below waits for the mark of what it asked for.
WAIT_SECONDS = 60


def wait_until(driver, what, condition):
    WebDriverWait(driver, WAIT_SECONDS).until(
        lambda d: condition(), message=f"the page did not draw {what}")


def drawn_count(driver):
    return int(driver.execute_script("return document.body.dataset.drawn || '0'"))


def navigate(driver, what, action):
    """Does action, which changes the part after #, and waits until the page
    has drawn the view of the new one."""
    driver.execute_script("document.body.dataset.view = 'waiting'")
    action()
    wait_until(driver, what, lambda: driver.execute_script(
        "return document.body.dataset.view === location.hash"))


def open_page(driver, page):
    """Opens the page file and waits until it has drawn its first view."""
    driver.get("file://" + urllib.parse.quote(page))
    wait_until(driver, "its first view",
               lambda: driver.execute_script("return document.body.dataset.view !== undefined"))


def visit(driver, fragment):
    if driver.execute_script("return location.hash") == fragment:
        return
    navigate(driver, fragment,
             lambda: driver.execute_script("location.hash = arguments[0]", fragment))


def redraw(driver, what, action, drawings=1):
    """Does action, which redraws in place, and waits for its drawings."""
    before = drawn_count(driver)
    action()
    wait_until(driver, what, lambda: drawn_count(driver) >= before + drawings)


def type_into(driver, box, text):
    for key in text:
        redraw(driver, f"the rows for {key!r} typed", lambda: box.send_keys(key))


def clear_box(driver, box):
    if box.get_attribute("value"):
        box.send_keys(Keys.CONTROL, "a")
        redraw(driver, "the rows for an empty filter", lambda: box.send_keys(Keys.BACKSPACE))


def text_of(driver, selector):
    return driver.find_element(By.CSS_SELECTOR, selector).get_attribute("textContent")


def shown_rows(driver):
    return driver.execute_script(
        "return [...document.querySelectorAll('#module-table tbody tr[data-module]')]"
        ".map(tr => tr.dataset.module)")


def console_errors(driver):
    return [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]


def main():
    page, expected_file, shots = sys.argv[1:4]
    expected = json.load(open(expected_file, encoding="utf-8"))
    doc = expected["json"]
    modules = doc["modules"]
    by_name = {m["name"]: m for m in modules}

    if expected["network"] == "off":
        try:
            socket.create_connection(("192.0.2.1", 80), timeout=2).close()
            check("the browser runs without a network", False, "a connection was made")
        except OSError as error:
            check("the browser runs without a network", True, str(error))

    # The data element as the page holds it: its text up to the first "</"
    # is the whole document, so no name ended the element early.
    raw = open(page, encoding="utf-8").read()
    start = raw.index('<script type="application/json" id="quarvel-program">')
    start = raw.index(">", start) + 1
    end = raw.index("</", start)
    try:
        whole = json.loads(raw[start:end]) == doc
    except ValueError as error:
        whole = False
    check("the data element's text ends where the document does", whole, raw[start:end][-200:])

    driver = browser()
    try:
        open_page(driver, page)
        embedded = driver.execute_script(
            "return JSON.stringify(JSON.parse("
            "document.getElementById('quarvel-program').textContent))")
        check("JSON.parse of the data element is json's document", json.loads(embedded) == doc,
              embedded[:200])
        check_eq("the page's title names the program", f"{doc['program']}: quarvel-query report",
                 driver.title)

        # The program at a glance.
        totals = driver.execute_script(
            "return Object.fromEntries([...document.querySelectorAll('#totals > div')]"
            ".map(d => [d.id.slice(6), d.querySelector('dd').textContent]))")
        totals = {name: int(text.replace(",", "")) for name, text in totals.items()}
        want = {
            "modules": len(modules),
            "imports": sum(len(m["imports"]) for m in modules),
            "text": sum(m["size"]["text"] for m in modules),
            "data": sum(m["size"]["data"] for m in modules),
            "bss": sum(m["size"]["bss"] for m in modules),
            "mismatches": len(doc["mismatches"]),
            "cycles": len(doc["cycles"]),
            "missing": len(doc["missing"]),
            "shadowed": sum(len(m.get("shadowed", [])) for m in modules),
        }
        check_eq("the totals", want, totals)
        links = driver.execute_script(
            "return [...document.querySelectorAll('#totals a')].map(a => a.getAttribute('href'))")
        check_eq("each count of a problem leads to its section",
                 ["#modules", "#mismatches", "#cycles", "#missing", "#shadowed"], links)

        # The table: every column sorts, a second click turns the order round.
        order = [m["name"] for m in modules]
        check_eq("the table lists the modules in initialisation order", order, shown_rows(driver))
        importers = {m["name"]: 0 for m in modules}
        for m in modules:
            for imp in m["imports"]:
                if imp["name"] in importers:
                    importers[imp["name"]] += 1
        columns = {
            "retained": lambda m: m["retained"],
            "text": lambda m: m["size"]["text"],
            "importers": lambda m: importers[m["name"]],
            "imports": lambda m: len(m["imports"]),
            "data": lambda m: m["size"]["data"],
            "bss": lambda m: m["size"]["bss"],
            "name": lambda m: m["name"].lower(),
            "file": lambda m: m["file"].lower(),
        }
        for key, value in columns.items():
            head = driver.find_element(By.CSS_SELECTOR, f'#module-table th[data-key="{key}"]')
            redraw(driver, f"the table sorted by {key}", head.click)
            first = shown_rows(driver)
            redraw(driver, f"the table sorted by {key} the other way", head.click)
            second = shown_rows(driver)
            # Numbers sort largest first at the first click, names from A;
            # equal values stay in initialisation order either way.
            sign = 1 if key in ("name", "file") else -1
            down = sorted(range(len(modules)), key=lambda i: (value(modules[i]), i))
            if sign < 0:
                down = sorted(range(len(modules)), key=lambda i: (-value(modules[i]), i))
                back = sorted(range(len(modules)), key=lambda i: (value(modules[i]), i))
            else:
                back = list(reversed(down))  # the names and files are all different
            check_eq(f"sorted by {key}", [order[i] for i in down], first)
            check_eq(f"sorted by {key} the other way", [order[i] for i in back], second)
        redraw(driver, "the table sorted by name",
               driver.find_element(By.CSS_SELECTOR, '#module-table th[data-key="name"]').click)

        # The filter narrows as one types, and offers near names for none.
        box = driver.find_element(By.ID, "filter")
        type_into(driver, box, "r")
        narrowed = sorted(n for n in order if "R" in n.upper())
        check_eq("the filter keeps the names that hold what is typed", narrowed,
                 sorted(shown_rows(driver)))
        check_eq("the filter counts what it keeps", f"{len(narrowed)} of {len(modules)} modules",
                 text_of(driver, "#filter-count"))
        clear_box(driver, box)
        type_into(driver, box, "Extar")
        check_eq("no module holds a misspelt name", [], shown_rows(driver))
        check("near names are offered for it", "did you mean Extra?" in
              text_of(driver, "#filter-near"), text_of(driver, "#filter-near"))

        # A click on a module shows its why chain as the command line prints it.
        navigate(driver, "the view of Extra",
                 driver.find_element(By.CSS_SELECTOR, "#filter-near a").click)
        check_eq("a click on a name opens its view", "#module/Extra",
                 driver.execute_script("return location.hash"))
        check_eq("the view of Extra gives the first of its two shortest chains",
                 ["P -> A -> Extra", expected["why"]["Extra"]], [text_of(driver, "#why-chain")] * 2)
        check_eq("its file is shown as text", by_name["Extra"]["file"],
                 text_of(driver, "#module-file"))
        driver.save_screenshot(f"{shots}/report-module.png")
        for name in order:
            visit(driver, "#module/" + urllib.parse.quote(name, safe=""))
            check_eq(f"why {name}", expected["why"][name], text_of(driver, "#why-chain"))
        visit(driver, "#module/Q")
        neighbours = driver.execute_script(
            "return [...document.querySelectorAll('.neighbourhood a')]"
            ".map(a => decodeURIComponent(a.getAttribute('href').slice(8)))")
        near = {"Q"} | {n for n in order if any(i["name"] == "Q" for i in by_name[n]["imports"])}
        near |= {i["name"] for i in by_name["Q"]["imports"] if i["name"] in by_name}
        check_eq("Q's neighbourhood links its importers and imports", sorted(near),
                 sorted(neighbours))
        imports = text_of(driver, "#module table")
        check("a missing import is marked", "Gone0000000000DDmissing" in imports, imports)

        # Mismatches, what to rebuild, cycles.
        visit(driver, "#mismatches")
        check_eq("the rebuild order is rebuild --why's", expected["rebuild"],
                 text_of(driver, "#rebuild-text"))
        mismatch = text_of(driver, "#mismatch-list tbody")
        for m in doc["mismatches"]:
            want_row = m["importer"] + m["module"] + m["expected"] + m["key"]
            check(f"the mismatch of {m['importer']} and {m['module']}", want_row in mismatch,
                  mismatch)
        check("the cycle with its chain", "B -> C -> B" in text_of(driver, "#cycle-list"),
              text_of(driver, "#cycle-list"))
        check("the page says the program will not link",
              text_of(driver, "#will-not-link").startswith("This program will not link: 1 module has"),
              text_of(driver, "#will-not-link"))
        check_eq("the missing modules list the object directories searched, in order",
                 [d or "./" for d in doc["directories"]], driver.execute_script(
                     "return [...document.querySelectorAll('#searched-directories li')]"
                     ".map(li => li.textContent)"))
        check("the shadowed file with its hostile directory as text",
              by_name["C"]["shadowed"][0] in text_of(driver, "#shadowed-list"),
              text_of(driver, "#shadowed-list"))

        # The treemap: areas in proportion to retained bytes, nested in
        # the dominator, a click zooms in and the path goes back.
        def rects():
            return driver.execute_script(
                "return [...document.querySelectorAll('#treemap-svg rect.module')].map(r => ({"
                "name: r.dataset.module, depth: Number(r.dataset.depth),"
                "value: Number(r.dataset.value), x: +r.getAttribute('x'),"
                "y: +r.getAttribute('y'), w: +r.getAttribute('width'),"
                "h: +r.getAttribute('height'), title: r.querySelector('title').textContent}))")

        def proportional(what, drawn, depth):
            level = [r for r in drawn if r["depth"] == depth and r["value"] > 0]
            ratios = [r["w"] * r["h"] / r["value"] for r in level]
            check(f"{what}: {len(level)} areas in proportion to retained bytes",
                  len(level) >= 2 and max(ratios) / min(ratios) < 1.01, ratios)
            check_eq(f"{what}: their values are what they retain",
                     [by_name[r["name"]]["retained"] for r in level], [r["value"] for r in level])

        visit(driver, "#treemap")
        drawn = rects()
        sized = sorted(n for n in order if by_name[n]["retained"] > 0)
        check("Q retains nothing and has no area", "Q" not in sized, sized)
        check_eq("the treemap draws every module that retains bytes", sized,
                 sorted(r["name"] for r in drawn))
        proportional("the whole program", drawn, 1)
        where = {r["name"]: r for r in drawn}
        for r in drawn:
            dom = by_name[r["name"]]["dominator"]
            if dom is None or dom not in where:
                continue
            d = where[dom]
            inside = (r["x"] >= d["x"] - 0.01 and r["y"] >= d["y"] - 0.01
                      and r["x"] + r["w"] <= d["x"] + d["w"] + 0.01
                      and r["y"] + r["h"] <= d["y"] + d["h"] + 0.01)
            check(f"{r['name']} lies inside {dom}", inside, (r, d))
        check("each rectangle's title names its module and what it retains",
              all(r["title"].startswith(f"{r['name']}: retains {by_name[r['name']]['retained']:,}")
                  for r in drawn), [r["title"] for r in drawn])
        driver.save_screenshot(f"{shots}/report-treemap.png")
        program = next(r for r in drawn if r["name"] == doc["program"])
        navigate(driver, "the treemap zoomed into the program", lambda: driver.execute_script(
            "document.querySelector(`#treemap-svg rect.module[data-module='${arguments[0]}']`)"
            ".dispatchEvent(new MouseEvent('click', {bubbles: true}))", program["name"]))
        check_eq("a click zooms into the module", "#treemap/" + doc["program"],
                 driver.execute_script("return location.hash"))
        zoomed = rects()
        check_eq("the zoomed treemap is the program module and what it dominates",
                 sorted(n for n in sized if n == doc["program"] or
                        by_name[n]["dominator"] is not None),
                 sorted(r["name"] for r in zoomed))
        proportional("zoomed in", zoomed, 1)
        navigate(driver, "the whole program's treemap", driver.find_element(
            By.CSS_SELECTOR, '#treemap-path a[href="#treemap"]').click)
        check_eq("the path leads back to the whole program", sized,
                 sorted(r["name"] for r in rects()))

        # Markup in names stays text, on every view.
        hostile = next(d for d in doc["directories"] if "<img" in d)
        for fragment in ["#modules", "#treemap", "#problems", "#module/Extra", "#module/C",
                         "#treemap-by-directory",
                         "#treemap-by-directory/" + urllib.parse.quote(hostile, safe="")]:
            visit(driver, fragment)
            check_eq(f"{fragment}: no element made of a name", [0, 0],
                     driver.execute_script("return [document.querySelectorAll('img').length,"
                                           " document.querySelectorAll('main script').length]"))
        check_eq("no name's script ran", f"{doc['program']}: quarvel-query report", driver.title)

        # The table as one first sees it, every module listed.
        visit(driver, "#modules")
        box = driver.find_element(By.ID, "filter")
        clear_box(driver, box)
        check_eq("an empty filter lists every module again", sorted(order),
                 sorted(shown_rows(driver)))
        driver.save_screenshot(f"{shots}/report.png")
        errors = console_errors(driver)
        check_eq("no console errors", [], errors)
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
