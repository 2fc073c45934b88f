"""The web server against what no page of its own sends: a wrong token, a foreign page, too many
sessions, malformed WebSocket frames, oversized and invalid messages, a flood of keys, a
connection dropped in the middle of a lesson, a drill program that crashes or hangs. Through all
of it the server keeps serving the others, leaves no process behind, and what a finished lesson
wrote stays in the grade table.
"""

import os
import re
import signal
import struct
import time
import unittest

import web_harness as h

REGISTER = ["RET", "RET", '"Taro"', "RET"]
TYPED_LESSON = ["RET", "RET", '"went"', "RET", "RET", '"日本"', "RET", "RET", "RET"]


class ServerTest(h.WithGradedCourses):
    server_args = ()

    def setUp(self):
        self.dir = h.copy_course_dir(self.courses)
        self.server = h.Server(self.dir, *self.server_args)
        self.clients = []

    def tearDown(self):
        h.end_server_test(self, self.server, self.dir, self.clients)

    def connect(self, *args, **kwargs):
        c = h.WsClient(self.server.port, *args, **kwargs)
        self.clients.append(c)
        return c

    def session(self):
        """A session whose drill program has come to its first wait."""
        c = self.connect()
        self.assertEqual(c.status, 101)
        c.wait_for_program()
        return c

    def assert_still_serving(self, client=None):
        status, _, _ = h.http_get(self.server.port, "/")
        self.assertEqual(status, 200)
        if client:
            client.step("DOWN")  # the other session still answers
        self.assertTrue(self.server.alive())


class PagesAndPaths(ServerTest):
    def test_the_page_its_files_and_nothing_else(self):
        cases = [("/", 200, "text/html"), ("/index.html", 200, "text/html"),
                 ("/pavoweb.js", 200, "text/javascript"), ("/pavoweb.css", 200, "text/css"),
                 ("/font.bin", 200, "application/octet-stream"), ("/favicon.ico", 200, "image/x-icon"),
                 ("/../../etc/passwd", 404, ""),
                 ("/courses/PAVO.TIT", 404, ""), ("/SEITODB.DBF", 404, ""), ("/ws", 404, "")]
        for target, status, kind in cases:
            got, headers, body = h.http_get(self.server.port, target)
            self.assertEqual(got, status, target)
            if kind:
                self.assertTrue(headers["content-type"].startswith(kind), target)
                self.assertEqual(headers.get("x-content-type-options"), "nosniff")
        _, _, font = h.http_get(self.server.port, "/font.bin")
        self.assertEqual(font[:8], b"PAVOFNT1")

    def test_requests_that_are_no_http_get_a_clear_no(self):
        import socket
        for request in (b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n",
                        b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + b"\0" * 64 + b"\r\n\r\n",
                        b"GET / HTTP/1.1\r\nHost: x\r\n" + b"X-Long: " + b"a" * 20000 + b"\r\n\r\n"):
            s = socket.create_connection(("127.0.0.1", self.server.port), timeout=10)
            s.sendall(request)
            answer = s.recv(4096)
            s.close()
            self.assertRegex(answer, rb"^HTTP/1\.1 (400|405)", request[:20])
        self.assert_still_serving()


class Token(ServerTest):
    server_args = ("--token", "sesame12345")

    def test_without_the_token_nothing_is_served(self):
        for target in ("/", "/pavoweb.js", "/font.bin", "/?token=sesame1234", "/?token=sesame123456",
                       "/?token="):
            status, _, body = h.http_get(self.server.port, target)
            self.assertEqual(status, 403, target)
            self.assertIn("token= の部分も含めて".encode(), body)
            status, _, body = h.http_get(self.server.port, target, {"Accept-Language": "en-US,en;q=0.9"})
            self.assertEqual(status, 403, target)
            self.assertIn(b"with its token", body)
        status, _, _ = h.http_get(self.server.port, "/font.bin", {"Cookie": "pavoweb_token=wrong"})
        self.assertEqual(status, 403)
        self.assertEqual(self.connect("/ws").status, 403)
        self.assertEqual(self.connect("/ws?token=wrong").status, 403)
        self.assertEqual(self.server.children(), [])

    def test_the_token_in_the_address_opens_everything(self):
        status, headers, _ = h.http_get(self.server.port, "/?token=sesame12345")
        self.assertEqual(status, 200)
        cookie = headers["set-cookie"].split(";")[0]
        self.assertIn("HttpOnly", headers["set-cookie"])
        status, _, _ = h.http_get(self.server.port, "/font.bin", {"Cookie": cookie})
        self.assertEqual(status, 200)
        c = self.connect("/ws?token=sesame12345")
        self.assertEqual(c.status, 101)
        c.wait_for_program()
        self.assertEqual(self.connect("/ws", headers=["Cookie: " + cookie]).status, 101)


class ForeignPages(ServerTest):
    def test_a_websocket_from_another_sites_page_is_refused(self):
        c = self.connect(origin=False, headers=["Origin: http://evil.example"])
        self.assertEqual(c.status, 403)
        self.assertEqual(self.server.children(), [])


class Places(ServerTest):
    server_args = ("--max-sessions", "2")

    def test_a_clear_answer_when_every_place_is_taken(self):
        first, second = self.session(), self.session()
        third = self.connect()
        self.assertEqual(third.status, 101)
        code, reason = third.close_reason()
        self.assertEqual(code, 1013)
        self.assertIn("Every place is in use", reason)
        status, _, body = h.http_get(self.server.port, "/")
        self.assertEqual(status, 503)
        self.assertIn("席がすべて使われています".encode(), body)
        self.assertIn(b'lang="ja"', body)
        status, _, body = h.http_get(self.server.port, "/", {"Accept-Language": "en"})
        self.assertEqual(status, 503)
        self.assertIn(b"All places are taken", body)
        self.assertIn(b'lang="en"', body)
        self.assertEqual(len(self.server.children()), 2)
        first.close()
        deadline = time.time() + 15
        while len(self.server.children()) > 1 and time.time() < deadline:
            time.sleep(0.05)
        self.session()  # the place is free again
        second.step("DOWN")


class BadInput(ServerTest):
    def assert_closed_alone(self, bad, codes, good):
        code, _ = bad.close_reason()
        bad.close()  # as a browser does on the server's close
        self.assertIn(code, codes)
        deadline = time.time() + 15
        while len(self.server.children()) > 1 and time.time() < deadline:
            time.sleep(0.05)
        self.assertEqual(len(self.server.children()), 1, "the bad session's program is still there")
        self.assert_still_serving(good)

    def test_malformed_frames_end_that_session_only(self):
        good = self.session()
        cases = [
            ("unmasked frame", lambda c: c.send_frame(b"\x81\x02\x00\x00\x0c\x00", masked=False)),
            ("reserved opcode", lambda c: c.send_frame(b"x", opcode=3)),
            ("reserved bits", lambda c: c.send_frame(b"x", rsv=4)),
            ("fragmented control frame", lambda c: c.send_frame(b"", opcode=9, fin=False)),
            ("text frame", lambda c: c.send_frame(b"hello", opcode=1)),
            ("garbage", lambda c: c.send_raw(os.urandom(64) + b"\xff" * 16)),
            ("length beyond any", lambda c: c.send_raw(b"\x82\xff" + struct.pack(">Q", 1 << 62))),
        ]
        for name, breaks in cases:
            with self.subTest(name):
                bad = self.session()
                breaks(bad)
                self.assert_closed_alone(bad, (1002, 1007, 1008, 1009, None), good)

    def test_oversized_and_invalid_messages_end_that_session_only(self):
        good = self.session()
        cases = [
            ("message too big", b"\x82" + struct.pack("<I", 3000) + b"a" * 3000, (1009,)),
            ("text too long", b"\x82" + struct.pack("<I", 300) + b"a" * 300, (1008,)),
            ("unknown message", b"\x90" + struct.pack("<I", 0), (1008,)),
            ("unknown key", b"\x81" + struct.pack("<I", 2) + b"\x63\x00", (1008,)),
            ("program's message", b"\x02" + struct.pack("<I", 0), (1008,)),
            ("cut-off message", b"\x81" + struct.pack("<I", 2) + b"\x0c", (1008,)),
            ("invalid UTF-8", b"\x82" + struct.pack("<I", 2) + b"\xe6\x97", (1008,)),
        ]
        for name, payload, codes in cases:
            with self.subTest(name):
                bad = self.session()
                bad.send_frame(payload)
                self.assert_closed_alone(bad, codes, good)

    def test_a_flood_of_keys_is_cut_to_the_rate_and_the_others_are_served(self):
        good = self.session()
        flood = self.session()
        frame_count = 20000
        payload = bytes([0x81]) + struct.pack("<I", 2) + bytes([12, 0])
        started = time.time()
        for _ in range(frame_count // 1000):
            burst = b""
            for _ in range(1000):
                burst += self._masked(payload)
            flood.send_raw(burst)
        answered = time.time()
        good.step("DOWN")
        self.assertLess(time.time() - answered, 3, "the other session waited for the flood")
        # A close of its own after the flood: the server's answer comes once it has read it all.
        flood.send_frame(struct.pack(">H", 1000), opcode=8)
        self.assertEqual(flood.close_reason(), (1000, ""))
        flood.close()
        good.close()
        self.assertTrue(self.server.wait_no_children(30))
        self.assertLess(time.time() - started, 60)
        self.server.stop()
        dropped = re.search(r"pavoweb: (\d+) keys of a browser that sent too fast were dropped",
                            self.server.stderr)
        self.assertTrue(dropped, self.server.stderr)
        self.assertGreater(int(dropped.group(1)), frame_count - 1000, self.server.stderr)
        self.server = h.Server(self.dir)  # for tearDown

    @staticmethod
    def _masked(payload):
        mask = os.urandom(4)
        return (bytes([0x82, 0x80 | len(payload)]) + mask
                + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))


class Ends(ServerTest):
    def test_a_connection_dropped_mid_lesson_keeps_the_finished_lesson(self):
        c = self.session()
        for s in REGISTER + TYPED_LESSON + ["DOWN", "RET", "RET", '"1"']:
            c.step(s)
        c.drop()
        self.assertTrue(self.server.wait_no_children(), "the drill program outlived the connection")
        records = h.grade_records(self.dir)
        self.assertEqual(len(records), 2, records)  # the one before and the finished lesson
        self.assert_still_serving(self.session())

    def test_a_crashed_drill_program_ends_its_session_and_nothing_else(self):
        good, doomed = self.session(), self.session()
        pids = self.server.children()
        self.assertEqual(len(pids), 2)
        victim = pids[-1] if pids[0] < pids[-1] else pids[0]
        os.kill(victim, signal.SIGKILL)
        code, reason = doomed.close_reason()
        self.assertEqual(reason, "The drill program has ended.")
        self.assertTrue(self.wait_children(1), "the crashed program was not reaped")
        self.assert_still_serving(good)

    def test_a_hanging_drill_program_is_killed_after_its_hang_up(self):
        c = self.session()
        (pid,) = self.server.children()
        os.kill(pid, signal.SIGSTOP)
        c.drop()
        started = time.time()
        self.assertTrue(self.server.wait_no_children(20))
        self.assertGreater(time.time() - started, 3, "killed before its grace period")
        self.assert_still_serving()

    def test_stopping_the_server_hangs_up_every_drill_program(self):
        clients = [self.session() for _ in range(3)]
        pids = self.server.children()
        self.server.stop()
        self.assertEqual(self.server.process.returncode, 0)
        for c in clients:
            code, reason = c.close_reason()
            self.assertIn(code, (1001, None))
        for pid in pids:
            self.assertFalse(os.path.exists("/proc/%d" % pid), "drill program %d left running" % pid)
        self.server = h.Server(self.dir)  # for tearDown

    def wait_children(self, count, seconds=15):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if len(self.server.children()) == count:
                return True
            time.sleep(0.05)
        return False


if __name__ == "__main__":
    unittest.main()
