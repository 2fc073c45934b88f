"""The web server through HTTPS: with a certificate of its own (plain HTTP on its port sent on to
https), and behind Debian's nginx run with the configuration of the README, a self-signed
certificate made here, a whole lesson in headless Chromium through it.
"""

import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

import web_harness as h

REGISTER = ["RET", "RET", '"Taro"', "RET"]
TYPED_LESSON = ["RET", "RET", '"went"', "RET", "RET", '"日本"', "RET", "RET", "RET"]
NAME = "drill.school.example"
NGINX = "/usr/sbin/nginx"
README = os.path.join(h.HERE, "..", "..", "..", "README.md")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def readme_block(language, containing):
    """The first fenced block of the README in the language that contains the text."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    for block in re.findall(r"```%s\n(.*?)```" % language, text, re.S):
        if containing in block:
            return block
    raise AssertionError("no %s block with %r in the README" % (language, containing))


class OwnTls(h.WithGradedCourses):
    def setUp(self):
        self.dir = h.copy_course_dir(self.courses)
        self.certs = tempfile.mkdtemp(prefix="pavoweb-certs-")
        cert, key = h.self_signed_certificate(self.certs)
        self.server = h.Server(self.dir, "--tls-cert", cert, "--tls-key", key, "--token", "sesame12345")

    def tearDown(self):
        try:
            self.assertTrue(self.server.wait_no_children(), "drill programs left behind")
        finally:
            self.server.stop()
            shutil.rmtree(self.dir, ignore_errors=True)
            shutil.rmtree(self.certs, ignore_errors=True)

    def test_pages_and_a_lesson_through_tls(self):
        self.assertTrue(self.server.url.startswith("https://"))
        status, headers, body = h.http_get(self.server.port, "/?token=sesame12345", tls=True)
        self.assertEqual(status, 200)
        self.assertIn(b"<canvas", body)
        self.assertIn("Secure", headers["set-cookie"])
        before = len(h.grade_records(self.dir))
        c = h.WsClient(self.server.port, "/ws?token=sesame12345", tls=True)
        try:
            self.assertEqual(c.status, 101)
            c.wait_for_program()
            for step in REGISTER + TYPED_LESSON:
                c.step(step)
        finally:
            c.close()
        self.assertTrue(self.server.wait_no_children())
        self.assertEqual(len(h.grade_records(self.dir)), before + 1)

    def test_plain_http_is_sent_to_https_and_served_nothing(self):
        cases = [("/?token=sesame12345", "127.0.0.1:%d" % self.server.port, 308),
                 ("/font.bin", "localhost:%d" % self.server.port, 308),
                 ("/", "evil.example", 421)]
        for target, host, status in cases:
            got, headers, body = h.http_get(self.server.port, target, {"Host": host})
            self.assertEqual(got, status, target)
            self.assertNotIn(b"PAVOFNT1", body)
            if status == 308:
                self.assertEqual(headers["location"], "https://%s%s" % (host, target))
        plain = h.WsClient(self.server.port, "/ws?token=sesame12345")
        self.assertEqual(plain.status, 308)
        plain.close()
        self.assertEqual(self.server.children(), [])
        self.assertEqual(h.http_get(self.server.port, "/?token=sesame12345", tls=True)[0], 200)

    def test_a_certificate_that_cannot_be_read_stops_the_start_with_a_message(self):
        missing = os.path.join(self.certs, "missing.pem")
        for cert, key in ((missing, os.path.join(self.certs, "key.pem")),
                          (os.path.join(self.certs, "cert.pem"), os.path.join(self.certs, "cert.pem"))):
            done = subprocess.run([h.PAVOWEB, "--listen", "127.0.0.1:0", "--tls-cert", cert, "--tls-key", key,
                                   self.dir], capture_output=True, timeout=20)
            self.assertEqual(done.returncode, 1)
            self.assertRegex(done.stderr.decode(), r"pavoweb: cannot use the (certificate|key)")


@unittest.skipUnless(os.path.exists(NGINX), "Debian's nginx is not installed")
class BehindNginx(h.WithGradedCourses):
    """nginx on a free port of 127.0.0.1 in front of pavoweb, with the README's site file."""

    def setUp(self):
        self.dir = h.copy_course_dir(self.courses)
        self.nginx_dir = tempfile.mkdtemp(prefix="pavoweb-nginx-")
        cert, key = h.self_signed_certificate(self.nginx_dir)
        self.server = h.Server(self.dir, "--host", NAME, "--trusted-proxy", "127.0.0.1",
                               "--token", "sesame12345")
        self.port = free_port()
        site = readme_block("nginx", "proxy_pass")
        for old, new in (("listen 443 ssl;", "listen 127.0.0.1:%d ssl;" % self.port),
                         ("http://127.0.0.1:8098", "http://127.0.0.1:%d" % self.server.port),
                         ("/etc/ssl/certs/%s.pem" % NAME, cert),
                         ("/etc/ssl/private/%s.key" % NAME, key)):
            self.assertIn(old, site)
            site = site.replace(old, new)
        conf = os.path.join(self.nginx_dir, "nginx.conf")
        with open(conf, "w") as f:
            f.write("daemon off;\nmaster_process off;\npid %s/nginx.pid;\nerror_log %s/error.log;\n"
                    "events {}\nhttp {\n  access_log off;\n  client_body_temp_path %s;\n"
                    "  proxy_temp_path %s;\n%s\n}\n" % ((self.nginx_dir,) * 4 + (site,)))
        self.nginx = subprocess.Popen([NGINX, "-p", self.nginx_dir, "-c", conf], stderr=subprocess.PIPE)
        self.wait_for_nginx()
        self.driver = None

    def wait_for_nginx(self):
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.nginx.poll() is not None:
                raise AssertionError("nginx did not start: " + self.nginx.stderr.read().decode())
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.1)
        raise AssertionError("nginx did not listen")

    def tearDown(self):
        try:
            if self.driver:
                h.close_browser(self.driver)
            self.assertTrue(self.server.wait_no_children(), "drill programs left behind")
        finally:
            self.nginx.terminate()
            self.nginx.wait(timeout=20)
            self.nginx.stderr.close()
            self.server.stop()
            shutil.rmtree(self.dir, ignore_errors=True)
            shutil.rmtree(self.nginx_dir, ignore_errors=True)

    def test_a_whole_lesson_in_a_browser_through_the_proxy(self):
        self.driver = h.chromium(flags=("--host-resolver-rules=MAP %s 127.0.0.1" % NAME,
                                        "--ignore-certificate-errors"))
        before = len(h.grade_records(self.dir))
        page = h.Page(self.driver, "https://%s:%d/?token=sesame12345" % (NAME, self.port))
        for step in REGISTER + TYPED_LESSON:
            page.step(step)
        cookies = {c["name"]: c for c in self.driver.get_cookies()}
        self.assertTrue(cookies["pavoweb_token"]["secure"])
        h.close_browser(self.driver)
        self.driver = None
        self.assertTrue(self.server.wait_no_children())
        records = h.grade_records(self.dir)
        self.assertEqual(len(records), before + 1)

    def test_only_the_proxy_may_say_the_scheme(self):
        headers = {"Host": NAME, "X-Forwarded-Proto": "https"}
        for source, secure in (("127.0.0.1", True), ("127.0.0.2", False)):
            status, answer, _ = h.http_get(self.server.port, "/?token=sesame12345", headers, source=source)
            self.assertEqual(status, 200, source)
            self.assertEqual("Secure" in answer["set-cookie"], secure, source)

if __name__ == "__main__":
    unittest.main()
