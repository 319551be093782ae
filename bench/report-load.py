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


def main():
    page, rounds = sys.argv[1], int(sys.argv[2])
    driver = browser()
    driver.set_script_timeout(120)
    driver.set_page_load_timeout(300)
    figures = {"load": [], "sort": [], "filter": [], "treemap": [], "scroll": []}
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
            figures["treemap"].append(timed(driver, "() => { location.hash = '#treemap'; }"))
            count = driver.execute_script(
                "return document.querySelectorAll('#treemap-svg rect').length")
            if count == 0:
                raise SystemExit("the treemap drew nothing")
    finally:
        driver.quit()
    for name, values in figures.items():
        print(f"{name} {statistics.median(values):.1f}")


if __name__ == "__main__":
    main()
