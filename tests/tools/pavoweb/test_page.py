"""The page on a phone held upright, a tablet and a desktop: the screen as wide as there is room
for, every key on the screen; keys reaching the drill when the browser refuses sound; the page's
words in Japanese, or in English for a browser that asks for it; its icon.
"""

import os
import shutil
import tempfile
import unittest

import web_harness as h

SHOTS = os.environ.get("PAVOWEB_SHOTS", "")  # a directory for screenshots to look at, if given

# (name, CSS width and height, device pixel ratio, mobile)
DEVICES = [("phone", 390, 844, 3, True), ("phone-1x", 390, 844, 1, True), ("tablet", 820, 1180, 2, True),
           ("desktop", 1400, 1000, 1, False)]


class PageTest(h.WithGradedCourses):
    def setUp(self):
        self.dir = h.copy_course_dir(self.courses)
        self.server = h.Server(self.dir)
        self.drivers = []

    def tearDown(self):
        try:
            for d in self.drivers:
                h.close_browser(d)
            self.assertTrue(self.server.wait_no_children(), "drill programs left behind")
        finally:
            self.server.stop()
            shutil.rmtree(self.dir, ignore_errors=True)

    def browser(self, flags=(), before_load=None):
        driver = h.chromium(flags=flags)
        self.drivers.append(driver)
        if before_load:
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": before_load})
        return driver

    def shot(self, driver, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            driver.save_screenshot(os.path.join(SHOTS, name + ".png"))


class Fits(PageTest):
    def test_the_screen_fills_the_width_and_every_key_is_on_the_screen(self):
        driver = self.browser()
        for name, width, height, ratio, mobile in DEVICES:
            with self.subTest(name):
                driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile})
                page = h.Page(driver, self.server.url)
                page.step("DOWN")
                layout = driver.execute_script("""
                    const c = document.getElementById('screen').getBoundingClientRect();
                    const keys = [...document.querySelectorAll('#keys button')].map(b => {
                      const r = b.getBoundingClientRect();
                      return [b.textContent, r.left, r.top, r.right, r.bottom];
                    });
                    return {canvas: [c.left, c.top, c.width, c.height], keys,
                            view: [innerWidth, innerHeight]};""")
                self.shot(driver, "page-" + name)
                left, top, w, hgt = layout["canvas"]
                view_w, view_h = layout["view"]
                self.assertAlmostEqual(w / hgt, 640 / 400, places=2)
                self.assertLessEqual(w, view_w + 0.5)
                if name.startswith("phone"):
                    self.assertGreaterEqual(w, view_w - 1, "the phone's width is not filled")
                else:  # room for twice the screen or more: a whole multiple, crisp
                    self.assertEqual(w * ratio % 640, 0, "not a whole multiple")
                    self.assertGreaterEqual(w * ratio, 1280)
                self.assertEqual(len(layout["keys"]), 19)
                for label, kl, kt, kr, kb in layout["keys"]:
                    self.assertGreaterEqual(kl, 0, label)
                    self.assertLessEqual(kr, view_w + 0.5, label)
                    self.assertLessEqual(kb, view_h + 0.5, label)
                    self.assertGreaterEqual(kt, top + hgt - 0.5, label + " lies over the screen")
                self.assertEqual(driver.execute_script(
                    "return document.getElementById('screen').width"), 640 * page.driver.execute_script(
                        "return window.pavo.scale()"))

    def test_a_button_sends_its_key(self):
        driver = self.browser()
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        page = h.Page(driver, self.server.url)
        before = page.stats()["keysSent"]
        from selenium.webdriver.common.by import By
        driver.find_element(By.CSS_SELECTOR, '#keys button[data-key="12"]').click()  # DOWN
        page.wait_for_program()
        self.assertEqual(page.stats()["keysSent"], before + 1)


class NoSound(PageTest):
    REFUSING = {
        "a context that throws": "window.AudioContext = function () { throw new Error('no audio'); };"
                                 "window.webkitAudioContext = window.AudioContext;",
        "no Web Audio at all": "delete window.AudioContext; delete window.webkitAudioContext;",
        "a context whose sounds throw": """
            window.AudioContext = class { constructor() { this.state = 'running'; this.currentTime = 0; }
              resume() { return Promise.reject(new Error('no')); }
              createGain() { throw new Error('no gain'); }
              createOscillator() { throw new Error('no oscillator'); } };""",
    }

    def test_keys_and_buttons_reach_the_drill_without_sound(self):
        for name, script in self.REFUSING.items():
            with self.subTest(name):
                driver = self.browser(before_load=script)
                page = h.Page(driver, self.server.url)
                for step in ["RET", "RET", '"Taro"', "RET", "ESC"]:  # the bell and tones on the way
                    page.step(step)
                from selenium.webdriver.common.by import By
                driver.find_element(By.CSS_SELECTOR, '#keys button[data-key="12"]').click()
                page.wait_for_program()
                self.assertIsNone(page.stats()["closed"])
                h.close_browser(driver)
                self.drivers.remove(driver)
                self.assertTrue(self.server.wait_no_children())


class Words(PageTest):
    def test_the_pages_words_in_the_browsers_language(self):
        cases = [("ja", "ja", "サーバーが止まりました。"), ("en-US,en", "en", "The server is stopping."),
                 ("fr-FR,ja", "ja", "サーバーが止まりました。"), ("fr-FR,en", "en", "The server is stopping.")]
        for accept, language, stopped in cases:
            with self.subTest(accept):
                driver = self.browser(flags=("--lang=" + accept.split(",")[0], "--accept-lang=" + accept))
                h.Page(driver, self.server.url)
                self.assertEqual(driver.execute_script("return window.pavo.language"), language)
                self.assertEqual(driver.execute_script("return document.documentElement.lang"), language)
                self.server.stop()
                notice = driver.execute_script("""
                    const n = document.getElementById('notice');
                    return new Promise(done => {
                      const look = () => n.hidden ? setTimeout(look, 50) : done(n.textContent);
                      look(); });""")
                self.assertTrue(notice.startswith(stopped), notice)
                self.shot(driver, "notice-" + language)
                h.close_browser(driver)
                self.drivers.remove(driver)
                self.server = h.Server(self.dir)

    def test_the_icon_is_served(self):
        driver = self.browser()
        h.Page(driver, self.server.url)
        status = driver.execute_script(
            "return fetch('favicon.ico').then(r => r.status + ' ' + r.headers.get('content-type'))")
        self.assertEqual(status, "200 image/x-icon")


if __name__ == "__main__":
    unittest.main()
