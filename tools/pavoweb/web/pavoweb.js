// The drill screen in the browser: the stream protocol's messages from the server (see
// platform/frontend/stream_protocol.h) kept as the machine's text cells, graphics plane, palette
// and cursor, composed exactly as the window front end composes them; keys, committed input
// method text and the function-key buttons sent back; the beeper as square waves.
"use strict";

(function () {
  const COLS = 80, ROWS = 25, WIDTH = 640, HEIGHT = 400;
  const CELL_W = 8, CELL_H = 16;
  // Blink as in the window: a cycle of 1.7 s, its first quarter hidden.
  const BLINK_CYCLE_MS = 1700, BLINK_OFF_MS = BLINK_CYCLE_MS / 4;
  const BELL_HZ = 2000, BELL_MS = 100, VOLUME = 0.08;

  const T = { HELLO: 1, CELLS: 2, PALETTE: 3, PIXELS: 4, CURSOR: 5, TONE: 6, BELL: 7, WAITING: 8,
              ATTRS: 9, KEY: 0x81, TEXT: 0x82 };
  const K = { UP: 11, DOWN: 12, LEFT: 13, RIGHT: 14, INSERT: 15, DELETE: 16, ROLL_UP: 17,
              ROLL_DOWN: 18, RETURN: 19, ESCAPE: 20, BACKSPACE: 21, TAB: 22, HOME: 23, CTRL_A: 0x41 };
  const KIND_SINGLE = 0, KIND_WIDE_LEFT = 1, KIND_WIDE_RIGHT = 2;
  const VISIBLE = 0x01, BLINK = 0x02, REVERSE = 0x04, UNDERLINE = 0x08, VERTICAL_LINE = 0x10;
  const MAX_TEXT_BYTES = 256;

  // The page's own words: Japanese, or English when the browser puts English before Japanese.
  const WORDS = {
    ja: {
      screen: "ドリルの画面", input: "答えの入力", keys: "キー",
      ended: "ドリルが終わりました。", stopping: "サーバーが止まりました。",
      full: "席がすべて使われています。しばらくしてからもう一度どうぞ。",
      refused: "サーバーが受け付けないメッセージをページが送りました。",
      failed: "ドリルのプログラムが動きませんでした。", lost: "ドリルとの接続が切れました。",
      again: "ページを読み込み直すと、もう一度始められます。",
      noFont: "画面の文字を読み込めませんでした（{0}）。ページを読み込み直してください。",
    },
    en: {
      screen: "drill screen", input: "answer input", keys: "keys",
      ended: "The drill program has ended.", stopping: "The server is stopping.",
      full: "Every place is in use. Please try again in a few minutes.",
      refused: "The page sent a message the server does not take.",
      failed: "The drill program failed.", lost: "The connection to the drill was lost.",
      again: "Reload the page to start again.",
      noFont: "The screen font could not be loaded ({0}). Reload the page.",
    },
  };
  function pageLanguage() {
    const asked = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ""];
    for (const tag of asked) {
      const primary = String(tag).toLowerCase().split("-")[0];
      if (primary === "ja" || primary === "en") return primary;
    }
    return "ja";
  }
  const LANGUAGE = pageLanguage();
  const words = WORDS[LANGUAGE];
  // Why the server closed the drill's connection, by its close code.
  const CLOSE_WORDS = { 1000: "ended", 1001: "stopping", 1013: "full", 1002: "refused", 1007: "refused",
                        1008: "refused", 1009: "refused", 1011: "failed" };

  const canvas = document.getElementById("screen");
  const typing = document.getElementById("typing");
  const notice = document.getElementById("notice");
  const view = canvas.getContext("2d");
  const plane = document.createElement("canvas");
  plane.width = WIDTH;
  plane.height = HEIGHT;
  const planeContext = plane.getContext("2d");
  const image = planeContext.createImageData(WIDTH, HEIGHT);

  // What the program shows.
  const cells = new Uint8Array(COLS * ROWS * 4);  // b1, b2, attribute, kind
  const pixels = new Uint8Array(WIDTH * HEIGHT);
  const palette = new Uint8Array(16 * 3);
  let graphicsShown = false;
  let cursor = { col: 0, row: 0, shape: 0 };

  let font = null;           // the served font table
  let socket = null;
  let heldBlink = null;      // tests: a fixed blink phase
  let drawScheduled = false;
  let scale = 1;

  // Counters the tests and measurements read.
  const stats = { waits: 0, draws: 0, bytes: 0, lastDrawMs: 0, closed: null, keysSent: 0 };

  document.documentElement.lang = LANGUAGE;
  canvas.setAttribute("aria-label", words.screen);
  typing.setAttribute("aria-label", words.input);
  document.getElementById("keys").setAttribute("aria-label", words.keys);

  // --- The font ----------------------------------------------------------------------------
  // Layout in tools/pavoweb/font_table.h: "PAVOFNT1", then 33 bytes a glyph (width, 16
  // big-endian rows, bit 15 leftmost).
  const GLYPH_BYTES = 33, TRAILS = 189;
  function leadIndex(b) {
    if (b >= 0x81 && b <= 0x9f) return b - 0x81;
    if (b >= 0xe0 && b <= 0xfc) return 31 + b - 0xe0;
    return -1;
  }
  function glyphIndex(b1, b2) {
    if (b2 === 0) return b1;
    const lead = leadIndex(b1);
    if (lead < 0 || b2 < 0x40 || b2 > 0xfc) return -1;
    return 256 + lead * TRAILS + (b2 - 0x40);
  }
  // Raster line y of a glyph, 16 bits, the leftmost pixel in bit 15; 0 for no glyph.
  function glyphRow(index, y) {
    if (index < 0 || !font) return 0;
    const at = 8 + index * GLYPH_BYTES + 1 + y * 2;
    return at + 1 < font.length ? (font[at] << 8) | font[at + 1] : 0;
  }

  // --- Composing the screen (as platform/screen_image.cpp does) -----------------------------

  function blinkVisible() {
    if (heldBlink !== null) return heldBlink;
    return performance.now() % BLINK_CYCLE_MS >= BLINK_OFF_MS;
  }

  function drawGraphics(data) {
    if (!graphicsShown) {
      data.fill(0);
      for (let i = 3; i < data.length; i += 4) data[i] = 255;
      return;
    }
    for (let i = 0, p = 0; i < pixels.length; ++i, p += 4) {
      const c = (pixels[i] & 15) * 3;
      data[p] = palette[c] * 17;
      data[p + 1] = palette[c + 1] * 17;
      data[p + 2] = palette[c + 2] * 17;
      data[p + 3] = 255;
    }
  }

  // Eight pixels of raster line y of one half of a glyph, the attribute applied in the
  // machine's order: blink hides, reverse inverts, underline and vertical line are added.
  function cellLine(index, half, y, attr, blinkOn) {
    let bits = (glyphRow(index, y) >> (8 - half * 8)) & 0xff;
    if ((attr & BLINK) && !blinkOn) bits = 0;
    if (attr & REVERSE) bits = ~bits & 0xff;
    if ((attr & UNDERLINE) && y === CELL_H - 1) bits = 0xff;
    if (attr & VERTICAL_LINE) bits |= 0x80;
    return bits;
  }

  function drawCell(data, col, row, index, half, attr, blinkOn) {
    if (!(attr & VISIBLE)) return;
    const r = attr & 0x40 ? 255 : 0, g = attr & 0x80 ? 255 : 0, b = attr & 0x20 ? 255 : 0;
    for (let y = 0; y < CELL_H; ++y) {
      const bits = cellLine(index, half, y, attr, blinkOn);
      if (!bits) continue;
      let p = ((row * CELL_H + y) * WIDTH + col * CELL_W) * 4;
      for (let x = 0; x < CELL_W; ++x, p += 4) {
        if (bits & (0x80 >> x)) {
          data[p] = r;
          data[p + 1] = g;
          data[p + 2] = b;
        }
      }
    }
  }

  const kind = (col, row) => cells[(row * COLS + col) * 4 + 3];

  // A two-column character is drawn from its left cell across both cells in the left cell's
  // attribute; a lone right half shows only its attribute's reverse, underline and line.
  function drawText(data, blinkOn) {
    for (let row = 0; row < ROWS; ++row) {
      for (let col = 0; col < COLS; ++col) {
        const at = (row * COLS + col) * 4;
        const b1 = cells[at], b2 = cells[at + 1], attr = cells[at + 2], k = cells[at + 3];
        if (k === KIND_WIDE_RIGHT) {
          const partOfLeft = col > 0 && kind(col - 1, row) === KIND_WIDE_LEFT;
          if (!partOfLeft) drawCell(data, col, row, -1, 0, attr, blinkOn);
          continue;
        }
        const index = glyphIndex(b1, k === KIND_SINGLE ? 0 : b2);
        drawCell(data, col, row, index, 0, attr, blinkOn);
        const hasRight = col + 1 < COLS && kind(col + 1, row) === KIND_WIDE_RIGHT;
        if (k === KIND_WIDE_LEFT && hasRight) drawCell(data, col + 1, row, index, 1, attr, blinkOn);
      }
    }
  }

  // The cursor, while it is on: its cell inverted, blinking with the text.
  function drawCursor(data) {
    if (cursor.shape === 0) return;
    for (let y = 0; y < CELL_H; ++y) {
      let p = ((cursor.row * CELL_H + y) * WIDTH + cursor.col * CELL_W) * 4;
      for (let x = 0; x < CELL_W; ++x, p += 4) {
        data[p] = 255 - data[p];
        data[p + 1] = 255 - data[p + 1];
        data[p + 2] = 255 - data[p + 2];
      }
    }
  }

  function draw() {
    drawScheduled = false;
    const data = image.data;
    const blinkOn = blinkVisible();
    drawGraphics(data);
    drawText(data, blinkOn);
    if (blinkOn) drawCursor(data);
    planeContext.putImageData(image, 0, 0);
    view.imageSmoothingEnabled = false;
    view.drawImage(plane, 0, 0, canvas.width, canvas.height);
    stats.draws += 1;
    stats.lastDrawMs = performance.now();
    if (window.pavo.afterDraw) window.pavo.afterDraw();
  }

  function scheduleDraw() {
    if (drawScheduled) return;
    drawScheduled = true;
    setTimeout(draw, 0);
  }

  // The canvas holds the screen at the largest whole scale that fits (in device pixels). It is
  // shown at that scale, crisp, when that is 2 or more; below, where a whole scale would leave
  // much of a phone's width empty, it is stretched to the whole room there is.
  function fitToWindow() {
    const dpr = window.devicePixelRatio || 1;
    const box = canvas.parentElement.getBoundingClientRect();
    const fit = Math.min((box.width * dpr) / WIDTH, (box.height * dpr) / HEIGHT);
    scale = Math.max(1, Math.floor(fit));
    canvas.width = WIDTH * scale;
    canvas.height = HEIGHT * scale;
    const shown = (fit >= 2 ? scale : fit) / dpr;
    canvas.style.width = WIDTH * shown + "px";
    canvas.style.height = HEIGHT * shown + "px";
    placeTyping();
    draw();
  }

  // The input field over the caret, so the input method's text and window appear there.
  function placeTyping() {
    const rect = canvas.getBoundingClientRect();
    const box = canvas.parentElement.getBoundingClientRect();
    const cellW = rect.width / COLS, cellH = rect.height / ROWS;
    typing.style.left = rect.left - box.left + cursor.col * cellW + "px";
    typing.style.top = rect.top - box.top + cursor.row * cellH + "px";
    typing.style.height = cellH + "px";
    typing.style.fontSize = Math.max(8, Math.floor(cellH * 0.8)) + "px";
  }

  setInterval(() => { if (heldBlink === null) scheduleDraw(); }, BLINK_OFF_MS / 4);

  // --- Messages from the program -----------------------------------------------------------

  function hello() {
    cells.fill(0);
    pixels.fill(0);
    palette.fill(0);
    graphicsShown = false;
    cursor = { col: 0, row: 0, shape: 0 };
  }

  // Runs of cells: row, column, count, then bytesPerCell bytes a cell, put at the cell's
  // offset within its four bytes (0: the whole cell, 2: its attribute).
  function takeRuns(body, bytesPerCell, offset) {
    let i = 0;
    while (i + 3 <= body.length) {
      const row = body[i], col = body[i + 1], count = body[i + 2];
      i += 3;
      if (row >= ROWS || col + count > COLS || i + count * bytesPerCell > body.length) return;
      for (let k = 0; k < count; ++k, i += bytesPerCell)
        cells.set(body.subarray(i, i + bytesPerCell), (row * COLS + col + k) * 4 + offset);
    }
  }

  function takePixels(body, dv) {
    if (body.length < 8) return;
    const x = dv.getUint16(0, true), y = dv.getUint16(2, true);
    const w = dv.getUint16(4, true), h = dv.getUint16(6, true);
    const rowBytes = (w + 1) >> 1;
    if (x + w > WIDTH || y + h > HEIGHT || body.length < 8 + rowBytes * h) return;
    for (let r = 0; r < h; ++r) {
      const src = 8 + r * rowBytes;
      let dst = (y + r) * WIDTH + x;
      for (let c = 0; c < w; ++c, ++dst) {
        const byte = body[src + (c >> 1)];
        pixels[dst] = c & 1 ? byte & 15 : byte >> 4;
      }
    }
  }

  function takeMessage(type, body, dv) {
    switch (type) {
      case T.HELLO: hello(); break;
      case T.CELLS: takeRuns(body, 4, 0); break;
      case T.ATTRS: takeRuns(body, 1, 2); break;
      case T.PALETTE:
        if (body.length >= 49) {
          graphicsShown = body[0] === 1;
          palette.set(body.subarray(1, 49));
        }
        break;
      case T.PIXELS: takePixels(body, dv); break;
      case T.CURSOR:
        if (body.length >= 3) {
          cursor = { col: Math.min(body[0], COLS - 1), row: Math.min(body[1], ROWS - 1), shape: body[2] };
          placeTyping();
        }
        break;
      case T.TONE: if (body.length >= 8) sound.tone(dv.getUint32(0, true), dv.getUint32(4, true) / 100); break;
      case T.BELL: if (body.length >= 4) sound.bell(dv.getUint32(0, true)); break;
      case T.WAITING: stats.waits += 1; break;
      default: break;  // unknown types are skipped
    }
  }

  function takeStream(buffer) {
    const bytes = new Uint8Array(buffer);
    stats.bytes += bytes.length;
    let i = 0;
    while (i + 5 <= bytes.length) {
      const type = bytes[i];
      const length = new DataView(buffer, i + 1, 4).getUint32(0, true);
      if (i + 5 + length > bytes.length) break;
      const body = bytes.subarray(i + 5, i + 5 + length);
      takeMessage(type, body, new DataView(buffer, i + 5, length));
      i += 5 + length;
    }
    scheduleDraw();
  }

  // --- Sound -------------------------------------------------------------------------------
  // Square waves through Web Audio, allowed once the student has touched the page. Events are
  // placed on the audio clock at the program's spacing, a little behind, so a melody keeps
  // its rhythm even when messages arrive unevenly.
  const sound = (function () {
    const LEAD_S = 0.05, MAX_AHEAD_S = 0.3;
    let audio = null, oscillator = null, offset = null;

    // A browser that refuses sound (no Web Audio, a context that throws or cannot resume)
    // leaves the drill silent, never without its keys.
    let refused = false;
    function unlock() {
      if (refused) return;
      try {
        if (audio) {
          if (audio.state === "suspended") Promise.resolve(audio.resume()).catch(() => {});
          return;
        }
        const Context = window.AudioContext || window.webkitAudioContext;
        if (Context) audio = new Context();
      } catch (err) {
        refused = true;
        audio = null;
      }
    }

    function guarded(play) {
      return (...args) => {
        if (!audio) return;
        try {
          play(...args);
        } catch (err) {
          refused = true;
          audio = null;
          oscillator = null;
        }
      };
    }

    function at(timeMs) {
      const program = timeMs / 1000;
      let when = offset === null ? -1 : program + offset;
      if (when < audio.currentTime || when > audio.currentTime + MAX_AHEAD_S) {
        offset = audio.currentTime + LEAD_S - program;
        when = program + offset;
      }
      return when;
    }

    function stop(when) {
      if (!oscillator) return;
      oscillator.stop(when);
      oscillator = null;
    }

    function start(frequency, when, until) {
      const gain = audio.createGain();
      gain.gain.value = VOLUME;
      gain.connect(audio.destination);
      const o = audio.createOscillator();
      o.type = "square";
      o.frequency.setValueAtTime(frequency, when);
      o.connect(gain);
      o.start(when);
      if (until) o.stop(until);
      return o;
    }

    return {
      unlock,
      tone: guarded((timeMs, frequency) => {
        const when = at(timeMs);
        if (frequency === 0) {
          stop(when);
        } else if (oscillator) {
          oscillator.frequency.setValueAtTime(frequency, when);
        } else {
          oscillator = start(frequency, when, 0);
        }
      }),
      bell: guarded((timeMs) => {
        const when = at(timeMs);
        start(BELL_HZ, when, when + BELL_MS / 1000);
      }),
    };
  })();

  // --- Keys and text to the program --------------------------------------------------------

  function send(type, body) {
    if (!socket || socket.readyState !== WebSocket.OPEN) return;
    const message = new Uint8Array(5 + body.length);
    message[0] = type;
    new DataView(message.buffer).setUint32(1, body.length, true);
    message.set(body, 5);
    socket.send(message);
  }

  function sendKey(key, shift) {
    send(T.KEY, new Uint8Array([key, shift ? 1 : 0]));
    stats.keysSent += 1;
  }

  // Committed text, in pieces of at most 256 bytes that never cut a character.
  function sendText(text) {
    const encoder = new TextEncoder();
    let piece = "";
    for (const ch of text) {
      if (ch < " " || (ch >= "\x7f" && ch <= "\x9f")) continue;  // controls are keys, not text
      if (encoder.encode(piece + ch).length > MAX_TEXT_BYTES) {
        send(T.TEXT, encoder.encode(piece));
        piece = "";
      }
      piece += ch;
    }
    if (piece) send(T.TEXT, encoder.encode(piece));
  }

  const NAMED_KEYS = {
    ArrowUp: K.UP, ArrowDown: K.DOWN, ArrowLeft: K.LEFT, ArrowRight: K.RIGHT,
    Insert: K.INSERT, Delete: K.DELETE, PageDown: K.ROLL_UP, PageUp: K.ROLL_DOWN,
    Enter: K.RETURN, Escape: K.ESCAPE, Backspace: K.BACKSPACE, Tab: K.TAB, Home: K.HOME,
  };

  // The key of a keydown event, or 0 when it is typed text (left to the input field).
  function keyOf(e) {
    if (/^F([1-9]|10)$/.test(e.key)) return Number(e.key.slice(1));
    if (NAMED_KEYS[e.key]) return NAMED_KEYS[e.key];
    if (e.ctrlKey && !e.altKey && /^[a-zA-Z]$/.test(e.key)) return K.CTRL_A + e.key.toUpperCase().charCodeAt(0) - 65;
    return 0;
  }

  let composing = false;

  typing.addEventListener("keydown", (e) => {
    sound.unlock();
    if (e.isComposing || composing || e.keyCode === 229) return;  // the input method's
    const key = keyOf(e);
    if (!key) return;
    e.preventDefault();
    sendKey(key, e.shiftKey);
  });
  typing.addEventListener("compositionstart", () => { composing = true; });
  typing.addEventListener("compositionend", (e) => {
    composing = false;
    if (e.data) sendText(e.data);
    typing.value = "";
  });
  typing.addEventListener("input", (e) => {
    if (e.isComposing || composing) return;
    if (e.data) sendText(e.data);
    typing.value = "";
  });

  function focusTyping() { typing.focus({ preventScroll: true }); }
  canvas.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    sound.unlock();
    focusTyping();
  });
  for (const button of document.querySelectorAll("#keys button")) {
    button.addEventListener("pointerdown", (e) => {
      e.preventDefault();  // the input field keeps the focus
      sound.unlock();
      sendKey(Number(button.dataset.key), false);
    });
  }

  // --- The connection ----------------------------------------------------------------------

  function showNotice(text) {
    notice.textContent = text;
    notice.hidden = false;
  }

  function connect() {
    // Beside the page, as its other files: the class's path comes before it.
    const address = new URL("ws" + location.search, location.href);
    address.protocol = location.protocol === "https:" ? "wss:" : "ws:";
    socket = new WebSocket(address.href);
    socket.binaryType = "arraybuffer";
    socket.onmessage = (e) => { if (e.data instanceof ArrayBuffer) takeStream(e.data); };
    socket.onclose = (e) => {
      stats.closed = { code: e.code, reason: e.reason };
      showNotice(words[CLOSE_WORDS[e.code] || "lost"] + " " + words.again);
    };
  }

  async function start() {
    try {
      const response = await fetch("font.bin" + location.search, { cache: "force-cache" });
      if (!response.ok) throw new Error(String(response.status));
      font = new Uint8Array(await response.arrayBuffer());
    } catch (err) {
      showNotice(words.noFont.replace("{0}", err.message));
      return;
    }
    window.addEventListener("resize", fitToWindow);
    fitToWindow();
    focusTyping();
    connect();
  }

  // For the tests and measurements: the state, the counters, a fixed blink phase, a function
  // called after every drawing.
  window.pavo = {
    stats,
    afterDraw: null,
    cursor: () => ({ ...cursor }),
    scale: () => scale,
    language: LANGUAGE,
    holdBlink(visible) { heldBlink = visible === null ? null : !!visible; draw(); },
    draw,
  };

  start();
})();
