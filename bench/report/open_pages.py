#!/usr/bin/python3
"""How a browser copes with the class report's pages: opens each page given (a folder stands for
every page in it) in headless chromium, one after the other in a fresh tab, and prints the time
until the page has loaded and been laid out; then prints the first page given (the index of a
folder) to PDF and gives that time and the number of printed pages.

  open_pages.py PAGE.html|FOLDER [...]"""
import base64
import os
import shutil
import sys
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--window-size=1280,1000",
                "--user-data-dir=" + profile]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    driver.set_page_load_timeout(600)
    driver.set_script_timeout(600)
    return driver


def pages_of(paths):
    pages = []
    for path in paths:
        if os.path.isdir(path):
            names = sorted(os.listdir(path), key=lambda n: (n != "index.html", n))
            pages += [os.path.join(path, n) for n in names if n.endswith(".html")]
        else:
            pages.append(path)
    return pages


def open_page(driver, page):
    """Seconds until the page is loaded and laid out (its height measured), or None."""
    start = time.monotonic()
    try:
        driver.get("file://" + os.path.abspath(page))
        driver.execute_script("return document.documentElement.scrollHeight")
    except WebDriverException as error:
        print("  %s: the browser failed: %s" % (page, error.msg))
        return None
    return time.monotonic() - start


def print_page(driver, page):
    driver.get("file://" + os.path.abspath(page))
    start = time.monotonic()
    try:
        pdf = driver.execute_cdp_cmd("Page.printToPDF", {"preferCSSPageSize": True})
    except WebDriverException as error:
        print("printing %s failed: %s" % (page, error.msg))
        return
    data = base64.b64decode(pdf["data"])
    print("printed %s in %.2f s: %d pages, %.1f MB of PDF" %
          (page, time.monotonic() - start, data.count(b"/Type /Page") - data.count(b"/Type /Pages"),
           len(data) / 1048576))


def main():
    pages = pages_of(sys.argv[1:])
    profile = tempfile.mkdtemp()
    driver = browser(profile)
    try:
        times = []
        for page in pages:
            seconds = open_page(driver, page)
            size = os.path.getsize(page) / 1048576
            if seconds is not None:
                times.append(seconds)
                print("  %-60s %7.2f MB  %6.2f s" % (page, size, seconds))
        if times:
            print("%d pages opened, slowest %.2f s, median %.2f s" %
                  (len(times), max(times), sorted(times)[len(times) // 2]))
        print_page(driver, pages[0])
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
