"""What the web server's tests share: a course directory built from the sources beside this file,
the headless drill program's dumps of a key script, the web server, headless Chromium driven by
Selenium, and the canvas read back as 640 x 400 RGB.

The programs come from the environment (set by CMake): PAVOWEB, PAVOCAI, PAVOCOURSE, PICTOOL.
"""

import base64
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PAVOWEB = os.environ.get("PAVOWEB", "")
PAVOCAI = os.environ.get("PAVOCAI", "")
PAVOCOURSE = os.environ.get("PAVOCOURSE", "")
PICTOOL = os.environ.get("PICTOOL", "")
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# The virtual clock of every run, so the headless run and the browser's see the same dates and
# the same order of questions.
CLOCK = "2026-04-01 09:00:00"

WIDTH, HEIGHT = 640, 400

COURSES = [("typed.txt", "TYPED", 1), ("choice.txt", "CHOICE", 2), ("translat.txt", "TRANSLAT", 3),
           ("spelling.txt", "SPELLING", 5), ("missing.txt", "MISSING", 6)]


# --- PNG ------------------------------------------------------------------------------------

def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_palette_png(path, width, height, palette, colour_at):
    """A palette PNG: palette a list of (r, g, b), colour_at(x, y) the colour number."""
    raw = b"".join(b"\0" + bytes(colour_at(x, y) for x in range(width)) for y in range(height))
    png = (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
           + _chunk(b"PLTE", b"".join(bytes(c) for c in palette))
           + _chunk(b"IDAT", zlib.compress(raw)) + _chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def write_rgb_png(path, width, height, rgb):
    stride = width * 3
    raw = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    png = (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + _chunk(b"IDAT", zlib.compress(raw)) + _chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def read_rgb_png(path):
    """(width, height, bytes of RGB rows) of an 8-bit RGB PNG without interlace."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour == 2 and interlace == 0, "RGB PNG expected"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    out = bytearray(stride * height)
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return width, height, bytes(out)


# --- The course directory ---------------------------------------------------------------------

def build_courses(target):
    """Builds the test courses (one of each kind, a picture in the first) into target."""
    src = os.path.join(HERE, "courses")
    os.makedirs(target, exist_ok=True)
    # The picture first: the course build checks that its pictures are there.
    palette = [(0, 0, 0)] + [(k * 17, 255 - k * 17, (k * 5 % 16) * 17) for k in range(1, 16)]
    png = os.path.join(target, "picture.png")
    write_palette_png(png, 160, 96, palette, lambda x, y: (x // 10 + y // 12) % 16)
    subprocess.run([PICTOOL, png, os.path.join(target, "picture.mag")], check=True,
                   stdout=subprocess.DEVNULL)
    os.remove(png)
    for name in ("PAVOCAI1.CFG", "PAVO.TIT", "pavo.dat"):
        subprocess.run([PAVOCOURSE, "text", os.path.join(src, name), os.path.join(target, name)],
                       check=True, stdout=subprocess.DEVNULL)
    for source, base, kind in COURSES:
        subprocess.run([PAVOCOURSE, "build", os.path.join(src, source), "--type", str(kind), "-o",
                        os.path.join(target, base)], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([PAVOCOURSE, "lecture", os.path.join(src, "lecture.txt"), "-o",
                    os.path.join(target, "lecture.pv2")], check=True, stdout=subprocess.DEVNULL)


def fresh_course_dir():
    d = tempfile.mkdtemp(prefix="pavoweb-courses-")
    build_courses(d)
    return d


def course_dir_with_grades():
    """The test courses with a grade table that holds one finished lesson, so that the drill
    programs of several sessions find it complete (none of them creates it)."""
    d = fresh_course_dir()
    dumps = tempfile.mkdtemp(prefix="pavoweb-dumps-")
    run_headless(d, ["RET", "RET", '"Pre"', "RET", "RET", "RET", '"went"', "RET", "RET", '"日本"',
                     "RET", "RET", "RET"], dumps)
    shutil.rmtree(dumps)
    assert len(grade_records(d)) == 1, "the first lesson was not recorded"
    return d


class WithGradedCourses(unittest.TestCase):
    """Tests that share one course directory with a grade table, each working on a copy."""

    @classmethod
    def setUpClass(cls):
        cls.courses = course_dir_with_grades()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.courses, ignore_errors=True)


def end_server_test(test, server, course_dir, clients):
    """A test's end: its connections closed, no drill program left behind, the server stopped
    and its course directory removed (also when the check fails)."""
    for c in clients:
        c.close()
    try:
        test.assertTrue(server.wait_no_children(), "drill programs left behind")
    finally:
        server.stop()
        shutil.rmtree(course_dir, ignore_errors=True)


def copy_course_dir(source):
    d = tempfile.mkdtemp(prefix="pavoweb-courses-")
    shutil.rmtree(d)
    shutil.copytree(source, d)
    return d


# --- Key scripts ------------------------------------------------------------------------------
# A script is a list of steps in the headless front end's own words: key names ("RET", "F8",
# "S-UP"), typed text ('"went"'), and "dump NAME".

def run_headless(course_dir, steps, dump_dir):
    """The headless drill program on the script; returns its exit status."""
    env = dict(os.environ, PAVO_DISPLAY="headless", PAVO_DUMP_DIR=dump_dir, PAVO_CLOCK=CLOCK)
    script = "".join(s + "\n" for s in steps)
    done = subprocess.run([PAVOCAI, course_dir], input=script.encode(), cwd=course_dir, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    return done.returncode


# --- Students at once ---------------------------------------------------------------------

def at_once(count, student):
    """Runs student(i, ready) for every i below count, each on a thread of its own; ready()
    returns once every student has called it, so that they all type at the same time. Returns
    the errors, each with the student it happened to."""
    barrier = threading.Barrier(count)
    errors = []

    def run(i):
        try:
            student(i, lambda: barrier.wait(timeout=120))
        except Exception as e:  # reported to the test, with the student it happened to
            errors.append("student %d: %r" % (i, e))
            barrier.abort()

    threads = [threading.Thread(target=run, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=300)
    return errors


# --- The server -------------------------------------------------------------------------------

class Server:
    """pavoweb on a free port of 127.0.0.1, with the virtual clock; or, with config, started with
    that configuration file alone (course_dir then None), which must listen on 127.0.0.1:0."""

    def __init__(self, course_dir, *args, clock=True, config=None):
        env = dict(os.environ)
        if clock:
            env["PAVO_CLOCK"] = CLOCK
        command = ([PAVOWEB, "--config", config] if config
                   else [PAVOWEB, "--listen", "127.0.0.1:0", *args, course_dir])
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        line = self.process.stdout.readline().decode()
        match = re.match(r"listening on (https?)://127\.0\.0\.1:(\d+)/", line)
        if not match:
            self.process.kill()
            raise RuntimeError("pavoweb did not start: " + line + self.process.stderr.read().decode())
        self.port = int(match.group(2))
        self.url = "%s://127.0.0.1:%d/" % (match.group(1), self.port)

    def children(self):
        """Process ids of the server's children, zombies included (from /proc)."""
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == self.process.pid:
                found.append(int(pid))
        return found

    def wait_no_children(self, seconds=15):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if not self.children():
                return True
            time.sleep(0.1)
        return False

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.process.stdout.closed:
            return
        if self.alive():
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.stderr = self.process.stderr.read().decode(errors="replace")
        self.process.stdout.close()
        self.process.stderr.close()


# --- The browser ------------------------------------------------------------------------------

def chromium(width=1400, height=1100, flags=()):
    """Headless Chromium with a profile of its own, no network beyond this machine; flags are
    further command-line flags."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    profile = tempfile.mkdtemp(prefix="pavoweb-chromium-")
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=%d,%d" % (width, height),
                 "--force-device-scale-factor=1", "--autoplay-policy=no-user-gesture-required",
                 *flags):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.pavoweb_profile = profile
    return driver


def close_browser(driver):
    """Quits the browser and removes its profile; a browser already closed is left alone."""
    profile = getattr(driver, "pavoweb_profile", None)
    if profile is None:
        return
    driver.pavoweb_profile = None
    driver.quit()
    shutil.rmtree(profile, ignore_errors=True)


class Page:
    """The drill page in one browser: waits for the program, keys, text through the input
    method, the canvas."""

    def __init__(self, driver, url):
        self.driver = driver
        driver.get(url)
        self.waits = 0
        self.wait_for_program()

    def stats(self):
        return self.driver.execute_script("return window.pavo ? window.pavo.stats : null")

    def wait_for_program(self, seconds=20):
        """Until the program waits for a key again (it says so after each key it took)."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            stats = self.stats()
            if stats and stats["closed"]:
                raise AssertionError("the session closed: %r" % stats["closed"])
            if stats and stats["waits"] > self.waits:
                self.waits = stats["waits"]
                return
            time.sleep(0.02)
        raise AssertionError("the drill program did not come to wait for a key")

    def step(self, step):
        """One step of a key script, done as a student does it."""
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        if step.startswith('"'):
            text = step[1:-1]
            if text.isascii():
                ActionChains(self.driver).send_keys(text).perform()
            else:
                self.compose(text)
        else:
            shift = step.startswith("S-")
            key = KEYS[step[2:] if shift else step]
            chain = ActionChains(self.driver)
            if shift:
                chain = chain.key_down(Keys.SHIFT).send_keys(key).key_up(Keys.SHIFT)
            else:
                chain = chain.send_keys(key)
            chain.perform()
        self.wait_for_program()

    def compose(self, text):
        """Japanese text through the input method: composition, then the committed text."""
        for n in range(1, len(text) + 1):
            self.driver.execute_cdp_cmd("Input.imeSetComposition", {
                "text": text[:n], "selectionStart": n, "selectionEnd": n})
        self.driver.execute_cdp_cmd("Input.insertText", {"text": text})

    def canvas_rgb(self):
        """The canvas as 640 x 400 RGB (one pixel of each scale x scale block), the blink held in
        its visible phase."""
        encoded = self.driver.execute_script("""
            window.pavo.holdBlink(true);
            const c = document.getElementById('screen');
            const s = window.pavo.scale();
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const out = new Uint8Array(640 * 400 * 3);
            for (let y = 0; y < 400; ++y)
              for (let x = 0; x < 640; ++x) {
                const p = ((y * s) * c.width + x * s) * 4, q = (y * 640 + x) * 3;
                out[q] = d[p]; out[q + 1] = d[p + 1]; out[q + 2] = d[p + 2];
              }
            let text = '';
            for (let i = 0; i < out.length; i += 0x8000)
              text += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
            return btoa(text);""")
        return base64.b64decode(encoded)

    def scaled_blocks_uniform(self):
        """True when every scale x scale block of the canvas is one colour (crisp scaling)."""
        return self.driver.execute_script("""
            const c = document.getElementById('screen');
            const s = window.pavo.scale();
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            for (let y = 0; y < c.height; ++y)
              for (let x = 0; x < c.width; ++x) {
                const p = (y * c.width + x) * 4;
                const q = ((y - y % s) * c.width + (x - x % s)) * 4;
                if (d[p] !== d[q] || d[p + 1] !== d[q + 1] || d[p + 2] !== d[q + 2]) return false;
              }
            return true;""")

    def cursor(self):
        return self.driver.execute_script("return window.pavo.cursor()")


KEYS = {}


def _fill_keys():
    from selenium.webdriver.common.keys import Keys
    KEYS.update({"RET": Keys.ENTER, "ESC": Keys.ESCAPE, "BS": Keys.BACKSPACE, "TAB": Keys.TAB,
                 "UP": Keys.ARROW_UP, "DOWN": Keys.ARROW_DOWN, "LEFT": Keys.ARROW_LEFT,
                 "RIGHT": Keys.ARROW_RIGHT, "INS": Keys.INSERT, "DEL": Keys.DELETE,
                 "PGUP": Keys.PAGE_UP, "PGDN": Keys.PAGE_DOWN})
    for n in range(1, 11):
        KEYS["F%d" % n] = getattr(Keys, "F%d" % n)


try:
    _fill_keys()
except ImportError:
    pass


def dump_cursor(dump_dir, name):
    """The cursor of a headless dump (NAME.cursor): {"col", "row", "shape"}."""
    with open(os.path.join(dump_dir, name + ".cursor")) as f:
        col, row, shape = (int(v) for v in f.read().split())
    return {"col": col, "row": row, "shape": shape}


def with_cursor(rgb, cursor):
    """The headless dump's picture (which has no cursor) as the page shows it in the visible
    phase: the cursor's cell inverted while the cursor is on."""
    if cursor["shape"] == 0:
        return rgb
    out = bytearray(rgb)
    for y in range(16):
        start = ((cursor["row"] * 16 + y) * WIDTH + cursor["col"] * 8) * 3
        for i in range(start, start + 24):
            out[i] = 255 - out[i]
    return bytes(out)


def differing_pixels(a, b):
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


# --- A WebSocket client of its own, for what no browser sends ---------------------------------

class WsClosed(Exception):
    def __init__(self, code, reason):
        super().__init__("closed %s %r" % (code, reason))
        self.code, self.reason = code, reason


class WsClient:
    """A WebSocket connection to /ws that speaks the stream protocol, and can break the rules."""

    def __init__(self, port, target="/ws", headers=None, origin=True, host=None, tls=False,
                 source="127.0.0.1"):
        """host: the Host header (default the address and port); tls: through TLS, the
        certificate not checked; source: the address the connection comes from."""
        import socket
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=20, source_address=(source, 0))
        if tls:
            self.sock = insecure_tls_context().wrap_socket(self.sock)
        host = host or "127.0.0.1:%d" % port
        key = base64.b64encode(os.urandom(16)).decode()
        lines = ["GET %s HTTP/1.1" % target, "Host: " + host, "Upgrade: websocket",
                 "Connection: Upgrade", "Sec-WebSocket-Key: " + key, "Sec-WebSocket-Version: 13"]
        if origin:
            lines.append("Origin: %s://%s" % ("https" if tls else "http", host))
        lines += headers or []
        self.sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        self.buffer = b""
        head = self._read_until(b"\r\n\r\n")
        self.status = int(head.split(b" ", 2)[1])
        self.waits = 0
        self.messages = []  # (type, body) of the stream protocol
        self.bytes = 0      # WebSocket payload received
        self.frames = 0     # WebSocket messages received

    def _read_until(self, marker):
        while marker not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("connection closed")
            self.buffer += chunk
        head, self.buffer = self.buffer.split(marker, 1)
        return head

    def _read_exactly(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("connection closed")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def send_frame(self, payload, opcode=2, masked=True, fin=True, rsv=0):
        header = bytes([(0x80 if fin else 0) | rsv << 4 | opcode])
        n = len(payload)
        mask_bit = 0x80 if masked else 0
        if n < 126:
            header += bytes([mask_bit | n])
        elif n < 65536:
            header += bytes([mask_bit | 126]) + struct.pack(">H", n)
        else:
            header += bytes([mask_bit | 127]) + struct.pack(">Q", n)
        if masked:
            mask = os.urandom(4)
            payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            header += mask
        self.sock.sendall(header + payload)

    def send_raw(self, data):
        self.sock.sendall(data)

    def key(self, code, shift=False):
        self.send_frame(bytes([0x81]) + struct.pack("<I", 2) + bytes([code, 1 if shift else 0]))

    def text(self, text):
        body = text.encode()
        self.send_frame(bytes([0x82]) + struct.pack("<I", len(body)) + body)

    def read_frame(self):
        """(opcode, payload) of the next message from the server, its fragments joined; a close
        frame raises WsClosed."""
        opcode, payload, fin = self._read_one_frame()
        while not fin:
            _, more, fin = self._read_one_frame()
            payload += more
        return opcode, payload

    def _read_one_frame(self):
        b0, b1 = self._read_exactly(2)
        n = b1 & 0x7F
        if n == 126:
            n = struct.unpack(">H", self._read_exactly(2))[0]
        elif n == 127:
            n = struct.unpack(">Q", self._read_exactly(8))[0]
        payload = self._read_exactly(n)
        opcode = b0 & 0x0F
        if opcode == 8:
            code = struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else None
            raise WsClosed(code, payload[2:].decode(errors="replace"))
        if opcode == 9:  # ping: answer, read on
            self.send_frame(payload, opcode=10)
            return self._read_one_frame()
        return opcode, payload, bool(b0 & 0x80)

    def read_messages(self):
        """One WebSocket message's stream protocol messages, kept and counted."""
        _, payload = self.read_frame()
        self.bytes += len(payload)
        self.frames += 1
        i = 0
        while i + 5 <= len(payload):
            kind = payload[i]
            length = struct.unpack("<I", payload[i + 1:i + 5])[0]
            self.messages.append((kind, payload[i + 5:i + 5 + length]))
            if kind == 0x08:
                self.waits += 1
            i += 5 + length

    def wait_for_program(self, seconds=20):
        """Until the drill program waits for a key once more."""
        before = self.waits
        self.sock.settimeout(seconds)
        while self.waits == before:
            self.read_messages()

    def step(self, step):
        """A step of a key script (key names and "text"), then the wait for the program."""
        if step.startswith('"'):
            self.text(step[1:-1])
        else:
            shift = step.startswith("S-")
            self.key(KEY_CODES[step[2:] if shift else step], shift)
        self.wait_for_program()

    def close_reason(self, seconds=20):
        """Reads on until the server closes; (code, reason), or (None, "") when the connection
        ended without a close frame."""
        self.sock.settimeout(seconds)
        try:
            while True:
                self.read_frame()
        except WsClosed as closed:
            return closed.code, closed.reason
        except (ConnectionError, OSError):
            return None, ""

    def drop(self):
        """The connection cut without a word, as a tablet that left the network."""
        import socket
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


KEY_CODES = {**{"F%d" % n: n for n in range(1, 11)}, "UP": 11, "DOWN": 12, "LEFT": 13, "RIGHT": 14,
             "INS": 15, "DEL": 16, "PGDN": 17, "PGUP": 18, "RET": 19, "ESC": 20, "BS": 21, "TAB": 22}


def insecure_tls_context():
    """TLS that takes any certificate: the tests' servers have self-signed ones."""
    import ssl
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    return context


def self_signed_certificate(directory, name="drill.school.example"):
    """(certificate, key) PEM files of a new self-signed certificate for name and 127.0.0.1."""
    cert, key = os.path.join(directory, "cert.pem"), os.path.join(directory, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=" + name, "-addext", "subjectAltName=DNS:%s,IP:127.0.0.1" % name,
                    "-keyout", key, "-out", cert], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return cert, key


def http_get(port, target, headers=None, tls=False, source="127.0.0.1"):
    """(status, headers dict, body) of a GET; through TLS (any certificate taken) when tls."""
    import http.client
    if tls:
        conn = http.client.HTTPSConnection("127.0.0.1", port, timeout=20, context=insecure_tls_context(),
                                           source_address=(source, 0))
    else:
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=20, source_address=(source, 0))
    conn.request("GET", target, headers=headers or {})
    response = conn.getresponse()
    body = response.read()
    result = (response.status, {k.lower(): v for k, v in response.getheaders()}, body)
    conn.close()
    return result


def grade_records(course_dir):
    """The grade table's records that are not deleted, as dicts (python3-dbfread)."""
    import dbfread
    path = os.path.join(course_dir, "SEITODB.DBF")
    if not os.path.exists(path):
        return []
    return [dict(r) for r in dbfread.DBF(path, encoding="cp932", char_decode_errors="replace")]
