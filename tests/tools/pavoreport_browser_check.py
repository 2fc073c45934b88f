#!/usr/bin/env python3
"""Opens the class report in headless chromium (through chromedriver) and checks what a teacher
sees: the class table's cells and totals, the charts, the item analysis, that the page fetched
nothing, that the class table fits the printable width of its A4 page and that the first printed
page holds the title and the class table. Saves a screenshot of the class table.
Usage: pavoreport_browser_check.py REPORT.html EXPECTED.json SCREENSHOT.png
       pavoreport_browser_check.py --folder FOLDER EXPECTED.json SCREENSHOT.png
With --folder the report is a folder: the class cells are looked for in each class's page (reached
through the index's links), the item analysis in the index, and the index is printed."""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

A4_LANDSCAPE_PRINTABLE_PX = 1047  # the class table's page: 297 mm less 2 x 10 mm margins at 96 dpi

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--window-size=1280,1600",
                "--force-device-scale-factor=2",
                "--user-data-dir=" + profile]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver_path), options=options)


def attr(element, name):
    return element.get_attribute(name)


def check_requests(driver, page_url):
    """Every request the page's document made (the browser's own pages, such as its new tab,
    are other documents)."""
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent" and message["params"].get("documentURL") == page_url:
            urls.append(message["params"]["request"]["url"])
    check(page_url in urls, "the page itself was loaded: %s" % urls)
    others = [u for u in urls if u != page_url]
    check(not others, "requests besides the page: %s" % others)
    resources = driver.execute_script("return performance.getEntriesByType('resource').length")
    check(resources == 0, "%d resources loaded" % resources)
    check(driver.execute_script("return document.scripts.length") == 0, "no script in the page")


def check_class_table(driver, expected, only_class=None, with_totals=True):
    for cell in expected["cells"]:
        if only_class is not None and cell["class"] != only_class:
            continue
        where = "%s/%s course %s" % (cell["class"], cell["student"], cell["course"])
        rows = driver.find_elements(By.CSS_SELECTOR, '#class-table tr.student-row[data-class="%d"][data-student="%s"]'
                                    % (cell["class"], cell["student"]))
        check(len(rows) == 1, "one row for %s" % where)
        if len(rows) != 1:
            continue
        td = rows[0].find_element(By.CSS_SELECTOR, 'td[data-course="%s"]' % cell["course"])
        check(attr(td, "data-percent") == str(cell["percent"]), "%s: percent %s" % (where, attr(td, "data-percent")))
        check(attr(td, "data-attempts") == str(cell["attempts"]), "%s: attempts %s" % (where, attr(td, "data-attempts")))
        text = td.text.replace("\n", " ")
        check(text.startswith("%d%%" % cell["percent"]), "%s: text %r" % (where, text))
        check(cell["mark"] in text and ("%d回" % cell["attempts"]) in text, "%s: mark and attempts in %r" % (where, text))
        colour = "pass" if cell["mark"] != "×" else "fail"
        check(colour in attr(td, "class").split(), "%s: class %s" % (where, attr(td, "class")))
        article = driver.find_element(By.CSS_SELECTOR, '#students article[data-class="%d"][data-student="%s"]'
                                      % (cell["class"], cell["student"]))
        bars = article.find_elements(By.CSS_SELECTOR, 'tr[data-course="%s"] svg rect' % cell["course"])
        check(len(bars) == cell["attempts"], "%s: %d bars in the chart" % (where, len(bars)))
        check(bars and attr(bars[-1], "data-percent") == str(cell["percent"]), "%s: last bar" % where)
    if not with_totals:
        return
    for course in expected["courses"]:
        passed = driver.find_element(By.CSS_SELECTOR, '#class-table tr.passed-row td[data-course="%s"]' % course["id"])
        check(passed.text == "%d/%d" % (course["passed"], course["tried"]), "course %s passed %r" % (course["id"], passed.text))
        average = driver.find_element(By.CSS_SELECTOR, '#class-table tr.average-row td[data-course="%s"]' % course["id"])
        check(abs(float(average.text) - course["average"]) < 0.051, "course %s average %r" % (course["id"], average.text))


def number(text):
    return None if text in ("", None) else float(text)


def check_items(driver, expected):
    for course in expected["courses"]:
        article = driver.find_element(By.CSS_SELECTOR, '#courses article[data-course="%s"]' % course["id"])
        rows = article.find_elements(By.CSS_SELECTOR, "table.items tbody tr")
        check(len(rows) == len(course["items"]), "course %s: %d item rows" % (course["id"], len(rows)))
        for row, item in zip(rows, course["items"]):
            where = "course %s question %d" % (course["id"], item["question"])
            check(attr(row, "data-question") == str(item["question"]), where + ": order")
            check(attr(row, "data-asked") == str(item["asked"]), where + ": asked")
            check(abs(number(attr(row, "data-facility")) - item["facility"]) < 0.0006, where + ": facility")
            shown = number(attr(row, "data-discrimination"))
            if item["discrimination"] is None:
                check(shown is None, where + ": no discrimination")
            else:
                check(shown is not None and abs(shown - item["discrimination"]) < 0.0006,
                      where + ": discrimination %s" % shown)
            facility_text = row.find_elements(By.TAG_NAME, "td")[2].text
            check(abs(float(facility_text.rstrip("%")) - 100 * item["facility"]) < 0.051, where + ": %r" % facility_text)
        missed = [int(attr(r, "data-question")) for r in article.find_elements(By.CSS_SELECTOR, "table.most-missed tbody tr")]
        check(missed == course["mostMissed"], "course %s most missed %s" % (course["id"], missed))


def first_printed_page_text(pdf_base64):
    with tempfile.NamedTemporaryFile(suffix=".pdf") as pdf:
        pdf.write(base64.b64decode(pdf_base64))
        pdf.flush()
        return subprocess.run(["pdftotext", "-f", "1", "-l", "1", pdf.name, "-"], check=True,
                              capture_output=True, text=True).stdout


def check_print(driver, table_selector, first_page_words):
    """The table fits the landscape page's printable width; the first printed page holds the
    title and the table's first words."""
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": A4_LANDSCAPE_PRINTABLE_PX, "height": 1000, "deviceScaleFactor": 1,
                            "mobile": False})
    width = driver.execute_script("return document.querySelector(arguments[0]).getBoundingClientRect().width",
                                  table_selector)
    check(width <= A4_LANDSCAPE_PRINTABLE_PX, "%s %d px wide in print" % (table_selector, width))
    pdf = driver.execute_cdp_cmd("Page.printToPDF", {"paperWidth": 8.27, "paperHeight": 11.69, "preferCSSPageSize": True})
    check(len(pdf.get("data", "")) > 1000, "printed to PDF")
    first = first_printed_page_text(pdf["data"])
    for word in first_page_words:
        check(word in first, "%r on the first printed page: %r" % (word, first[:300]))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})


def open_page(driver, path):
    page_url = "file://" + os.path.abspath(path)
    driver.get_log("performance")  # what the browser did before the page
    driver.get(page_url)
    check(driver.title == "成績レポート", "title %r" % driver.title)
    check_requests(driver, page_url)
    check(driver.find_element(By.ID, "generated").text != "", "the time the report was made")


def check_page(driver, page, expected, screenshot):
    open_page(driver, page)
    check_class_table(driver, expected)
    check_items(driver, expected)
    first_student = driver.find_element(By.CSS_SELECTOR, "#class-table tr.student-row th").text
    check_print(driver, "#class-table table", ["成績レポート", "クラス一覧表", first_student])
    driver.find_element(By.ID, "class-table").screenshot(screenshot)


def check_folder(driver, folder, expected, screenshot):
    index = os.path.join(folder, "index.html")
    open_page(driver, index)
    check_items(driver, expected)
    links = [attr(a, "href") for a in driver.find_elements(By.CSS_SELECTOR, "#classes a")]
    check(len(links) == 1 + max(cell["class"] for cell in expected["cells"]), "a link per class: %s" % links)
    check_print(driver, "#classes", ["成績レポート", "合格/挑戦"])
    driver.find_element(By.ID, "classes").screenshot(screenshot)
    for k, link in enumerate(links):
        open_page(driver, link[len("file://"):])
        check_class_table(driver, expected, only_class=k, with_totals=False)
        back = driver.find_elements(By.CSS_SELECTOR, 'nav a[href="index.html"]')
        check(len(back) == 1, "class page %d links back to the index" % k)


def main():
    folder = sys.argv[1] == "--folder"
    args = sys.argv[2:5] if folder else sys.argv[1:4]
    report, expected_path, screenshot = args
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    profile = tempfile.mkdtemp()
    driver = browser(profile)
    try:
        if folder:
            check_folder(driver, report, expected, screenshot)
        else:
            check_page(driver, report, expected, screenshot)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("%d checks failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
