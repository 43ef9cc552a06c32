#!/usr/bin/env python3
"""Captures the fuzz targets' seed corpus from a real engine.

Runs the Debian headless Chromium over --remote-debugging-pipe as the browser
control does (auto-attach, a page with frames, measuring, PNG tiles drawn with
the same options), records every byte the engine sends, and writes:

  corpus/devtools_stream/   the engine's byte stream, cut at message ends
  corpus/screenshot_reply/  each screenshot reply, renumbered as call 1
  corpus/png_tile/          the PNG tiles those replies carry

Run it again when the engine's messages change: tests/fuzz/capture_seeds.py
"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ENGINES = ["/usr/lib/chromium/chromium-headless-shell", "/usr/lib/chromium/chromium"]

PAGE = """<!doctype html><html><head><style>
body { margin: 0; font: 14px sans-serif; }
.g { height: 40px; background: linear-gradient(90deg, #000, #f00, #0f0, #00f, #fff); }
</style></head><body>
<div class=g></div><p>Tiles: text, <b>bold</b>, a gradient and a frame.</p>
<iframe srcdoc="<p style='color:#c60'>frame</p>" width=120 height=40></iframe>
<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" alt="">
</body></html>"""

MEASURE = """(async () => {
  window.scrollTo(0, 0);
  const size = e => e ? [e.scrollWidth, e.scrollHeight] : null;
  return {readyState: document.readyState, body: size(document.body), root: size(document.documentElement)};
})()"""

# Small tiles: a seed should be a few kilobytes.
TILES = [(0, 0, 8, 8), (0, 0, 40, 30), (10, 5, 64, 20), (0, 40, 100, 16), (0, 0, 33, 57), (0, 0, 240, 120)]


class Engine:
    def __init__(self, program):
        self.profile = tempfile.mkdtemp(prefix="pixelpress-seeds-")
        to_engine_r, self.to_engine = os.pipe()
        self.from_engine, from_engine_w = os.pipe()
        flags = ["--headless", "--remote-debugging-pipe", "--no-first-run", "--disable-gpu",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--hide-scrollbars", "--user-data-dir=" + self.profile,
                 "--disable-features=IsolateOrigins,site-per-process"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")

        def child_fds():
            os.dup2(to_engine_r, 3)
            os.dup2(from_engine_w, 4)

        self.process = subprocess.Popen([program] + flags + ["about:blank"], pass_fds=(3, 4),
                                        preexec_fn=child_fds, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_engine_r)
        os.close(from_engine_w)
        self.raw = bytearray()
        self.pending = bytearray()
        self.next_id = 1

    def send(self, method, params=None, session=None):
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.next_id += 1
        os.write(self.to_engine, json.dumps(message).encode() + b"\0")
        return message["id"]

    def read(self, deadline=30):
        """The next message, parsed, with its raw bytes."""
        end = time.time() + deadline
        while b"\0" not in self.pending:
            if time.time() > end:
                raise TimeoutError("the engine did not answer")
            chunk = os.read(self.from_engine, 65536)
            if not chunk:
                raise EOFError("the engine ended")
            self.raw += chunk
            self.pending += chunk
        at = self.pending.index(b"\0")
        raw = bytes(self.pending[:at])
        del self.pending[:at + 1]
        return json.loads(raw), raw

    def wait(self, test):
        while True:
            message, raw = self.read()
            if test(message):
                return message, raw

    def close(self):
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def fresh(folder):
    path = os.path.join(HERE, "corpus", folder)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def main():
    program = next((p for p in ENGINES if os.access(p, os.X_OK)), None)
    if not program:
        sys.exit("no engine installed")
    engine = Engine(program)
    try:
        engine.send("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": True, "flatten": True})
        engine.send("Target.createTarget", {"url": "about:blank"})
        attached, _ = engine.wait(lambda m: m.get("method") == "Target.attachedToTarget"
                                  and m["params"]["targetInfo"]["type"] == "page")
        session = attached["params"]["sessionId"]
        for method in ("Page.enable", "Network.enable", "Inspector.enable", "Runtime.runIfWaitingForDebugger"):
            engine.send(method, session=session)
        engine.send("Emulation.setDeviceMetricsOverride", {"width": 400, "height": 300, "deviceScaleFactor": 1,
                                                           "mobile": False}, session)
        tree_id = engine.send("Page.getFrameTree", session=session)
        tree, _ = engine.wait(lambda m: m.get("id") == tree_id)
        main_frame = tree["result"]["frameTree"]["frame"]["id"]
        url = "data:text/html;base64," + base64.b64encode(PAGE.encode()).decode()
        engine.send("Page.navigate", {"url": url}, session)
        engine.wait(lambda m: m.get("method") == "Page.frameStoppedLoading"
                    and m["params"]["frameId"] == main_frame)
        measure_id = engine.send("Runtime.evaluate", {"expression": MEASURE, "awaitPromise": True,
                                                      "returnByValue": True}, session)
        engine.wait(lambda m: m.get("id") == measure_id)
        replies = []
        for x, y, w, h in TILES:
            shot_id = engine.send("Page.captureScreenshot", {
                "format": "png", "optimizeForSpeed": True, "captureBeyondViewport": y + h > 300,
                "clip": {"x": x, "y": y, "width": w, "height": h, "scale": 1}}, session)
            message, raw = engine.wait(lambda m: m.get("id") == shot_id)
            replies.append((message, raw))
        engine.send("Target.closeTarget", {"targetId": attached["params"]["targetInfo"]["targetId"]})
        try:
            engine.wait(lambda m: m.get("method") == "Target.detachedFromTarget")
        except (TimeoutError, EOFError):
            pass
    finally:
        engine.close()

    stream = fresh("devtools_stream")
    messages = bytes(engine.raw).split(b"\0")[:-1]
    # Cut into pieces of at most 12 KB, each ending with a whole message.
    piece, number = b"", 0
    for message in messages:
        if piece and len(piece) + len(message) + 1 > 12000:
            open(os.path.join(stream, "stream-%02d" % number), "wb").write(piece)
            piece, number = b"", number + 1
        piece += message + b"\0"
    if piece:
        open(os.path.join(stream, "stream-%02d" % number), "wb").write(piece)

    reply_dir, tile_dir = fresh("screenshot_reply"), fresh("png_tile")
    for number, (message, raw) in enumerate(replies):
        renumbered = raw.replace(b'"id":%d' % message["id"], b'"id":1', 1)
        open(os.path.join(reply_dir, "reply-%02d" % number), "wb").write(renumbered)
        png = base64.b64decode(message["result"]["data"])
        open(os.path.join(tile_dir, "tile-%02d.png" % number), "wb").write(png)


if __name__ == "__main__":
    main()
