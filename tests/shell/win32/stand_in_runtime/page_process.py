"""The test's end of the stand-in web-view runtime: the Node process that runs the page
(stand_in_page.mjs), and a folder holding a copy of lorvane.exe with the stand-in loader
beside it, where the program loads it from.

    page = PageProcess()             # listening on loopback
    env = dict(env, **page.env())    # the runtime finds the page through this
    ...
    page.wait_for(lambda m: m["t"] == "loaded")
    page.journal()                   # what the program called, in order
"""

import json
import os
import queue
import shutil
import subprocess
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
NODE = shutil.which("node") or "/usr/bin/node"


def program_folder(folder, lorvane, loader, beside=()):
    """Copies lorvane.exe, the stand-in loader and any other `beside` files into `folder`;
    returns the program's path."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(lorvane, folder / "lorvane.exe")
    shutil.copy(loader, folder / "WebView2Loader.dll")
    for path in beside:
        shutil.copy(path, folder / Path(path).name)
    return folder / "lorvane.exe"


class PageProcess:
    def __init__(self):
        self.process = subprocess.Popen(
            [NODE, "--experimental-vm-modules", "--no-warnings", str(HERE / "stand_in_page.mjs")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1)
        self.messages = []  # everything it printed, in order
        self.lock = threading.Lock()
        self.arrived = threading.Condition(self.lock)
        self.errors = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()
        self.port = self.wait_for(lambda m: m["t"] == "listening", timeout=30)["port"]
        self._next_eval = 0

    def _read(self):
        for line in self.process.stdout:
            try:
                message = json.loads(line)
            except ValueError:
                message = {"t": "page-error", "text": "not JSON: " + line.strip()}
            with self.arrived:
                self.messages.append(message)
                self.arrived.notify_all()

    def _read_errors(self):
        for line in self.process.stderr:
            self.errors.append(line.rstrip())

    def env(self):
        return {"LORVANE_STAND_IN_PORT": str(self.port)}

    def send(self, message):
        self.process.stdin.write(json.dumps(message) + "\n")
        self.process.stdin.flush()

    def wait_for(self, predicate, timeout=60, start=0, what=None):
        """The first message from index `start` on that `predicate` accepts."""
        deadline = time.monotonic() + timeout
        seen = start
        with self.arrived:
            while True:
                for message in self.messages[seen:]:
                    if predicate(message):
                        return message
                seen = len(self.messages)
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"the page process never reported {what or predicate}; "
                                         f"last messages: {[str(m)[:300] for m in self.messages[-8:]]}; "
                                         f"stderr: {self.errors[-5:]}")
                self.arrived.wait(left)

    def mark(self):
        """An index for wait_for's `start`: only what arrives from now on."""
        with self.lock:
            return len(self.messages)

    def journal(self, start=0):
        with self.lock:
            return [m["line"] for m in self.messages[start:] if m["t"] == "journal"]

    def faults(self):
        return [line for line in self.journal() if line.startswith("fault ")]

    def page_errors(self):
        with self.lock:
            return [m["text"] for m in self.messages if m["t"] == "page-error"]

    def evaluate(self, code, timeout=30):
        """Evaluates `code` in the page's window and returns its (JSON) value."""
        self._next_eval += 1
        ident = self._next_eval
        start = self.mark()
        self.send({"t": "eval", "id": ident, "code": code})
        answer = self.wait_for(lambda m: m["t"] == "evaluated" and m["id"] == ident, timeout=timeout, start=start)
        if answer["error"]:
            raise AssertionError(f"{code}: {answer['error']}")
        return answer["value"]

    def exchanges(self, start=0):
        """The page's requests and the program's answers, matched by tag, from the message
        at `start` on (one document's: tags start again with each): [(request, answer or None)]."""
        with self.lock:
            recent = self.messages[start:]
        sent = [m["data"] for m in recent if m["t"] == "sent" and isinstance(m["data"], str)]
        posted = [m["data"] for m in recent if m["t"] == "posted" and isinstance(m["data"], str)]
        answers = {}
        for text in posted:
            tag, _, body = text.partition("\n")
            answers.setdefault(tag, body)
        result = []
        for text in sent:
            tag, _, body = text.partition("\n")
            result.append((body, answers.get(tag)))
        return result

    def hot_key_registration(self, start=0):
        """The program's answer (parsed) to the page's registration of its hot keys, or None."""
        for request, answer in self.exchanges(start):
            if '"family":"global_shortcut"' in request and '"register_all"' in request and answer:
                return json.loads(answer)
        return None

    def stop(self):
        if self.process.poll() is None:
            try:
                self.send({"t": "quit"})
                self.process.wait(timeout=5)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait(timeout=5)
