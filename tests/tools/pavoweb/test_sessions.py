"""Several browsers at once on one course directory: two, then ten, each a student of its own
who registers (the name in Japanese through the input method) and finishes a lesson at the same
time as the others. Every session goes its own way, every finished lesson is in the grade
table, and once the tabs are closed no drill program is left.
"""

import shutil
import unittest

import web_harness as h

NAMES = ["花子", "太郎", "一郎", "次郎", "三郎", "春子", "夏子", "秋子", "冬子", "桜子"]
LESSON = ["RET", "RET", '"went"', "RET", "RET", '"日本"', "RET", "RET", "RET"]


class ManyBrowsers(h.WithGradedCourses):
    def run_students(self, count):
        course_dir = h.copy_course_dir(self.courses)
        server = h.Server(course_dir)
        drivers = [None] * count

        def student(i, ready):
            drivers[i] = h.chromium(900, 700)
            page = h.Page(drivers[i], server.url)
            ready()  # every session open before anyone types
            for step in ["RET", "RET", '"%s"' % NAMES[i], "RET"] + LESSON:
                page.step(step)

        try:
            self.assertEqual(h.at_once(count, student), [])
            self.assertEqual(len(server.children()), count, "a session shares its drill program")
            for i, d in enumerate(drivers):
                h.close_browser(d)
                drivers[i] = None
            self.assertTrue(server.wait_no_children(30), "drill programs outlived their tabs")
        finally:
            for d in drivers:
                if d:
                    h.close_browser(d)
            server.stop()
        records = h.grade_records(course_dir)
        shutil.rmtree(course_dir, ignore_errors=True)
        return records, server.stderr

    def check_records(self, outcome, count):
        records, log = outcome
        self.assertEqual(len(records), 1 + count, (records, log))  # the one before, one each
        results = sorted(r["kekka"] for r in records)
        self.assertEqual(results, ["oo"] * (1 + count))

    def test_two_browsers_at_once(self):
        self.check_records(self.run_students(2), 2)

    def test_ten_browsers_at_once(self):
        self.check_records(self.run_students(10), 10)


if __name__ == "__main__":
    unittest.main()
