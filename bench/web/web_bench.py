#!/usr/bin/python3
"""Figures of the drill in a browser, on this machine (localhost):

  latency   key-to-screen time measured in the browser: from the keydown event of the page's
            input field to the end of the first canvas drawing with the drill program's answer,
            and to the drawing after which the program waits for a key again (the menu clicks
            while it writes the highlighted line), for KEYS presses of the down arrow in the
            main menu (median, 99th percentile)
  bytes     bytes the server sends a browser for one down arrow in the main menu (WebSocket
            payload and frame headers), beside the terminal front end's bytes for the same key
            (bench/tty/tty_bytes)
  memory    memory of a session: the drill program's proportional set size (PSS) and the growth
            of the server's resident set, with SESSIONS sessions open in the main menu

  web_bench.py BUILD_DIR [--keys N] [--sessions N]

The courses are the browser tests' (tests/tools/pavoweb/courses), built into a scratch folder;
the real clock runs (no PAVO_CLOCK), as at a school.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "tools", "pavoweb"))

import web_harness as h  # noqa: E402

TO_MAIN_MENU = ["RET", "RET", '"Hanako"', "RET"]

# In the page: KEYS down arrows, each sent when the last one's answer is on the canvas, a pause
# between them so the server's key rate (50 a second) is never reached.
MEASURE_JS = """
const [keys, pauseMs, done] = arguments;
const typing = document.getElementById('typing');
const times = [];
// [first drawing with the program's answer, drawing once the program waits again], in ms.
function press() {
  return new Promise((resolve) => {
    const waits = window.pavo.stats.waits, bytes = window.pavo.stats.bytes;
    let start = 0, first = 0;
    window.pavo.afterDraw = () => {
      const now = performance.now();
      if (!first && window.pavo.stats.bytes > bytes) first = now - start;
      if (window.pavo.stats.waits > waits) {
        window.pavo.afterDraw = null;
        resolve([first, now - start]);
      }
    };
    start = performance.now();
    typing.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowDown', bubbles: true}));
  });
}
(async () => {
  for (let i = 0; i < keys; ++i) {
    times.push(await press());
    await new Promise((r) => setTimeout(r, pauseMs));
  }
  done(times);
})();
"""


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def measure_latency(courses, keys):
    server = h.Server(h.copy_course_dir(courses), clock=False)
    driver = h.chromium()
    try:
        page = h.Page(driver, server.url)
        for step in TO_MAIN_MENU:
            page.step(step)
        driver.set_script_timeout(keys * 0.2 + 60)
        times = driver.execute_async_script(MEASURE_JS, keys, 25)
    finally:
        h.close_browser(driver)
        server.stop()
    return times


def measure_bytes(courses, presses=50):
    server = h.Server(h.copy_course_dir(courses), clock=False)
    try:
        c = h.WsClient(server.port)
        c.wait_for_program()
        for step in TO_MAIN_MENU:
            c.step(step)
        frames_before, bytes_before = c.frames, c.bytes
        for _ in range(presses):
            c.step("DOWN")
        c.close()
    finally:
        server.stop()
    payload = (c.bytes - bytes_before) / presses
    frames = (c.frames - frames_before) / presses
    return payload, frames


def tty_bytes(build, courses):
    scratch = h.copy_course_dir(courses)
    try:
        out = subprocess.run([os.path.join(build, "bench", "tty", "tty_bytes"), "--before", r"\r",
                              "--before", r"\r", "--before", r"Hanako\r", "--",
                              h.PAVOCAI, "."], cwd=scratch, capture_output=True, text=True,
                             timeout=120).stdout
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    line = [l for l in out.splitlines() if l.startswith("after the key:")]
    return int(line[0].split()[3]) if line else None


def kib(path, field):
    with open(path) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def measure_memory(courses, sessions):
    server = h.Server(h.copy_course_dir(courses), clock=False)
    clients = []
    try:
        time.sleep(0.5)
        server_before = kib("/proc/%d/status" % server.process.pid, "VmRSS")
        for _ in range(sessions):
            c = h.WsClient(server.port)
            c.wait_for_program()
            for step in TO_MAIN_MENU:
                c.step(step)
            clients.append(c)
        server_after = kib("/proc/%d/status" % server.process.pid, "VmRSS")
        pss = [kib("/proc/%d/smaps_rollup" % pid, "Pss") for pid in server.children()]
        rss = [kib("/proc/%d/status" % pid, "VmRSS") for pid in server.children()]
    finally:
        for c in clients:
            c.close()
        server.stop()
    return statistics.mean(pss), statistics.mean(rss), (server_after - server_before) / sessions


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--keys", type=int, default=1000)
    parser.add_argument("--sessions", type=int, default=10)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    h.PAVOWEB = os.path.join(build, "tools", "pavoweb", "pavoweb")
    h.PAVOCAI = os.path.join(build, "drill", "pavocai")
    h.PAVOCOURSE = os.path.join(build, "tools", "pavocourse", "pavocourse")
    h.PICTOOL = os.path.join(build, "tools", "pictool", "pictool")
    courses = tempfile.mkdtemp(prefix="pavoweb-bench-")
    h.build_courses(courses)

    times = measure_latency(courses, args.keys)
    for label, column in (("first drawing of the answer", 0), ("answer complete (program waits "
                          "again; includes the menu's click tone)", 1)):
        values = [t[column] for t in times]
        print("key to screen in the browser, %d keys, %s: median %.1f ms, 99th percentile %.1f ms"
              % (len(values), label, statistics.median(values), percentile(values, 99)))
    payload, frames = measure_bytes(courses)
    tty = tty_bytes(build, courses)
    print("bytes for one down arrow in the main menu: %.0f bytes of WebSocket payload in %.1f "
          "frames (%.0f with frame headers); terminal front end: %s bytes"
          % (payload, frames, payload + 2 * frames if payload < 126 else payload + 4 * frames, tty))
    pss, rss, server = measure_memory(courses, args.sessions)
    print("memory per session (%d sessions in the main menu): drill program PSS %.0f KiB "
          "(RSS %.0f KiB), server growth %.0f KiB" % (args.sessions, pss, rss, server))
    shutil.rmtree(courses, ignore_errors=True)


if __name__ == "__main__":
    main()
