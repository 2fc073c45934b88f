#!/usr/bin/python3
"""Many students at once on one server, on this machine (localhost): each registers under a name
of her own and finishes the typed-answer course through a WebSocket of her own, all starting
together, as a class does at the start of a lesson.

  key to screen   from a key sent to the first message of the answer, and to the program's
                  waiting again (the whole answer), over every key of every student
  records         the grade table's records after the run against one for each student
  memory          the server's resident set and the drill programs' proportional set sizes
                  (PSS), summed, at the moment every student is in her lesson

  load_bench.py BUILD_DIR [--students N]... [--runs N] [--think-ms N]

Between two keys a student thinks THINK_MS milliseconds (default 300), give or take half of it,
as students do; --think-ms 0 sends every key as soon as the last one's answer is complete.

Each number of students is run RUNS times; a key that takes longer than a second is reported
with its student, step and time, so a stall shows where it happened.
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "tools", "pavoweb"))

import web_harness as h  # noqa: E402

LESSON = ["RET", "RET", '"went"', "RET", "RET", '"日本"', "RET", "RET", "RET"]
SLOW_S = 1.0


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


class Student(threading.Thread):
    def __init__(self, port, number, start, in_lesson, think_s):
        super().__init__(daemon=True)
        self.port, self.number, self.start_signal, self.in_lesson = port, number, start, in_lesson
        self.think_s = think_s
        self.random = random.Random(number)
        self.first, self.whole, self.slow, self.error = [], [], [], None

    def key(self, client, step):
        """One step; (time to the first message of the answer, time to the next wait)."""
        started = time.perf_counter()
        messages = len(client.messages)
        if step.startswith('"'):
            client.text(step[1:-1])
        else:
            client.key(h.KEY_CODES[step])
        waits = client.waits
        first = None
        client.sock.settimeout(60)
        while client.waits == waits:
            client.read_messages()
            if first is None and len(client.messages) > messages:
                first = time.perf_counter() - started
        return first, time.perf_counter() - started

    def run(self):
        try:
            self.start_signal.wait()
            client = h.WsClient(self.port)
            client.wait_for_program(60)
            steps = ["RET", "RET", '"Student%02d"' % self.number, "RET"] + LESSON
            for i, step in enumerate(steps):
                time.sleep(self.random.uniform(0.5, 1.5) * self.think_s)
                first, whole = self.key(client, step)
                self.first.append(first)
                self.whole.append(whole)
                if whole > SLOW_S:
                    self.slow.append((i, step, whole))
                if i == 5:
                    self.in_lesson.release()
            client.close()
        except Exception as error:  # reported with the run's figures
            self.error = repr(error)
            self.in_lesson.release()


def kib(path, field):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def one_run(courses, students, think_s):
    folder = h.copy_course_dir(courses)
    before = len(h.grade_records(folder))
    server = h.Server(folder, "--max-sessions", str(max(40, students)), clock=False)
    start, in_lesson = threading.Event(), threading.Semaphore(0)
    group = [Student(server.port, n + 1, start, in_lesson, think_s) for n in range(students)]
    try:
        for s in group:
            s.start()
        started = time.time()
        start.set()
        for _ in group:
            in_lesson.acquire(timeout=300)
        server_rss = kib("/proc/%d/status" % server.process.pid, "VmRSS")
        pss = sum(kib("/proc/%d/smaps_rollup" % pid, "Pss") for pid in server.children())
        for s in group:
            s.join(timeout=300)
        took = time.time() - started
        server.wait_no_children(30)
    finally:
        server.stop()
    records = len(h.grade_records(folder)) - before
    shutil.rmtree(folder, ignore_errors=True)
    first = [t for s in group for t in s.first if t is not None]
    steps = max(len(s.first) for s in group)
    by_step = [[s.first[i] for s in group if i < len(s.first) and s.first[i] is not None]
               for i in range(steps)]
    whole = [t for s in group for t in s.whole]
    return {"records": records, "first": first, "whole": whole, "took": took,
            "slow": [(s.number,) + x for s in group for x in s.slow],
            "errors": [(s.number, s.error) for s in group if s.error], "by_step": by_step,
            "server_kib": server_rss, "programs_kib": pss}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--students", type=int, action="append")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--think-ms", type=int, default=300)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    h.PAVOWEB = os.path.join(build, "tools", "pavoweb", "pavoweb")
    h.PAVOCAI = os.path.join(build, "drill", "pavocai")
    h.PAVOCOURSE = os.path.join(build, "tools", "pavocourse", "pavocourse")
    h.PICTOOL = os.path.join(build, "tools", "pictool", "pictool")
    courses = h.course_dir_with_grades()
    for students in args.students or [10, 30, 60]:
        for run in range(args.runs):
            r = one_run(courses, students, args.think_ms / 1000)
            print("%d students, run %d: %d of %d records; key to first answer median %.1f ms, p99 "
                  "%.1f ms; to the next wait median %.1f ms, p99 %.1f ms, longest %.1f ms; %.1f s "
                  "in all; server %d KiB, drill programs %d KiB (%.0f KiB each)" % (
                      students, run + 1, r["records"], students, statistics.median(r["first"]) * 1e3,
                      percentile(r["first"], 99) * 1e3, statistics.median(r["whole"]) * 1e3,
                      percentile(r["whole"], 99) * 1e3, max(r["whole"]) * 1e3, r["took"],
                      r["server_kib"], r["programs_kib"], r["programs_kib"] / students))
            print("  key to first answer, p99 by step: " + " ".join(
                "%.0f" % (percentile(times, 99) * 1e3) for times in r["by_step"] if times))
            for number, i, step, seconds in r["slow"]:
                print("  slow: student %d, step %d (%s): %.2f s" % (number, i, step, seconds))
            for number, error in r["errors"]:
                print("  student %d failed: %s" % (number, error))
            sys.stdout.flush()
    shutil.rmtree(courses, ignore_errors=True)


if __name__ == "__main__":
    main()
