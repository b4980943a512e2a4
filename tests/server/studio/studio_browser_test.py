#!/usr/bin/env python3
"""The studio console in headless chromium, against a real hashroom-server on 127.0.0.1.

Signs in (after a wrong password), creates projects, a placement, a cross-promoted title with an
uploaded creative, checks that the game's sync endpoints hand them out, sends a batch of analytics
events and reads the chart's numbers; a missing form token and a too-large upload are refused.
Exit 77 (skipped) when chromium, its driver or Selenium are missing.
"""

import argparse
import datetime
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request
import zlib

SKIP = 77

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    webdriver = None

PASSWORD = "correct horse battery staple"


def png_bytes(width=96, height=64, rgb=(47, 111, 223)):
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class StudioInBrowser(unittest.TestCase):
    server = None
    screenshots = None

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="hr_studio_browser_")
        data = os.path.join(cls.folder, "data")

        def admin(*words, stdin=None):
            return subprocess.run([cls.server, "--data-dir", data, "admin", *words], input=stdin,
                                  capture_output=True, text=True, check=True).stdout

        cls.signature = admin("create-account", "studio").strip().splitlines()[0]
        admin("console-user", "alice", stdin=PASSWORD + "\n")
        cls.log = open(os.path.join(cls.folder, "server.log"), "w+")
        port_file = os.path.join(cls.folder, "port")
        cls.process = subprocess.Popen(
            [cls.server, "--data-dir", data, "serve", "--port", "0", "--port-file", port_file, "--quiet",
             "--studio", "on", "--studio-listen", "127.0.0.1:0"], stderr=cls.log)
        deadline = time.time() + 20
        cls.console_port = None
        while time.time() < deadline and (cls.console_port is None or not os.path.exists(port_file)):
            cls.log.seek(0)
            m = re.search(r"studio console on port (\d+)", cls.log.read())
            if m:
                cls.console_port = int(m.group(1))
            time.sleep(0.05)
        if cls.console_port is None or not os.path.exists(port_file):
            cls.log.seek(0)
            raise RuntimeError("the server did not start: " + cls.log.read())
        with open(port_file) as f:
            cls.game_port = int(f.read().strip())
        cls.console = f"http://127.0.0.1:{cls.console_port}"

        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for arg in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--window-size=1280,1000",
                    "--disable-gpu", f"--user-data-dir={os.path.join(cls.folder, 'profile')}"):
            options.add_argument(arg)
        cls.browser = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        cls.browser.implicitly_wait(5)

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "browser", None):
            cls.browser.quit()
        if getattr(cls, "process", None):
            cls.process.send_signal(signal.SIGTERM)
            cls.process.wait(timeout=15)
        if getattr(cls, "log", None):
            cls.log.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    # helpers
    def open(self, path):
        self.browser.get(self.console + path)

    def shot(self, name):
        if self.screenshots:
            os.makedirs(self.screenshots, exist_ok=True)
            height = self.browser.execute_script("return document.body.scrollHeight")
            self.browser.set_window_size(1280, max(700, min(height + 160, 3200)))
            self.browser.save_screenshot(os.path.join(self.screenshots, name + ".png"))
            self.browser.set_window_size(1280, 1000)

    def fill(self, form_id, **fields):
        form = self.browser.find_element(By.ID, form_id)
        for name, value in fields.items():
            element = form.find_element(By.NAME, name)
            if element.tag_name == "select":
                Select(element).select_by_value(value)
            else:
                element.clear()
                element.send_keys(value)
        return form

    def submit(self, element):
        """Submits (a form) or clicks (a button) and waits for the next page to replace this one."""
        page = self.browser.find_element(By.TAG_NAME, "html")
        if element.tag_name == "form":
            element.submit()
        else:
            element.click()
        def replaced(_):
            # The driver may answer for a node of the page being replaced with an inspector error
            # instead of a stale reference: both mean the old page is gone.
            try:
                page.is_enabled()
                return False
            except WebDriverException:
                return True

        WebDriverWait(self.browser, 20).until(replaced)

    def game(self, path, form):
        body = urllib.parse.urlencode(form).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{self.game_port}/{path}", data=body,
                                         headers={"Content-Type": "application/x-www-form-urlencoded"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, answer.read()

    def error_text(self):
        return self.browser.find_element(By.ID, "error").text

    # the scenario, in order: each step builds on the last
    def test_console(self):
        # A wrong password is refused with a clear message, then the right one signs in.
        self.open("/studio/")
        self.shot("signin")
        self.submit(self.fill("signin-form", user="alice", password="not the password"))
        self.assertIn("Wrong user name or password.", self.error_text())
        self.submit(self.fill("signin-form", user="alice", password=PASSWORD))
        self.assertIn("/studio/projects", self.browser.current_url)

        # A project with a placement, and a second title with a creative and a promo text.
        self.submit(self.fill("new-project", id="37", name="Hashroom", account="studio"))
        self.assertIn("Project created.", self.browser.find_element(By.ID, "notice").text)
        self.submit(self.fill("add-placement", platform="Google", placement="MainMenu", type="Both", use="1"))
        self.assertIn("MainMenu", self.browser.find_element(By.ID, "placements").text)

        self.open("/studio/projects")
        self.submit(self.fill("new-project", id="38", name="Crate Cascade", account="studio", category="Puzzle"))
        form = self.browser.find_element(By.ID, "promo-message")
        form.send_keys("Stack the crates before they fall!")
        self.submit(self.browser.find_element(By.ID, "add-promo"))
        self.assertIn("Stack the crates", self.browser.find_element(By.ID, "promo-texts").text)

        icon = os.path.join(self.folder, "icon.png")
        with open(icon, "wb") as f:
            f.write(png_bytes())
        Select(self.browser.find_element(By.ID, "creative-type")).select_by_value("1")
        self.browser.find_element(By.ID, "creative-file").send_keys(icon)
        self.assertTrue(self.browser.find_elements(By.CSS_SELECTOR, "#creative-preview img"), "local preview before upload")
        self.submit(self.browser.find_element(By.ID, "upload"))
        self.assertIn("Creative uploaded.", self.browser.find_element(By.ID, "notice").text)
        preview = self.browser.find_element(By.CSS_SELECTOR, "#creatives img")
        self.assertGreater(self.browser.execute_script("return arguments[0].naturalWidth", preview), 0,
                           "the uploaded image shows in the page")
        self.shot("title")

        # A file over the limit is refused with the limit named; the page says what to do.
        big = os.path.join(self.folder, "big.png")
        with open(big, "wb") as f:
            f.write(png_bytes() + b"\0" * (9 << 20))
        self.browser.find_element(By.ID, "creative-file").send_keys(big)
        self.submit(self.browser.find_element(By.ID, "upload"))
        self.assertIn("at most 8 MiB", self.error_text())

        self.open("/studio/project?id=37")
        self.browser.find_element(By.ID, "promoted").send_keys("38")
        self.submit(self.browser.find_element(By.ID, "save-promoted"))
        self.assertEqual(self.browser.find_element(By.ID, "promoted").get_attribute("value"), "38")
        self.shot("project")

        # A change whose form lost its token is refused and changes nothing.
        self.browser.execute_script(
            "const f = document.getElementById('add-placement'); f.querySelector('[name=csrf]').remove();")
        self.submit(self.fill("add-placement", platform="Google", placement="LevelFailed", type="Network", use="2"))
        self.assertIn("security token", self.error_text())
        self.open("/studio/project?id=37")
        self.assertNotIn("LevelFailed", self.browser.find_element(By.ID, "placements").text)

        # The game's sync receives what the console saved.
        sig = self.signature
        _, body = self.game("pb/fetchadplacements.php", {"Signature": sig, "ProjectId": "37", "Platform": "Google"})
        self.assertEqual(json.loads(body)["Data"], [{"Placement": "MainMenu", "PlacementType": "Both", "Use": 1}])
        _, body = self.game("pelworthads/scripts/fetchcpproject.php",
                            {"Signature": sig, "ProjectId": "37", "Platform": "Google", "Brand": "Amberfield",
                             "Category": "Action"})
        projects, texts = body.decode().split("\n")
        self.assertEqual(json.loads(projects)["Data"], [{"Id": 38}])
        self.assertEqual(json.loads(texts)["Data"][0]["PromoMessage"], "Stack the crates before they fall!")
        _, body = self.game("pelworthads/scripts/fetchcpadurl.php",
                            {"Signature": sig, "Platform": "Google", "Count": "1", "ProjectId1": "38"})
        creative = json.loads(body)["Data"][0]
        self.assertEqual(creative["AdType"], 1)
        with urllib.request.urlopen(f"http://127.0.0.1:{self.game_port}/pelworthads/ads/{creative['FileLink']}") as a:
            self.assertEqual(a.read(), png_bytes())

        # A batch of analytics events shows up in the charts.
        today = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
        stamp = today + "T12:00:00.000Z"

        def event(name, **params):
            return {"time": stamp, "event": name, "params": params}

        for player, session, events in [
            ("p1", "s1", [event("progression", status="Start", progression01="1"),
                          event("progression", status="Complete", progression01="1"),
                          event("ad", action="Show", adType="Interstitial", adSdkName="mediation", adPlacement="x"),
                          event("ad", action="RewardReceived", adType="RewardedVideo", adSdkName="mediation",
                                adPlacement="x")]),
            ("p2", "s2", [event("progression", status="Start", progression01="1"),
                          event("ad", action="Show", adType="Banner", adSdkName="pelworthadicon", adPlacement="Crate"),
                          event("ad", action="Clicked", adType="Banner", adSdkName="pelworthadicon",
                                adPlacement="Crate")]),
            ("p1", "s3", [event("progression", status="Start", progression01="2")]),
        ]:
            status, body = self.game("pb/sendanalytics.php",
                                     {"Signature": sig, "ProjectId": "37", "Platform": "Google", "Player": player,
                                      "Session": session, "Events": json.dumps(events)})
            self.assertEqual(status, 200)
            self.assertEqual(json.loads(body)["Accepted"], len(events))
        self.open(f"/studio/analytics?project=37&from={today}&to={today}")
        totals = {k: self.browser.find_element(By.ID, "total-" + k).text
                  for k in ("players", "sessions", "starts", "completes", "impressions-Interstitial",
                            "impressions-Banner", "rewarded", "promo-clicks")}
        self.assertEqual(totals, {"players": "2", "sessions": "3", "starts": "3", "completes": "1",
                                  "impressions-Interstitial": "1", "impressions-Banner": "1", "rewarded": "1",
                                  "promo-clicks": "1"})
        week_ago = (datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(days=6)).strftime("%Y-%m-%d")
        self.open(f"/studio/analytics?project=37&from={week_ago}&to={today}")
        self.shot("analytics")

        # Rotating the signature shows the new one once; the old one stops working.
        self.open("/studio/accounts")
        self.browser.execute_script("window.confirm = () => true;")
        self.submit(self.browser.find_element(By.ID, "rotate-studio"))
        fresh = self.browser.find_element(By.ID, "signature").text
        self.assertRegex(fresh, r"^[0-9a-f]{40}$")
        self.shot("accounts")
        _, body = self.game("pb/fetchproject.php", {"Signature": sig, "ProjectId": "37", "Platform": "Google"})
        self.assertEqual(body, b"Sorry, invalid request.")
        _, body = self.game("pb/fetchproject.php", {"Signature": fresh, "ProjectId": "37", "Platform": "Google"})
        self.assertIn(b"ShowAds", body)

        self.open("/studio/audit")
        audit = self.browser.find_element(By.ID, "audit").text
        for action in ("sign in", "create project", "save placement", "upload creative", "rotate signature"):
            self.assertIn(action, audit)
        self.assertNotIn(fresh, audit)
        self.shot("audit")
        self.open("/studio/projects")
        self.shot("projects")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--screenshots")
    args, rest = parser.parse_known_args()
    missing = [name for name in ("chromium", "chromedriver") if not shutil.which(name)]
    if webdriver is None:
        missing.append("python3-selenium")
    if missing:
        print("skipped: the browser test needs " + ", ".join(missing) +
              " (apt-get install chromium chromium-driver python3-selenium)")
        return SKIP
    StudioInBrowser.server = args.server
    StudioInBrowser.screenshots = args.screenshots
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
