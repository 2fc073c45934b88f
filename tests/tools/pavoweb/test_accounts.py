"""Students who are who they say, and the teacher's console: a class list with hashed passcodes,
the sign-in, the drill program started with the signed-in student's name fixed, the console's
password and forms. The attack cases are one table: each says what is sent and what the server
must answer, and after them a real student still gets in. Then the sign-in and the console in
headless Chromium, as a student and a teacher use them.
"""

import http.client
import io
import os
import re
import subprocess
import tarfile
import time
import unittest
import urllib.parse

import web_harness as h

CLASS_LIST = "氏名,パスコード\r\nAiko,sakura123\r\nKen,umi4567\r\n"
TEACHER_PASSWORD = "kokuban-2027"
LESSON = ["RET", "RET", "RET", '"went"', "RET", "RET", '"日本"', "RET", "RET", "RET"]


def set_teacher_password(course_dir, password=TEACHER_PASSWORD):
    done = subprocess.run([h.PAVOWEB, "passwd", course_dir], input=(password + "\n").encode(),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    assert done.returncode == 0, done.stderr


class Client:
    """HTTP requests as one browser makes them: its own cookies, redirects not followed; the
    sign-ins those of the class at base."""

    def __init__(self, port, base="/"):
        self.port = port
        self.base = base
        self.cookies = {}
        self.cookie_paths = {}  # the Path of each cookie as the server set it

    def request(self, method, target, fields=None, headers=None, files=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        headers = dict(headers or {})
        body = None
        if files is not None:
            boundary = "pavowebTestBoundary"
            parts = b""
            for name, value in (fields or {}).items():
                parts += ("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n"
                          % (boundary, name, value)).encode()
            for name, data in files.items():
                parts += ("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"list.csv\"\r\n"
                          "Content-Type: text/csv\r\n\r\n" % (boundary, name)).encode() + data + b"\r\n"
            body = parts + ("--%s--\r\n" % boundary).encode()
            headers["Content-Type"] = "multipart/form-data; boundary=" + boundary
        elif fields is not None:
            body = urllib.parse.urlencode(fields)
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        if self.cookies:
            headers["Cookie"] = "; ".join("%s=%s" % kv for kv in self.cookies.items())
        conn.request(method, target, body=body, headers=headers)
        response = conn.getresponse()
        data = response.read()
        for name, value in response.getheaders():
            if name.lower() == "set-cookie":
                key, rest = value.split("=", 1)
                value = rest.split(";", 1)[0]
                if "Max-Age=0" in rest:
                    self.cookies.pop(key, None)
                else:
                    self.cookies[key] = value
                    path = re.search(r"; Path=([^;]*)", rest)
                    self.cookie_paths[key] = path.group(1) if path else None
        result = (response.status, {k.lower(): v for k, v in response.getheaders()}, data.decode(errors="replace"))
        conn.close()
        return result

    def form_token(self, page):
        return re.search(r'name="form" value="([0-9a-f]{64})"', page).group(1)

    def sign_in(self, name, passcode):
        _, _, page = self.request("GET", self.base + "signin")
        return self.request("POST", self.base + "signin", {"form": self.form_token(page), "name": name,
                                                           "passcode": passcode})

    def teacher_sign_in(self, password=TEACHER_PASSWORD):
        _, _, page = self.request("GET", self.base + "teacher")
        status, _, _ = self.request("POST", self.base + "teacher/signin", {"form": self.form_token(page),
                                                                           "password": password})
        return status

    def cookie_header(self):
        return ["Cookie: " + "; ".join("%s=%s" % kv for kv in self.cookies.items())]


class AccountsTest(h.WithGradedCourses):
    class_list = CLASS_LIST

    def setUp(self):
        self.dir = h.copy_course_dir(self.courses)
        if self.class_list is not None:
            with open(os.path.join(self.dir, "STUDENTS.CSV"), "w", encoding="utf-8") as f:
                f.write(self.class_list)
        set_teacher_password(self.dir)
        self.server = h.Server(self.dir)
        self.sockets = []

    def tearDown(self):
        h.end_server_test(self, self.server, self.dir, self.sockets)

    def client(self):
        return Client(self.server.port)

    def ws(self, client=None, headers=None):
        c = h.WsClient(self.server.port, headers=(client.cookie_header() if client else []) + (headers or []))
        self.sockets.append(c)
        return c

    def signed_in(self, name, passcode):
        c = self.client()
        status, headers, _ = c.sign_in(name, passcode)
        self.assertEqual(status, 303, "%s did not get in" % name)
        self.assertIn("pavoweb_student", c.cookies)
        return c

    def names_of_records(self):
        return [r["name"].strip() for r in h.grade_records(self.dir)]


class Attacks(AccountsTest):
    def test_every_attack_is_refused_and_a_real_student_still_gets_in(self):
        aiko = self.signed_in("Aiko", "sakura123")
        teacher = self.client()
        self.assertEqual(teacher.teacher_sign_in(), 303)
        _, _, console = teacher.request("GET", "/teacher")
        csrf = teacher.form_token(console)

        def fresh():
            return self.client()

        def stranger_with(cookies):
            c = fresh()
            c.cookies.update(cookies)
            return c

        forged = "%064x" % 12345
        cases = [
            ("the page without signing in", lambda: fresh().request("GET", "/")[0], 303),
            ("a wrong passcode", lambda: fresh().sign_in("Aiko", "sakura124")[0], 401),
            ("another student's name with one's own passcode", lambda: fresh().sign_in("Ken", "sakura123")[0], 401),
            ("a sign-in without the form token",
             lambda: fresh().request("POST", "/signin", {"name": "Aiko", "passcode": "sakura123"})[0], 403),
            ("a sign-in whose form token is not its cookie's",
             lambda: stranger_with({"pavoweb_form": forged}).request(
                 "POST", "/signin", {"form": "%064x" % 1, "name": "Aiko", "passcode": "sakura123"})[0], 403),
            ("the drill's WebSocket without a session", lambda: self.ws().status, 403),
            ("the drill's WebSocket with a forged session cookie",
             lambda: self.ws(stranger_with({"pavoweb_student": forged})).status, 403),
            ("the drill's WebSocket with the teacher's cookie", lambda: self.ws(teacher).status, 403),
            ("the console with a student's cookie",
             lambda: 'id="students"' in stranger_with(aiko.cookies).request("GET", "/teacher")[2], False),
            ("a wrong teacher password", lambda: fresh().teacher_sign_in("kokuban-2026"), 401),
            ("a console form without the token",
             lambda: stranger_with(teacher.cookies).request("POST", "/teacher/remove", {"name": "Ken", "confirm": "yes"})[0], 403),
            ("a console form with a forged token",
             lambda: stranger_with(teacher.cookies).request("POST", "/teacher/remove",
                                                            {"form": forged, "name": "Ken", "confirm": "yes"})[0], 403),
            ("a console form with a student's cookie",
             lambda: stranger_with(aiko.cookies).request("POST", "/teacher/remove",
                                                         {"form": csrf, "name": "Ken", "confirm": "yes"})[0], 401),
            ("a removal without its confirmation",
             lambda: teacher.request("POST", "/teacher/remove", {"form": csrf, "name": "Pre"})[0], 400),
        ]
        for what, attempt, expected in cases:
            with self.subTest(what):
                self.assertEqual(attempt(), expected, what)
        self.assertEqual(self.names_of_records(), ["Pre"], "a record was removed")
        self.assertNotIn("sakura123", open(os.path.join(self.dir, "STUDENTS.CSV"), encoding="utf-8").read())

        time.sleep(1.1)  # the failures above slowed this address down for a second
        ken = self.signed_in("Ken", "umi4567")
        c = self.ws(ken)
        self.assertEqual(c.status, 101)
        c.wait_for_program()

    def test_a_signed_in_student_works_under_her_own_name_only(self):
        aiko = self.signed_in("Aiko", "sakura123")
        c = self.ws(aiko)
        self.assertEqual(c.status, 101)
        c.wait_for_program()
        # The keys that would register "Ken" in the roster; the roster is never shown to her.
        for step in ["RET", '"Ken"', "RET"] + LESSON[1:]:
            c.step(step)
        c.close()
        self.assertTrue(self.server.wait_no_children())
        names = self.names_of_records()
        self.assertNotIn("Ken", names)
        self.assertIn("Aiko", names, names)
        self.assertIn('"Aiko" signed in', self.server_log())

    def test_repeated_failures_make_the_next_attempt_wait(self):
        for _ in range(3):
            self.assertEqual(self.client().sign_in("Ken", "wrong-one")[0], 401)
        status, _, page = self.client().sign_in("Ken", "umi4567")
        self.assertEqual(status, 429, "the right passcode at once after three failures")
        self.assertIn("秒待ってから", page)
        time.sleep(1.1)
        self.assertEqual(self.client().sign_in("Ken", "umi4567")[0], 303)

    def test_a_signed_out_or_dropped_session_opens_nothing(self):
        aiko = self.signed_in("Aiko", "sakura123")
        stolen = dict(aiko.cookies)
        teacher = self.client()
        teacher.teacher_sign_in()
        _, _, console = teacher.request("GET", "/teacher")
        csrf = teacher.form_token(console)
        status, _, _ = teacher.request("POST", "/teacher/passcode", {"form": csrf, "name": "Aiko", "passcode": "neue-5678"})
        self.assertEqual(status, 200)
        thief = self.client()
        thief.cookies.update(stolen)
        self.assertEqual(self.ws(thief).status, 403, "a new passcode ends her sessions")
        self.assertEqual(self.client().sign_in("Aiko", "sakura123")[0], 401)
        self.assertEqual(self.client().sign_in("Aiko", "neue-5678")[0], 303)

    def server_log(self):
        self.server.stop()
        log = self.server.stderr
        self.server = h.Server(self.dir)  # for tearDown
        return log


class WithoutClassList(AccountsTest):
    class_list = None

    def test_anyone_gets_the_roster_but_nobody_deletes_and_the_console_warns(self):
        c = self.ws()
        self.assertEqual(c.status, 101)
        c.wait_for_program()
        for step in ["RET", "DOWN", "RET", "RET", '"Pre"', "RET", "ESC"]:
            c.step(step)
        self.assertEqual(self.names_of_records(), ["Pre"], "a web session deleted a student")
        teacher = self.client()
        self.assertEqual(teacher.teacher_sign_in(), 303)
        _, _, console = teacher.request("GET", "/teacher")
        self.assertIn('id="no-class-list"', console)
        c.close()
        self.assertTrue(self.server.wait_no_children())
        self.server.stop()
        self.assertIn("any student can act as any other", self.server.stderr)
        self.server = h.Server(self.dir)


class Console(AccountsTest):
    def setUp(self):
        super().setUp()
        self.teacher = self.client()
        self.assertEqual(self.teacher.teacher_sign_in(), 303)
        _, _, console = self.teacher.request("GET", "/teacher")
        self.csrf = self.teacher.form_token(console)

    def post(self, action, **fields):
        return self.teacher.request("POST", "/teacher/" + action, dict(fields, form=self.csrf))

    def test_students_are_added_renamed_and_removed_with_their_records(self):
        self.assertEqual(self.post("add", name="Pre", passcode="pre-pass")[0], 200)
        self.assertEqual(self.post("add", name="Pre", passcode="other-pass")[0], 400, "a name twice")
        pre = self.signed_in("Pre", "pre-pass")
        self.assertEqual(self.post("rename", name="Pre", to="Mika")[0], 200)
        self.assertEqual(self.names_of_records(), ["Mika"])
        self.assertEqual(self.ws(pre).status, 403, "the old name's session ended")
        self.signed_in("Mika", "pre-pass")
        status, _, confirmation = self.teacher.request("GET", "/teacher/remove?name=Mika")
        self.assertEqual(status, 200)
        self.assertIn("成績 1 件", confirmation)
        self.assertIn("2026.04.01", confirmation)
        self.assertEqual(self.post("remove", name="Mika", confirm="yes")[0], 200)
        self.assertEqual(h.grade_records(self.dir), [])
        self.assertEqual(self.client().sign_in("Mika", "pre-pass")[0], 401)
        stored = open(os.path.join(self.dir, "STUDENTS.CSV"), encoding="utf-8-sig").read()
        self.assertEqual(re.findall(r"^([^,\r\n]+),", stored, re.M), ["氏名", "Aiko", "Ken"])
        self.server.stop()
        for line in ('added "Pre"', 'renamed "Pre" to "Mika" (1 records)', 'removed "Mika" (1 records)'):
            self.assertRegex(self.server.stderr, r"\d\d:\d\d:\d\d / 127\.0\.0\.1: teacher: " + re.escape(line))
        self.server = h.Server(self.dir)

    def test_a_class_list_is_loaded_only_when_every_row_is_right(self):
        bad = "氏名,パスコード\r\nMika,ok-pass\r\nAiko,abc\r\n".encode("cp932")
        status, _, page = self.teacher.request("POST", "/teacher/classlist", {"form": self.csrf}, files={"list": bad})
        self.assertEqual(status, 400)
        self.assertIn("名簿:3: the passcode has 3 characters, not 4 to 64", page)
        self.assertEqual(self.client().sign_in("Mika", "ok-pass")[0], 401, "nothing of a bad list is used")
        good = "氏名,パスコード\r\nMika,ok-pass\r\n".encode("cp932")
        status, _, page = self.teacher.request("POST", "/teacher/classlist", {"form": self.csrf}, files={"list": good})
        self.assertEqual(status, 200, page)
        self.signed_in("Mika", "ok-pass")
        self.assertEqual(self.client().sign_in("Aiko", "sakura123")[0], 401)

    def test_the_report_and_both_downloads_show_the_grade_table_as_it_is(self):
        status, headers, report = self.teacher.request("GET", "/teacher/report")
        self.assertEqual(status, 200)
        self.assertIn('id="class-table"', report)
        self.assertIn("Pre", report)
        status, headers, csv = self.teacher.request("GET", "/teacher/grades.csv")
        self.assertEqual(status, 200)
        self.assertIn("attachment", headers["content-disposition"])
        rows = [r for r in csv.lstrip("\ufeff").split("\r\n") if r]
        self.assertEqual(len(rows), 2, rows)
        self.assertTrue(rows[1].startswith("Pre,"), rows)
        conn = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=60)
        conn.request("GET", "/teacher/grades.tar", headers={"Cookie": "pavoweb_teacher=" + self.teacher.cookies["pavoweb_teacher"]})
        archive = conn.getresponse().read()
        with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
            self.assertEqual(tar.getnames(), ["SEITODB.DBF", "SEITODB.NDX"])
            for name in tar.getnames():
                with open(os.path.join(self.dir, name), "rb") as f:
                    self.assertEqual(tar.extractfile(name).read(), f.read(), name)
        for target in ("/teacher/report", "/teacher/grades.csv", "/teacher/grades.tar"):
            self.assertEqual(self.client().request("GET", target)[0], 401, target)

    def test_who_is_working_names_each_session_its_course_and_question(self):
        aiko = self.signed_in("Aiko", "sakura123")
        c = self.ws(aiko)
        c.wait_for_program()

        def working():
            _, _, console = self.teacher.request("GET", "/teacher")
            return console[console.index('id="working"'):console.index('id="grades"')]

        self.assertIn("学習中 (1 人)", working())
        self.assertRegex(working(), r"<td>Aiko</td><td>127\.0\.0\.1</td><td>\d\d:\d\d</td><td>メニュー</td><td></td>")
        for step, course, question in [(LESSON[:3], 1, 1), (LESSON[3:6], 1, 2), (LESSON[6:], None, None)]:
            for s in step:
                c.step(s)
            if course:
                self.assertIn("<td>%d</td><td>%d</td></tr>" % (course, question), working())
            else:
                self.assertIn("<td>メニュー</td><td></td></tr>", working(), "the lesson has ended")
        self.assertNotIn(0x0A, [kind for kind, _ in c.messages], "the progress is the server's alone")

    def course_files(self):
        files = {}
        for name in sorted(os.listdir(self.dir)):
            if name.upper().endswith((".PV2", ".PT2")) or "tmp" in name:
                with open(os.path.join(self.dir, name), "rb") as f:
                    files[name] = f.read()
        return files

    def upload(self, base, data, kind="source", qtype="1", form=None):
        fields = {"form": self.csrf if form is None else form, "base": base, "type": qtype, "kind": kind}
        if form == "":
            del fields["form"]
        return self.teacher.request("POST", "/teacher/course", fields, files={"course": data})

    def test_a_course_is_installed_only_when_clean_and_no_lesson_of_it_runs(self):
        new_typed = ("4.00\r\nNO=TYPED-02\r\nTomorrow I (/#Ugo/@N) to the zoo.\r\n@\r\nwill go\r\n#\r\n").encode()
        faulty = "4.00\r\n%g 1 1 nothere.mag\r\nText\r\n@\r\nx\r\n#\r\n".encode()
        sheet = "question,answer\r\nWhat is <cat>?,neko\r\n".encode()
        cases = [
            # (what, base, bytes, kind, type, form token, status, text in the page, files that change)
            ("a clean source of a titled course", "typed", new_typed, "source", "1", None, 200, "1 問", {"TYPED.PV2", "TYPED.PT2"}),
            ("a faulty source", "TYPED", faulty, "source", "1", None, 400, "2: ファイルがありません", set()),
            ("a clean sheet of a new course", "NEWONE", sheet, "sheet", "1", None, 200, "1 問", {"NEWONE.PV2", "NEWONE.PT2"}),
            ("a path", "../TYPED", new_typed, "source", "1", None, 400, "フォルダー名", set()),
            ("a dot", "TYPED.PV", new_typed, "source", "1", None, 400, "フォルダー名", set()),
            ("a long name", "NINELETTR", new_typed, "source", "1", None, 400, "8 文字まで", set()),
            ("no name", "", new_typed, "source", "1", None, 400, "ファイル名がありません", set()),
            ("a new course of no type", "OTHER", new_typed, "source", "4", None, 400, "問題の種類", set()),
            ("no form token", "TYPED", faulty, "source", "1", "", 403, "開き直して", set()),
            ("a forged form token", "TYPED", faulty, "source", "1", "0" * 64, 403, "開き直して", set()),
        ]
        for what, base, data, kind, qtype, form, status, text, changed in cases:
            with self.subTest(what):
                before = self.course_files()
                got, _, page = self.upload(base, data, kind, qtype, form)
                self.assertEqual(got, status, page)
                self.assertIn(text, page)
                after = self.course_files()
                self.assertEqual({n for n in set(before) | set(after) if before.get(n) != after.get(n)}, changed)
        aiko = self.signed_in("Aiko", "sakura123")
        c = self.ws(aiko)
        c.wait_for_program()
        for s in LESSON[:3]:
            c.step(s)
        shown = b"".join(payload for _, payload in c.messages)
        # the screen's cells: each single-byte character followed by a zero and its attribute
        self.assertRegex(shown, re.compile(b"z\x00.\x00o\x00.\x00o", re.S), "the lesson reads the installed course")
        before = self.course_files()
        status, _, page = self.upload("TYPED", new_typed.replace(b"zoo", b"park"))
        self.assertEqual(status, 400)
        self.assertIn("学習中の人がいます", page)
        self.assertEqual(self.course_files(), before, "nothing changes under a running lesson")
        self.server.stop()
        self.assertRegex(self.server.stderr, r"\d\d:\d\d:\d\d / 127\.0\.0\.1: teacher: course TYPED installed \(1 questions\)")
        self.assertEqual(len(re.findall(r"127\.0\.0\.1: teacher: course upload for", self.server.stderr)), len(cases) - 2 + 1, "every upload with its token is logged")
        self.server = h.Server(self.dir)


class SharedFolder(AccountsTest):
    def test_a_change_on_one_server_is_seen_by_another_on_the_same_folder(self):
        other = h.Server(self.dir)
        try:
            teacher = self.client()
            self.assertEqual(teacher.teacher_sign_in(), 303)
            _, _, console = teacher.request("GET", "/teacher")
            csrf = teacher.form_token(console)
            ken_elsewhere = Client(other.port)
            self.assertEqual(ken_elsewhere.sign_in("Ken", "umi4567")[0], 303)
            self.assertEqual(teacher.request("POST", "/teacher/add", {"form": csrf, "name": "Mika", "passcode": "mika-pass"})[0], 200)
            self.assertEqual(Client(other.port).sign_in("Mika", "mika-pass")[0], 303, "the other server knows her")
            self.assertEqual(teacher.request("POST", "/teacher/remove", {"form": csrf, "name": "Ken", "confirm": "yes"})[0], 200)
            c = h.WsClient(other.port, headers=ken_elsewhere.cookie_header())
            self.sockets.append(c)
            self.assertEqual(c.status, 403, "a student removed on one server has no session on the other")
            with open(os.path.join(self.dir, "STUDENTS.CSV"), "a", encoding="utf-8") as f:
                f.write("Aiko,abc\r\n")  # a mistake typed into the file: the list read before stays
            self.assertEqual(Client(other.port).sign_in("Mika", "mika-pass")[0], 303)
        finally:
            other.stop()
        self.assertIn("class list read again (3 students)", other.stderr)
        self.assertIn("the class list read before stays in use", other.stderr)


class InTheBrowser(AccountsTest):
    def test_a_student_signs_in_and_finishes_a_lesson_and_the_teacher_sees_it(self):
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support import expected_conditions as ec
        from selenium.webdriver.support.ui import WebDriverWait

        def wait(driver, condition):
            return WebDriverWait(driver, 60).until(condition)

        def submit(driver, fields):
            for name, value in fields.items():
                driver.find_element(By.NAME, name).send_keys(value)
            old = driver.find_element(By.TAG_NAME, "html")
            driver.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
            wait(driver, ec.staleness_of(old))

        driver = h.chromium(390, 844)
        teacher_driver = None
        try:
            driver.get(self.server.url)
            self.assertTrue(driver.current_url.endswith("/signin"), driver.current_url)
            self.assertEqual(driver.find_element(By.TAG_NAME, "html").get_attribute("lang"), "ja")
            submit(driver, {"name": "Aiko", "passcode": "wrong-pass"})
            self.assertIn("氏名かパスコードが違います", driver.find_element(By.CLASS_NAME, "message").text)
            submit(driver, {"name": "Aiko", "passcode": "sakura123"})
            wait(driver, ec.url_to_be(self.server.url))
            self.assertEqual(driver.execute_script("return document.cookie"), "", "the cookies are HttpOnly")
            page = h.Page(driver, self.server.url)
            for step in LESSON:
                page.step(step)

            teacher_driver = h.chromium()
            teacher_driver.get(self.server.url + "teacher")
            submit(teacher_driver, {"password": TEACHER_PASSWORD})
            self.assertIn("Aiko", teacher_driver.find_element(By.ID, "working").text)
            teacher_driver.find_element(By.LINK_TEXT, "クラスの成績表").click()
            self.assertIn("Aiko", wait(teacher_driver, ec.presence_of_element_located((By.ID, "class-table"))).text)
            teacher_driver.back()
            wait(teacher_driver, ec.element_to_be_clickable((By.CSS_SELECTOR, "a[href='/teacher/remove?name=Pre']"))).click()
            wait(teacher_driver, ec.element_to_be_clickable((By.CSS_SELECTOR, "button[name=confirm]"))).click()
            wait(teacher_driver, ec.text_to_be_present_in_element((By.TAG_NAME, "body"), "Pre さんを削除しました"))
        finally:
            h.close_browser(driver)
            if teacher_driver:
                h.close_browser(teacher_driver)
        self.assertTrue(self.server.wait_no_children())
        self.assertEqual(self.names_of_records(), ["Aiko"])


if __name__ == "__main__":
    unittest.main()
