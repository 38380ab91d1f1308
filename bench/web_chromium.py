#!/usr/bin/python3
"""The web build in headless Chromium beside the native build: the module's
run in its worker, plain and with -q, in turns with the same entry built
natively (fdpreserve_memory_run: memory to memory, the same options), each
after a first run that warms it; and the page's whole run (the file opened,
run with the explanation, the result drawn). Meanwhile the longest task of
the page's own thread: a run must not freeze the page.

    bench/web_chromium.py SITE BIN ROUNDS INPUT...

SITE is build/web/site; BIN a release build with the benchmarks
(build/default after bench/run.sh). Needs Debian's chromium,
chromium-driver and python3-selenium (in /usr/bin/python3). Prints a
Markdown table of medians, and whether every report is the native one's
bytes.
"""
import functools
import hashlib
import http.server
import json
import statistics
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

# A worker for the input at `url`, warmed by a first run; window.longest
# keeps the longest task of the page's thread after it.
START = """
const [url, done] = arguments;
(async () => {
window.longest = 0;
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) window.longest = Math.max(window.longest, entry.duration);
}).observe({type: "longtask"});
window.bench = {worker: new Worker("worker.mjs", {type: "module"}), id: 0,
                bytes: new Uint8Array(await (await fetch(url)).arrayBuffer())};
// As the page runs an opened file: its bytes move to the worker once, which
// keeps them (input null), and no copy is made on the page's thread.
// The reports are kept, by options, and their SHA-256 taken after the
// timed runs (benchDigests): WebCrypto copies its input on the page's thread.
window.benchRun = (options, input = null) => new Promise((resolve) => {
  const start = performance.now();
  bench.worker.onmessage = (event) => {
    const took = performance.now() - start;
    (bench.reports ??= {})[JSON.stringify(options)] = event.data.result.report;
    resolve(took);
  };
  bench.worker.postMessage({id: ++bench.id, input, keep: input !== null, options},
                           input ? [input.buffer] : []);
});
await benchRun({json: false}, bench.bytes);
window.longest = 0;  // from the timed runs on, not the input's fetch
done();
})();
"""
RUN = "const [options, done] = arguments; benchRun(options).then(done);"
DIGESTS = """
const done = arguments[0];
(async () => {
  const digests = {};
  for (const [options, report] of Object.entries(bench.reports)) {
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", report));
    digests[options] = Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
  }
  done(digests);
})();
"""


class Handler(http.server.SimpleHTTPRequestHandler):
    inputs = []

    def translate_path(self, path):
        # /input/N is the Nth input; anything else comes from the site.
        if path.startswith("/input/"):
            return str(Path(self.inputs[int(path.split("/")[2])]).resolve())
        return super().translate_path(path)

    def log_message(self, *args):
        pass


def native(bin_dir, input_path, report, quiet):
    """The second of two runs of the native entry, in ms, and its report's SHA-256."""
    args = [str(Path(bin_dir) / "fdpreserve_memory_run"), "2", input_path, report]
    lines = subprocess.run(args + (["-q"] if quiet else []), check=True, capture_output=True,
                           text=True).stdout.split()
    return float(lines[1]), hashlib.sha256(Path(report).read_bytes()).hexdigest()


def main():
    site, bin_dir, rounds, inputs = Path(sys.argv[1]).resolve(), sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    Handler.inputs = inputs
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
    print("| input | size | native in memory | wasm in Chromium | ratio | with -q | wasm -q | ratio "
          "| longest task | page with --explain | longest task | same report |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|")
    scratch = tempfile.TemporaryDirectory(prefix="fdpreserve-web-bench-")
    report = str(Path(scratch.name) / "report.txt")
    try:
        base = f"http://127.0.0.1:{server.server_address[1]}"
        driver.get(f"{base}/index.html")
        wait.until(lambda _: driver.execute_script(run_ms))
        for index, name in enumerate(inputs):
            driver.execute_async_script(START, f"{base}/input/{index}")
            times = {key: [] for key in ("native", "wasm", "native_q", "wasm_q")}
            native_shas = set()
            for _ in range(rounds):
                for quiet in (False, True):
                    key = "_q" if quiet else ""
                    took, sha = native(bin_dir, name, report, quiet)
                    times["native" + key].append(took)
                    native_shas.add((quiet, sha))
                    times["wasm" + key].append(
                        driver.execute_async_script(RUN, {"json": False, "quiet": quiet}))
            worker_longest = driver.execute_script("bench.worker.terminate(); return window.longest")
            digests = driver.execute_async_script(DIGESTS)
            wasm_shas = {(json.loads(options).get("quiet", False), sha) for options, sha in digests.items()}
            same = wasm_shas == native_shas
            driver.execute_script("window.longest = 0")
            # The page itself: the file opened, run with the explanation, shown.
            before = driver.execute_script(run_ms)
            driver.find_element(By.ID, "file").send_keys(str(Path(name).resolve()))
            wait.until(lambda _: driver.execute_script(run_ms) != before)
            page, longest = driver.execute_script(run_ms), driver.execute_script("return window.longest")
            m = {key: statistics.median(values) for key, values in times.items()}
            print(f"| {Path(name).name} | {Path(name).stat().st_size / 1e6:.1f} MB | "
                  f"{m['native']:.0f} ms | {m['wasm']:.0f} ms | {m['wasm'] / m['native']:.2f} | "
                  f"{m['native_q']:.0f} ms | {m['wasm_q']:.0f} ms | {m['wasm_q'] / m['native_q']:.2f} | "
                  f"{worker_longest:.0f} ms | {float(page):.0f} ms | {longest:.0f} ms | {'yes' if same else 'NO'} |", flush=True)
    finally:
        driver.quit()
        server.shutdown()
        scratch.cleanup()


if __name__ == "__main__":
    main()
