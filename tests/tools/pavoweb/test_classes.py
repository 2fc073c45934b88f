"""One server for a school: two classes from a configuration file, each at its own path with its
own course folder, class list and teacher's password. Every route of a class answers below its
path alone, and nothing of one class (a passcode, a cookie, a WebSocket, the console) opens
anything of the other; a lesson in headless Chromium under a class's path; mistakes in the file
stop the server before it listens. Then two servers on one shared course folder, their students
taking lessons at the same time, every record kept.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

import test_accounts as accounts
import web_harness as h

A, B = "/class-a/", "/class-b/"
A_TEACHER, B_TEACHER = accounts.TEACHER_PASSWORD, "tsukue-2027"
LESSON = accounts.LESSON


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class School(h.WithGradedCourses):
    """Class A's list beside the configuration file (the accounts key), class B's in its folder;
    "Aiko" is on both lists, with a passcode of each."""

    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="pavoweb-school-")
        self.dirs = {A: os.path.join(self.top, "a"), B: os.path.join(self.top, "b")}
        for base, d in self.dirs.items():
            shutil.copytree(self.courses, d)
        write(os.path.join(self.top, "a-students.csv"), "氏名,パスコード\r\nAiko,sakura123\r\n")
        write(os.path.join(self.dirs[B], "STUDENTS.CSV"), "氏名,パスコード\r\nAiko,other-pass\r\nKen,umi4567\r\n")
        self.config = os.path.join(self.top, "pavoweb.conf")
        write(self.config, 'listen = "127.0.0.1:0"\n\n'
                           '[[class]]\npath = "%s"\ncourses = "a"\naccounts = "a-students.csv"\n'
                           'teacher-password = "a-teacher.pwd"\n\n'
                           '[[class]]\npath = "%s"\ncourses = "%s"\n' % (A, B, self.dirs[B]))
        self.set_teacher_password(A, A_TEACHER)
        self.set_teacher_password(B, B_TEACHER)
        self.assertTrue(os.path.exists(os.path.join(self.top, "a-teacher.pwd")))
        self.assertFalse(os.path.exists(os.path.join(self.dirs[A], "TEACHER.PWD")))
        self.server = h.Server(None, config=self.config)
        self.sockets = []

    def tearDown(self):
        h.end_server_test(self, self.server, self.top, self.sockets)

    def set_teacher_password(self, base, password):
        done = subprocess.run([h.PAVOWEB, "passwd", "--config", self.config, base], input=(password + "\n").encode(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)

    def client(self, base):
        return accounts.Client(self.server.port, base)

    def signed_in(self, base, name, passcode):
        c = self.client(base)
        self.assertEqual(c.sign_in(name, passcode)[0], 303, "%s did not get into %s" % (name, base))
        return c

    def teacher(self, base, password):
        c = self.client(base)
        self.assertEqual(c.teacher_sign_in(password), 303)
        return c

    def ws(self, target, client=None):
        c = h.WsClient(self.server.port, target=target, headers=client.cookie_header() if client else [])
        self.sockets.append(c)
        return c

    def names_of_records(self, base):
        return [r["name"].strip() for r in h.grade_records(self.dirs[base])]


class TwoClasses(School):
    def test_every_route_answers_below_its_class_and_nothing_crosses_over(self):
        aiko = self.signed_in(A, "Aiko", "sakura123")
        self.assertEqual(aiko.cookie_paths["pavoweb_student"], A)
        self.assertEqual(aiko.cookie_paths["pavoweb_form"], A)
        teacher_a = self.teacher(A, A_TEACHER)
        self.assertEqual(teacher_a.cookie_paths["pavoweb_teacher"], A + "teacher")
        _, _, console_a = teacher_a.request("GET", A + "teacher")
        csrf_a = teacher_a.form_token(console_a)

        def with_cookies(base, cookies):
            c = self.client(base)
            c.cookies.update(cookies)
            return c

        def status(base, target, cookies=None):
            return with_cookies(base, cookies or {}).request("GET", target)[0]

        def location(target):
            return self.client(A).request("GET", target)[1].get("location")

        cases = [
            ("a class's page sends her to its sign-in", lambda: location(A), A + "signin"),
            ("a class's path without its slash", lambda: location("/class-a?x=1"), A + "?x=1"),
            ("a signed-in student's page", lambda: status(A, A, aiko.cookies), 200),
            ("B's passcode list does not know A's passcode", lambda: self.client(B).sign_in("Aiko", "sakura123")[0], 401),
            ("A's session at B's page", lambda: with_cookies(B, aiko.cookies).request("GET", B)[1]["location"], B + "signin"),
            ("A's session at B's WebSocket", lambda: self.ws(B + "ws", aiko).status, 403),
            ("A's session at a WebSocket of no class", lambda: self.ws("/ws", aiko).status, 403),
            ("B's WebSocket without a session", lambda: self.ws(B + "ws").status, 403),
            ("A's teacher password at B's console", lambda: self.client(B).teacher_sign_in(A_TEACHER), 401),
            ("A's teacher at B's console",
             lambda: 'id="students"' in with_cookies(B, teacher_a.cookies).request("GET", B + "teacher")[2], False),
            ("A's teacher's form at B's console",
             lambda: with_cookies(B, teacher_a.cookies).request("POST", B + "teacher/remove",
                                                                {"form": csrf_a, "name": "Ken", "confirm": "yes"})[0], 401),
            ("A's teacher's download of B's grades", lambda: status(B, B + "teacher/grades.csv", teacher_a.cookies), 401),
            ("A's session at A's WebSocket", lambda: self.ws(A + "ws", aiko).status, 101),
        ]
        for base in (A, B):
            for name in ("pavoweb.js", "pavoweb.css", "font.bin", "favicon.ico", "accounts.css", "signin", "teacher"):
                cases.append(("%s%s" % (base, name), lambda t=base + name: status(A, t), 200))
        for target in ("/", "/index.html", "/pavoweb.js", "/favicon.ico", "/signin", "/teacher", "/ws",
                       "/class-c/", "/class-a-b/", "/CLASS-A/", "/class-a/nothing", "//class-a/"):
            cases.append(("%s is no class's" % target, lambda t=target: status(A, t), 404))
        for what, attempt, expected in cases:
            with self.subTest(what):
                self.assertEqual(attempt(), expected, what)

        _, _, sign_in_page = self.client(B).request("GET", B + "signin")
        self.assertIn('href="%saccounts.css"' % B, sign_in_page)
        self.assertIn('action="%ssignin"' % B, sign_in_page)
        self.assertIn('action="%steacher/rename"' % A, console_a)
        self.assertIn('href="%steacher/remove?name=Aiko"' % A, console_a)
        self.assertNotIn('action="/teacher', console_a)
        self.assertEqual(self.names_of_records(B), ["Pre"], "a record of B was removed")

    def test_each_class_takes_its_lessons_into_its_own_folder_and_console(self):
        students = [(A, self.signed_in(A, "Aiko", "sakura123")), (B, self.signed_in(B, "Ken", "umi4567"))]
        sessions = []
        for base, student in students:
            c = self.ws(base + "ws", student)
            self.assertEqual(c.status, 101)
            c.wait_for_program()
            sessions.append(c)
        consoles = {A: self.teacher(A, A_TEACHER), B: self.teacher(B, B_TEACHER)}
        for base, name, other in ((A, "Aiko", "Ken"), (B, "Ken", "Aiko")):
            _, _, console = consoles[base].request("GET", base + "teacher")
            working = console[console.index('id="working"'):console.index('id="grades"')]
            self.assertIn("学習中 (1 人)", working, base)
            self.assertIn("<td>%s</td>" % name, working)
            self.assertNotIn(other, working)
        for step in LESSON:
            for c in sessions:
                c.step(step)
        for c in sessions:
            c.close()
        self.assertTrue(self.server.wait_no_children())
        self.assertEqual(self.names_of_records(A), ["Pre", "Aiko"])
        self.assertEqual(self.names_of_records(B), ["Pre", "Ken"])
        _, _, report = consoles[B].request("GET", B + "teacher/report")
        self.assertIn("Ken", report)
        self.assertNotIn("Aiko", report)

    def test_a_lesson_in_the_browser_under_a_class_path(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support import expected_conditions as ec
        from selenium.webdriver.support.ui import WebDriverWait

        url = self.server.url.rstrip("/") + B
        driver = h.chromium(390, 844)
        try:
            driver.get(url)
            WebDriverWait(driver, 60).until(ec.url_to_be(url + "signin"))
            for name, value in (("name", "Ken"), ("passcode", "umi4567")):
                driver.find_element(By.NAME, name).send_keys(value)
            driver.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
            WebDriverWait(driver, 60).until(ec.url_to_be(url))
            page = h.Page(driver, url)
            for step in LESSON:
                page.step(step)
            loaded = driver.execute_script(
                "return performance.getEntriesByType('resource').map(e => [e.name, e.responseStatus])")
            self.assertTrue(any(n.endswith(B + "font.bin") for n, _ in loaded), loaded)
            self.assertEqual([n for n, s in loaded if s not in (0, 200)], [], "a file of the page is missing")
        finally:
            h.close_browser(driver)
        self.assertTrue(self.server.wait_no_children())
        self.assertEqual(self.names_of_records(B), ["Pre", "Ken"])
        self.assertEqual(self.names_of_records(A), ["Pre"])


class BadConfiguration(unittest.TestCase):
    def test_a_mistake_is_named_with_its_line_and_nothing_listens(self):
        top = tempfile.mkdtemp(prefix="pavoweb-school-")
        try:
            os.mkdir(os.path.join(top, "a"))
            config = os.path.join(top, "pavoweb.conf")
            cases = [
                ('listen = "127.0.0.1:0"\n[[class]]\npath = "/a/"\ncourses = "a"\nteacher = "x"\n',
                 ":5: unknown key \"teacher\" in a class"),
                ('listen = "127.0.0.1:0"\n[[class]]\npath = "/a/"\ncourses = "gone"\n',
                 ":4: the course folder %s/gone is missing" % top),
                ('[[class]]\npath = "a"\ncourses = "a"\n', ':2: path wants the form "/NAME/"'),
            ]
            for text, message in cases:
                with self.subTest(message):
                    write(config, text)
                    done = subprocess.run([h.PAVOWEB, "--config", config], stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE, timeout=30)
                    self.assertEqual(done.returncode, 2)
                    self.assertEqual(done.stdout, b"", "it listened")
                    self.assertIn("pavoweb: " + config + message, done.stderr.decode())
            done = subprocess.run([h.PAVOWEB, "--config", config, "--listen", "127.0.0.1:0"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
            self.assertEqual(done.returncode, 2)
            self.assertIn("--config FILE goes alone", done.stderr.decode())
            write(config, '[[class]]\npath = "/a/"\ncourses = "a"\n')
            done = subprocess.run([h.PAVOWEB, "passwd", "--config", config, "/b/"], input=b"kokuban-2027\n",
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
            self.assertEqual(done.returncode, 2)
            self.assertIn("has no class at the path /b/", done.stderr.decode())
        finally:
            shutil.rmtree(top)


STUDENTS_PER_SERVER = 3


class TwoServersOnOneFolder(h.WithGradedCourses):
    def test_lessons_at_once_on_two_servers_keep_every_record(self):
        course_dir = h.copy_course_dir(self.courses)
        servers = [h.Server(course_dir), h.Server(course_dir)]
        count = len(servers) * STUDENTS_PER_SERVER
        sockets = []

        def student(i, ready):
            c = h.WsClient(servers[i % len(servers)].port)
            sockets.append(c)
            c.wait_for_program()
            ready()  # every session open before anyone types
            for step in ["RET", "RET", '"Student%d"' % i, "RET"] + LESSON[1:]:
                c.step(step)
            c.close()

        try:
            self.assertEqual(h.at_once(count, student), [])
            for server in servers:
                self.assertTrue(server.wait_no_children(30))
        finally:
            for c in sockets:
                c.close()
            for server in servers:
                server.stop()
        records = h.grade_records(course_dir)
        names = sorted(r["name"].strip() for r in records)
        self.assertEqual(names, sorted(["Pre"] + ["Student%d" % i for i in range(count)]), servers[0].stderr)
        self.assertEqual([r["kekka"] for r in records], ["oo"] * (1 + count))
        check = subprocess.run([os.environ["DBFTOOL"], "check", os.path.join(course_dir, "SEITODB.DBF"),
                                os.path.join(course_dir, "SEITODB.NDX")], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
        self.assertEqual(check.returncode, 0, check.stdout)
        shutil.rmtree(course_dir, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
