"""How quickly headless Chromium shows a report page of quarvel-query.

Usage: report-load.py PAGE ROUNDS

Opens PAGE from file:// ROUNDS times, each in a new tab state (about:blank
between), and prints the medians in milliseconds, one "NAME VALUE" a line:
  load       navigation start to the end of the load event (the data read,
             the totals, the problems and the visible rows of the table)
  sort       a click on the Retained heading until the rows are drawn
  filter     one letter typed into the filter until the rows are drawn
  treemap    opening the treemap until it is drawn
  scroll     a jump to the middle of the table until its rows are drawn
  zoom       a click on the largest rectangle of the treemap that zooms,
             until its view is drawn
  directories  then the toggle that groups by object directory, until the
             grouped map is drawn
  treemap-rects, zoom-rects, directories-rects
             the rectangles the treemap drew at its first screen, at the
             zoom and grouped (the largest of the rounds, not a median)
"""

import os
import statistics
import sys
import urllib.parse

# The browser as the report's tests start it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from report_browser import browser  # noqa: E402


# Runs a step in the page and measures it up to the next frame painted.
TIMED = """
const done = arguments[arguments.length - 1];
const t0 = performance.now();
(%s)();
requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));
"""


def timed(driver, step):
    return driver.execute_async_script(TIMED % step)


# The same up to the page's mark of the view asked for (report.js,
# markDrawn), the hash changing in a task of its own, then the next frame.
TIMED_VIEW = """
const done = arguments[arguments.length - 1];
const t0 = performance.now();
document.body.dataset.view = 'waiting';
(%s)();
const wait = () => {
  if (document.body.dataset.view !== location.hash) return requestAnimationFrame(wait);
  requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));
};
wait();
"""


def timed_view(driver, step):
    return driver.execute_async_script(TIMED_VIEW % step)


def treemap_rects(driver):
    return driver.execute_script("return document.querySelectorAll('#treemap-svg rect').length")


def main():
    page, rounds = sys.argv[1], int(sys.argv[2])
    driver = browser()
    driver.set_script_timeout(120)
    driver.set_page_load_timeout(300)
    figures = {"load": [], "sort": [], "filter": [], "treemap": [], "scroll": [], "zoom": [],
               "directories": []}
    counts = {"treemap-rects": 0, "zoom-rects": 0, "directories-rects": 0}
    try:
        for _ in range(rounds):
            driver.get("about:blank")
            driver.get("file://" + urllib.parse.quote(page))
            figures["load"].append(driver.execute_script(
                "const t = performance.getEntriesByType('navigation')[0];"
                "return t.loadEventEnd - t.startTime"))
            rows = driver.execute_script(
                "return document.querySelectorAll('#module-table tbody tr').length")
            if rows > 500:
                raise SystemExit(f"the table drew {rows} rows, not only those in view")
            figures["sort"].append(timed(driver, """() =>
                document.querySelector('#module-table th[data-key="retained"]').click()"""))
            figures["scroll"].append(timed(driver, """() => {
                const s = document.getElementById('table-scroll');
                s.scrollTop = s.scrollHeight / 2;
                s.dispatchEvent(new Event('scroll'));
            }"""))
            figures["filter"].append(timed(driver, """() => {
                const f = document.getElementById('filter');
                f.value = 'M1';
                f.dispatchEvent(new Event('input'));
            }"""))
            figures["treemap"].append(timed_view(driver, "() => { location.hash = '#treemap'; }"))
            count = treemap_rects(driver)
            if count == 0:
                raise SystemExit("the treemap drew nothing")
            counts["treemap-rects"] = max(counts["treemap-rects"], count)
            figures["zoom"].append(timed_view(driver, """() => {
                const zooms = [...document.querySelectorAll('#treemap-svg rect[data-href^="#treemap/"]')];
                zooms.sort((a, b) => b.dataset.value - a.dataset.value);
                zooms[0].dispatchEvent(new MouseEvent('click', {bubbles: true}));
            }"""))
            counts["zoom-rects"] = max(counts["zoom-rects"], treemap_rects(driver))
            figures["directories"].append(timed_view(
                driver, "() => document.getElementById('treemap-group').click()"))
            counts["directories-rects"] = max(counts["directories-rects"], treemap_rects(driver))
    finally:
        driver.quit()
    for name, values in figures.items():
        print(f"{name} {statistics.median(values):.1f}")
    for name, value in counts.items():
        print(f"{name} {value}")


if __name__ == "__main__":
    main()
