#!/usr/bin/python3
"""The page in headless Chromium, driven by Selenium, served from 127.0.0.1.

It types an input and checks the verdict and the line marks, opens a file,
draws a derivation, switches the language, downloads the report and compares
its bytes with the native tool's, keeps a screenshot of a lost dependency,
opens a large file in either encoding, and opens the single-file page from
file://.

    browser_test.py SITE SINGLE_FILE NATIVE SOURCE OUT_DIR

Needs Debian's chromium, chromium-driver and python3-selenium (the last in
/usr/bin/python3).
"""

import functools
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

SITE, SINGLE, NATIVE, SOURCE, OUT = (Path(arg).resolve() for arg in sys.argv[1:6])
OUT.mkdir(parents=True, exist_ok=True)
DOWNLOADS = OUT / "downloads"
DOWNLOADS.mkdir(exist_ok=True)
for old in DOWNLOADS.iterdir():
    old.unlink()


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".mjs": "text/javascript", ".js": "text/javascript",
                      ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def serve():
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=str(SITE)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--window-size=1280,1000", "--disable-dev-shm-usage"):
        options.add_argument(argument)
    options.add_experimental_option("prefs", {
        "download.default_directory": str(DOWNLOADS),
        "download.prompt_for_download": False,
    })
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def native_report(data, *options):
    with tempfile.TemporaryDirectory() as scratch:
        (Path(scratch) / "input.txt").write_bytes(data)
        subprocess.run([str(NATIVE), *options, "input.txt", "report.txt"], cwd=scratch,
                       check=True, capture_output=True)
        return (Path(scratch) / "report.txt").read_bytes()


def downloaded(name=None):
    """The bytes of the one file downloaded (named `name`), then removes it."""
    deadline = time.time() + 10
    while time.time() < deadline:
        # Chromium writes a download under a hidden or .crdownload name first.
        files = [path for path in DOWNLOADS.iterdir()
                 if not path.name.endswith(".crdownload") and not path.name.startswith(".")]
        if files and (name is None or files[0].name == name):
            data = files[0].read_bytes()
            files[0].unlink()
            return data
        time.sleep(0.1)
    return None


def main():
    server = serve()
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    driver = browser()
    wait = WebDriverWait(driver, 20)
    verdict = lambda: driver.find_element(By.ID, "verdict-word").text
    # The time of the last run, set when its result is drawn.
    run_ms = lambda: driver.execute_script("return document.documentElement.dataset.runMs")
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    try:
        driver.get(url)
        # The page opens on the first example and runs it.
        wait.until(lambda _: verdict() == "függőségőrző")
        check(driver.find_element(By.ID, "verdict-gloss").text == "dependency-preserving",
              "the English gloss")

        # A derivation as boxes: line 6 of the example takes two steps.
        driver.find_element(By.CSS_SELECTOR, "#lines li[value='6'] button").click()
        boxes = driver.find_elements(By.CSS_SELECTOR, "#account .derivation .box")
        check(len(boxes) == 3, f"line 6's derivation has {len(boxes)} boxes, not 3")

        # Typing an input with a lost dependency and a typo.
        area = driver.find_element(By.ID, "input")
        area.send_keys(Keys.CONTROL, "a")
        area.send_keys(Keys.DELETE)
        typed = "Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\nZip->Cty\n"
        area.send_keys(typed)
        area.send_keys(Keys.CONTROL, Keys.ENTER)
        wait.until(lambda _: verdict() == "nem függőségőrző")
        line = lambda n: driver.find_element(By.CSS_SELECTOR, f"#lines li[value='{n}']")
        check("lost" in line(4).find_element(By.TAG_NAME, "button").get_attribute("class"),
              "line 4 marked lost")
        check("preserved" in line(5).find_element(By.TAG_NAME, "button").get_attribute("class"),
              "line 5 marked preserved")
        check(line(6).find_elements(By.CLASS_NAME, "warning"), "line 6 carries its warning")
        check("warned" in driver.find_elements(By.CSS_SELECTOR, "#gutter div")[5]
              .get_attribute("class"), "the gutter marks line 6")
        line(4).find_element(By.TAG_NAME, "button").click()
        check(driver.find_elements(By.CSS_SELECTOR, "#account .derivation .box.missing"),
              "a lost line shows its missing names")
        # The keyboard moves between the dependencies, and the account follows.
        line(4).find_element(By.TAG_NAME, "button").send_keys(Keys.ARROW_DOWN)
        check(driver.find_element(By.CSS_SELECTOR, "#account pre").text.startswith("line 5:"),
              "the down arrow chooses line 5")
        line(4).find_element(By.TAG_NAME, "button").click()
        # The whole explanation and the warnings, put in when their panel opens.
        driver.find_element(By.CSS_SELECTOR, "#whole summary").click()
        wait.until(lambda _: driver.find_element(By.ID, "explanation").text.startswith("line 4:"))
        check("no sub-scheme holds 'Cty'" in driver.find_element(By.ID, "warnings").text,
              "the whole warnings")
        driver.find_element(By.CSS_SELECTOR, "#whole summary").click()
        shot = OUT / "lost-dependency.png"
        driver.save_screenshot(str(shot))

        # The report as downloaded is the command line's, byte for byte.
        driver.find_element(By.ID, "download").click()
        expected = native_report(typed.encode())
        check(downloaded() == expected, "the downloaded report")

        # Opening a file: its bytes run as they are, ISO 8859-2 included.
        opened = SOURCE / "tests/data/e2e/high-bytes.input"
        driver.find_element(By.ID, "file").send_keys(str(opened))
        wait.until(lambda _: "high-bytes.input" in driver.find_element(By.ID, "encoding").text)
        wait.until(lambda _: verdict() in ("függőségőrző", "nem függőségőrző"))
        driver.find_element(By.ID, "download").click()
        check(downloaded("high-bytes.report.txt") == native_report(opened.read_bytes()),
              "the opened file's report")

        # The language switch, both ways, whichever the browser's was.
        heading = {"hu": "Eredmény", "en": "Result"}
        for _ in range(2):
            was = driver.find_element(By.TAG_NAME, "html").get_attribute("lang")
            driver.find_element(By.ID, "language").click()
            now = driver.find_element(By.TAG_NAME, "html").get_attribute("lang")
            check({was, now} == {"hu", "en"}, f"the switch from {was} gives {now}")
            check(driver.find_element(By.ID, "result-heading").text == heading[now],
                  f"the labels in {now}")
            # The run again, its explanation in the page's language, and the
            # lines still marked from it.
            # The whole explanation is put in when its panel opens.
            last_line = {"hu": "döntés: ", "en": "verdict: "}[now]
            driver.find_element(By.CSS_SELECTOR, "#whole summary").click()
            wait.until(lambda _: last_line in driver.find_element(By.ID, "explanation")
                       .get_attribute("textContent"))
            driver.find_element(By.CSS_SELECTOR, "#whole summary").click()
            check(driver.find_elements(By.CSS_SELECTOR, "#lines button.preserved, #lines button.lost"),
                  f"the dependencies marked in {now}")
            driver.save_screenshot(str(OUT / f"page-{now}.png"))

        # A large file, in either encoding: decoded a megabyte to a task, its
        # long first line drawn cut, its lines counted by the worker, and its
        # bytes kept there for the run after a language switch.
        scratch = Path(tempfile.mkdtemp(dir=OUT))
        head = ",".join(f"n{i}" for i in range(600)) + "\n"
        rows = "".join(f"a{i},b{i}\n" for i in range(120000))
        split_at = (1 << 20) - len(head) - 1  # "ő" across the first piece's end
        for name, letter, label in (("big-utf8.txt", "ő".encode(), "UTF-8"),
                                    ("big-latin2.txt", "ő".encode("iso-8859-2"), "ISO 8859-2")):
            text = head.encode() + rows[:split_at].encode() + letter + rows[split_at:].encode()
            data = text + b"\na1->b1\n"
            big = scratch / name
            big.write_bytes(data)
            lines = data.count(b"\n")
            ran = run_ms()
            driver.find_element(By.ID, "file").send_keys(str(big))
            wait.until(lambda _: run_ms() != ran and name in driver.find_element(By.ID, "encoding").text)
            check(driver.find_element(By.ID, "encoding").text == f"{name}: {label}",
                  f"{name} read as {label}")
            first = lambda: driver.find_element(By.CSS_SELECTOR, "#lines li[value='1'] code")
            check(first().get_attribute("textContent") == head[:2000] + "…",
                  f"{name}: the long line drawn up to 2,000 characters")
            more = driver.find_element(By.CSS_SELECTOR, "#lines li.more").text
            check(more.split()[1] == str(lines - 500), f"{name}: {more!r}, not {lines - 500} more")
            driver.find_element(By.ID, "download").click()
            check(downloaded(name.replace(".txt", ".report.txt")) == native_report(data),
                  f"{name}: the report")
        # The kept bytes run again when the language is switched.
        ran = run_ms()
        driver.find_element(By.ID, "language").click()
        wait.until(lambda _: run_ms() != ran)
        driver.find_element(By.ID, "download").click()
        check(downloaded("big-latin2.report.txt") == native_report(data),
              "the large file's report after the switch")
        driver.find_element(By.ID, "language").click()

        # The single file, from file://.
        driver.get(SINGLE.resolve().as_uri())
        wait.until(lambda _: verdict() == "függőségőrző")
    except Exception as error:  # a timeout names no condition: keep the page
        driver.save_screenshot(str(OUT / "failure.png"))
        failures.append(f"{type(error).__name__}: {error}")
    finally:
        driver.quit()
        server.shutdown()
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    print(f"screenshot: {OUT / 'lost-dependency.png'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
