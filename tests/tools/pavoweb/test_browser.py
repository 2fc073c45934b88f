"""A student's whole session in headless Chromium: the page registers a student (the name typed in
Japanese through the input method), works through one course of each kind with the keyboard,
reads the two-page lecture with ROLL UP, opens the grade chart and ends. At every checkpoint the
canvas must equal, pixel for pixel, the headless drill program's PNG dump of the same key script,
and at the end the grade table must be the one the headless run wrote.
"""

import os
import re
import shutil
import tempfile
import unittest

import web_harness as h

# The courses' questions and their answers (tests/tools/pavoweb/courses/choice.txt).
CHOICE_ANSWERS = {"village": "村", "borrow": "借りる", "decide": "決める", "several": "いくつかの"}
MISSING_WORDS = ["restaurant", "beginning"]


def screen_text(course_dir, steps, name):
    """The rows of the screen after the steps, from a headless run."""
    run = h.copy_course_dir(course_dir)
    dumps = tempfile.mkdtemp(prefix="pavoweb-dumps-")
    try:
        h.run_headless(run, steps + ["dump " + name], dumps)
        with open(os.path.join(dumps, name + ".txt"), encoding="utf-8") as f:
            return f.read().splitlines()
    finally:
        shutil.rmtree(run)
        shutil.rmtree(dumps)


def choice_number(course_dir, steps):
    """The number of the right choice on the question the steps lead to (the choices are put in
    an order of the lesson's own)."""
    rows = screen_text(course_dir, steps, "question")
    word = next(w for w in CHOICE_ANSWERS if any(w in r for r in rows))
    for row in rows:
        match = re.match(r"(\d)\. (\S+)", row)
        if match and match.group(2) == CHOICE_ANSWERS[word]:
            return match.group(1)
    raise AssertionError("no choice shows " + CHOICE_ANSWERS[word])


def missing_letter(course_dir, steps):
    """The letter left out of the word on the question the steps lead to (the lesson chooses)."""
    rows = screen_text(course_dir, steps, "question")
    shown = next(r.split("英　語　")[1].strip() for r in rows if "英　語　" in r)
    for word in MISSING_WORDS:
        if len(word) == len(shown) and all(a == b or b == "_" for a, b in zip(word, shown)):
            return word[shown.index("_")]
    raise AssertionError("no word fits " + shown)


def session_script(course_dir):
    """Every key of the session, with the checkpoints as dump steps."""
    s = ["RET", "RET", '"花子"', "RET", "dump menu"]
    # Typed answers, with a picture; the second answer is Japanese.
    s += ["RET", "RET", "dump typed-picture", '"went"', "RET", "dump typed-correct", "RET",
          '"日本"', "RET", "RET", "dump typed-end", "RET"]
    # Multiple choice.
    s += ["DOWN", "RET", "RET"]
    for _ in CHOICE_ANSWERS:
        s += ['"%s"' % choice_number(course_dir, s), "RET", "RET"]
    s += ["dump choice-end", "RET"]
    # Translation, graded by the student: right, then wrong.
    s += ["DOWN", "RET", "RET", "RET", "dump translat-answer", '"1"', "RET", "RET", '"2"', "RET",
          "dump translat-end", "RET"]
    # Spelling, with a mistake corrected by Backspace.
    s += ["DOWN", "RET", "RET", '"librarx"', "BS", '"y"', "dump spelling-typed", "RET", "RET",
          '"Wednesday"', "RET", "RET", "dump spelling-end", "RET"]
    # Missing letter.
    s += ["DOWN", "RET", "RET"]
    for _ in MISSING_WORDS:
        s += ['"%s"' % missing_letter(course_dir, s), "RET", "RET"]
    s += ["dump missing-end", "RET"]
    # The lecture, two pages.
    s += ["DOWN", "RET", "dump lecture-1", "PGDN", "dump lecture-2", "RET"]
    # The grade chart of the four courses that record.
    s += ["F8", "dump chart", "RET", "dump chart-history", "ESC", "dump menu-after"]
    return s


class BrowserSession(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.courses = h.fresh_course_dir()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.courses, ignore_errors=True)

    def test_the_browser_shows_exactly_the_screens_of_the_headless_run(self):
        steps = session_script(self.courses)
        headless_dir = h.copy_course_dir(self.courses)
        dumps = tempfile.mkdtemp(prefix="pavoweb-dumps-")
        h.run_headless(headless_dir, steps, dumps)

        web_dir = h.copy_course_dir(self.courses)
        server = h.Server(web_dir)
        driver = h.chromium()
        try:
            page = h.Page(driver, server.url)
            self.assertGreaterEqual(driver.execute_script("return window.pavo.scale()"), 2)
            checked = []
            for step in steps:
                if not step.startswith("dump "):
                    page.step(step)
                    continue
                name = step[5:]
                _, _, expected = h.read_rgb_png(os.path.join(dumps, name + ".png"))
                cursor = h.dump_cursor(dumps, name)
                self.assertEqual(page.cursor(), cursor, "the cursor of screen " + name)
                expected = h.with_cursor(expected, cursor)
                got = page.canvas_rgb()
                if got != expected:
                    shown = os.path.join(dumps, name + "-browser.png")
                    h.write_rgb_png(shown, h.WIDTH, h.HEIGHT, got)
                    self.fail("screen %s: %d pixels differ (the browser's in %s)"
                              % (name, h.differing_pixels(got, expected), shown))
                driver.execute_script("window.pavo.holdBlink(null)")
                checked.append(name)
            self.assertIn("typed-picture", checked)
            self.assertIn("chart", checked)
            self.assertTrue(page.scaled_blocks_uniform(), "the scaled canvas is not crisp")
            h.close_browser(driver)
            # The closed browser hangs up its drill program, which shuts down as on a hang-up.
            self.assertTrue(server.wait_no_children(), "a drill program outlived its browser")
        finally:
            h.close_browser(driver)
            server.stop()
        with open(os.path.join(headless_dir, "SEITODB.DBF"), "rb") as f:
            headless_grades = f.read()
        with open(os.path.join(web_dir, "SEITODB.DBF"), "rb") as f:
            web_grades = f.read()
        self.assertEqual(web_grades, headless_grades)
        for d in (headless_dir, web_dir, dumps):
            shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
