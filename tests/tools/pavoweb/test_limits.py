"""The web server against what would lock the class out or reach it from a foreign page: requests
for a host name it does not go by, WebSockets from other sites' pages, heads that never end,
connections that hold places and send nothing, a thousand of them from one address kept up while a
student works, and forwarded addresses from someone who is not the proxy. After each a real
student still gets her page and her drill program.
"""

import resource
import selectors
import socket
import statistics
import threading
import time
import unittest

import web_harness as h
from test_server import REGISTER, TYPED_LESSON, ServerTest

ATTACKER = "127.0.0.2"  # another address of this machine: the student stays at 127.0.0.1
PLACES_PER_ADDRESS = 64
REQUEST_DEADLINE = 5


def raise_file_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))


def raw_answer(port, data, source=ATTACKER, seconds=20):
    """The first bytes the server answers to data (b"" when it closes without a word)."""
    s = socket.create_connection(("127.0.0.1", port), timeout=seconds, source_address=(source, 0))
    try:
        s.sendall(data)
        return s.recv(4096)
    except ConnectionResetError:
        return b""
    finally:
        s.close()


def seconds_until_closed(sock, seconds=30, dribble=None):
    """How long until the server closes the connection; dribble, if given, is sent a byte at a
    time, one every half second, meanwhile."""
    started = time.time()
    sock.settimeout(0.5)
    sent = 0
    while time.time() - started < seconds:
        try:
            if sock.recv(4096) == b"":
                return time.time() - started
        except socket.timeout:
            pass
        except ConnectionResetError:
            return time.time() - started
        if dribble and sent < len(dribble):
            try:
                sock.send(dribble[sent:sent + 1])
            except OSError:
                return time.time() - started
            sent += 1
    return None


class HalfOpenFlood(threading.Thread):
    """count connections from ATTACKER, each with a request head begun and never finished;
    each one the server closes is opened again at once."""

    def __init__(self, port, count):
        super().__init__(daemon=True)
        self.port, self.count = port, count
        self.selector = selectors.DefaultSelector()
        self.stopping = threading.Event()
        self.opened = 0
        self.open_now = 0

    def open_one(self):
        s = socket.socket()
        s.setblocking(False)
        s.bind((ATTACKER, 0))
        s.connect_ex(("127.0.0.1", self.port))
        self.selector.register(s, selectors.EVENT_WRITE)
        self.opened += 1

    def run(self):
        for _ in range(self.count):
            self.open_one()
        while not self.stopping.is_set():
            for key, events in self.selector.select(timeout=0.1):
                s = key.fileobj
                if events & selectors.EVENT_WRITE:  # connected: the head begun, then silence
                    try:
                        s.send(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")
                        self.selector.modify(s, selectors.EVENT_READ)
                        continue
                    except OSError:
                        pass
                else:
                    try:
                        if s.recv(4096):
                            continue
                    except OSError:
                        pass
                self.selector.unregister(s)
                s.close()
                self.open_one()
            self.open_now = len(self.selector.get_map())

    def stop(self):
        self.stopping.set()
        self.join()
        for key in list(self.selector.get_map().values()):
            key.fileobj.close()
        self.selector.close()


class LimitTest(ServerTest):
    def student_gets_in(self):
        status, _, body = h.http_get(self.server.port, "/")
        self.assertEqual(status, 200)
        self.assertIn(b"<canvas", body)
        student = self.session()
        student.step("DOWN")
        student.close()


class Attacks(LimitTest):
    def test_each_attack_is_answered_and_the_student_still_gets_in(self):
        port = self.server.port
        upgrade = ("GET /ws HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                   "Origin: %s\r\n\r\n")
        own = "127.0.0.1:%d" % port
        cases = [
            ("page for a foreign host", "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", b"421"),
            ("page for a name that ends in another", "GET / HTTP/1.1\r\nHost: 127.0.0.1.evil.example\r\n\r\n",
             b"421"),
            ("page without a host", "GET / HTTP/1.0\r\n\r\n", b"421"),
            ("font for a foreign host", "GET /font.bin HTTP/1.1\r\nHost: evil.example:%d\r\n\r\n" % port,
             b"421"),
            ("WebSocket by DNS rebinding", upgrade % ("evil.example", "http://evil.example"), b"421"),
            ("WebSocket from another site", upgrade % (own, "https://evil.example"), b"403"),
            ("WebSocket from a look-alike site", upgrade % (own, "http://%s.evil" % own), b"403"),
            ("WebSocket of the page through a proxy's https", upgrade % (own, "https://" + own), b"101"),
            ("WebSocket of localhost", upgrade % ("localhost:%d" % port, "http://localhost:%d" % port),
             b"101"),
        ]
        for name, request, status in cases:
            with self.subTest(name):
                answer = raw_answer(port, request.encode())
                self.assertRegex(answer[:12], rb"^HTTP/1\.[01] " + status, answer[:80])
                self.assertNotIn(b"PAVOFNT1", answer)
                self.assertTrue(self.server.wait_no_children(), "a drill program outlived its socket")
                self.student_gets_in()

    def test_a_request_that_does_not_come_in_time_loses_its_connection(self):
        cases = [("head begun, then silence", b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n", b""),
                 ("head a byte at a time", b"GET / HTTP/1.1\r\n", b"Host: 127.0.0.1\r\nX-Slow: " + b"a" * 60),
                 ("nothing at all", b"", b""),
                 ("idle after an answer", b"GET /pavoweb.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", b"")]
        for name, first, dribble in cases:
            with self.subTest(name):
                s = socket.create_connection(("127.0.0.1", self.server.port), source_address=(ATTACKER, 0))
                s.sendall(first)
                took = seconds_until_closed(s, dribble=dribble)
                s.close()
                self.assertIsNotNone(took, "the connection was kept")
                self.assertGreater(took, REQUEST_DEADLINE - 1)
                self.assertLess(took, REQUEST_DEADLINE + 10)
        self.student_gets_in()

    def test_a_body_from_a_slow_network_has_longer_than_the_head(self):
        s = socket.create_connection(("127.0.0.1", self.server.port), source_address=(ATTACKER, 0))
        s.sendall(b"POST /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 16\r\n\r\n")
        s.settimeout(20)
        for _ in range(16):  # 8 seconds for the body, past the head's deadline
            time.sleep(0.5)
            s.send(b"x")
        answer = s.recv(4096)
        s.close()
        self.assertRegex(answer[:12], rb"^HTTP/1\.1 405")

    def test_one_address_holds_its_places_only(self):
        raise_file_limit()
        held = [socket.create_connection(("127.0.0.1", self.server.port), source_address=(ATTACKER, 0))
                for _ in range(PLACES_PER_ADDRESS)]
        try:
            # The next from the same address is closed unread, whatever it says it forwards ...
            self.assertEqual(raw_answer(self.server.port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                        b"X-Forwarded-For: 10.9.9.9\r\n\r\n"), b"")
            # ... while another address is served, the drill sessions apart from the pages.
            self.student_gets_in()
        finally:
            for s in held:
                s.close()

    def test_a_thousand_half_open_connections_leave_the_students_keys_as_fast(self):
        raise_file_limit()
        quiet = self.lesson_key_latencies()
        flood = HalfOpenFlood(self.server.port, 1000)
        flood.start()
        try:
            deadline = time.time() + 30
            while flood.open_now < 1000 and time.time() < deadline:
                time.sleep(0.1)
            self.assertGreaterEqual(flood.open_now, 1000, "the flood did not get its connections up")
            loud = self.lesson_key_latencies()
            self.assertGreater(flood.opened, 1000)  # the server closed some, which were opened anew
        finally:
            flood.stop()
        print("key latency, median and longest: quiet %.1f / %.1f ms, with 1,000 half-open "
              "connections %.1f / %.1f ms; %d connections opened" % (
                  statistics.median(quiet) * 1e3, max(quiet) * 1e3, statistics.median(loud) * 1e3,
                  max(loud) * 1e3, flood.opened))
        # Unchanged: not held up behind the flood (which would take the 5 s of the deadline).
        self.assertLess(statistics.median(loud), statistics.median(quiet) + 0.1)
        self.assertLess(max(loud), 2.0)

    def lesson_key_latencies(self):
        """A student opens the page and finishes a lesson; the time of each key to its screen."""
        status, _, _ = h.http_get(self.server.port, "/")
        self.assertEqual(status, 200)
        before = len(h.grade_records(self.dir))
        student = self.session()
        latencies = []
        for step in REGISTER + TYPED_LESSON:
            started = time.time()
            student.step(step)
            latencies.append(time.time() - started)
        student.close()
        self.assertTrue(self.server.wait_no_children())
        self.assertEqual(len(h.grade_records(self.dir)), before + 1)
        return latencies


class BehindTheProxy(LimitTest):
    server_args = ("--trusted-proxy", ATTACKER)

    def test_the_places_count_for_each_forwarded_address(self):
        started = time.time()
        held = []
        try:
            for _ in range(PLACES_PER_ADDRESS):  # kept open after their answers
                s = socket.create_connection(("127.0.0.1", self.server.port), source_address=(ATTACKER, 0))
                s.sendall(b"GET /pavoweb.css HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Forwarded-For: 10.0.0.1\r\n\r\n")
                self.assertTrue(s.recv(4096).startswith(b"HTTP/1.1 200"))
                held.append(s)
            request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Forwarded-For: 10.0.0.%d\r\n\r\n"
            same, other = raw_answer(self.server.port, (request % 1).encode()), \
                raw_answer(self.server.port, (request % 2).encode())
            if time.time() - started > REQUEST_DEADLINE - 1:
                self.skipTest("the held connections took longer than their deadline to open")
            self.assertTrue(same.startswith(b"HTTP/1.1 429"), same[:40])
            self.assertTrue(other.startswith(b"HTTP/1.1 200"), other[:40])
        finally:
            for s in held:
                s.close()
        self.student_gets_in()


if __name__ == "__main__":
    unittest.main()
