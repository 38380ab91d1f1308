#!/usr/bin/python3
"""The web build in headless Chromium: the module's run in its worker, and
the page's whole run, on each input; with the longest task of the page's
own thread meanwhile (a run must not freeze the page).

    bench/web_chromium.py SITE ROUNDS INPUT...

SITE is build/web/site. Needs Debian's chromium, chromium-driver and
python3-selenium (in /usr/bin/python3). Prints a Markdown table.
"""
import base64
import functools
import http.server
import statistics
import sys
import threading
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

WORKER_RUNS = """
const [text, rounds, done] = arguments;
const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
const worker = new Worker("worker.mjs", {type: "module"});
const times = [];
let longest = 0, id = 0, start = 0;
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) longest = Math.max(longest, entry.duration);
}).observe({type: "longtask"});
const next = () => {
  if (id === rounds + 1) { worker.terminate(); done({times, longest}); return; }
  start = performance.now();
  const copy = bytes.slice();
  worker.postMessage({id: ++id, input: copy, options: {}}, [copy.buffer]);
};
worker.onmessage = () => { if (id > 1) times.push(performance.now() - start); next(); };
next();
"""


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    site, rounds, inputs = Path(sys.argv[1]).resolve(), int(sys.argv[2]), sys.argv[3:]
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=str(site)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(600)
    wait = WebDriverWait(driver, 600)
    run_ms = "return document.documentElement.dataset.runMs"
    print("| input | size | module in worker | longest page task | page with --explain | longest page task |")
    print("|---|---:|---:|---:|---:|---:|")
    try:
        driver.get(f"http://127.0.0.1:{server.server_address[1]}/index.html")
        wait.until(lambda _: driver.execute_script(run_ms))
        for name in inputs:
            data = Path(name).read_bytes()
            worker = driver.execute_async_script(WORKER_RUNS, base64.b64encode(data).decode(), rounds)
            # The page itself: the file opened, run with the explanation, shown.
            before = driver.execute_script(run_ms)
            driver.execute_script(
                "window.longest = 0; new PerformanceObserver((list) => { for (const e of"
                " list.getEntries()) window.longest = Math.max(window.longest, e.duration); })"
                ".observe({type: 'longtask'});")
            driver.find_element(By.ID, "file").send_keys(str(Path(name).resolve()))
            wait.until(lambda _: driver.execute_script(run_ms) != before)
            page, longest = driver.execute_script(run_ms), driver.execute_script("return window.longest")
            print(f"| {Path(name).name} | {len(data) / 1e6:.1f} MB | "
                  f"{statistics.median(worker['times']):.0f} ms | {worker['longest']:.0f} ms | "
                  f"{float(page):.0f} ms | {longest:.0f} ms |")
    finally:
        driver.quit()
        server.shutdown()


if __name__ == "__main__":
    main()
