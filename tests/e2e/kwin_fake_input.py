"""Key presses into KWin through its fake-input protocol (org_kde_kwin_fake_input), spoken
directly on the Wayland socket: what a test needs of it is a handful of messages, and KWin
takes the keys as from a keyboard of the seat, global shortcuts included."""

import os
import socket
import struct
import time

# Linux input event codes of the keys the tests type.
KEYS = {
    "ctrl": 29, "shift": 42, "grave": 41, "Tab": 15, "Return": 28, "Escape": 1, "space": 57,
    **{c: code for c, code in zip("qwertyuiop", range(16, 26))},
    **{c: code for c, code in zip("asdfghjkl", range(30, 39))},
    **{c: code for c, code in zip("zxcvbnm", range(44, 51))},
}

DISPLAY_ID, REGISTRY_ID, CALLBACK_ID, FAKE_INPUT_ID = 1, 2, 3, 4
AUTHENTICATE, KEYBOARD_KEY = 0, 10


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def _message(object_id, opcode, payload=b""):
    return struct.pack("<II", object_id, ((8 + len(payload)) << 16) | opcode) + payload


class FakeInput:
    def __init__(self, runtime_dir, display_name):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(os.path.join(runtime_dir, display_name))
        self.buffer = b""
        # wl_display.get_registry, then a sync to know when every global has been announced.
        self.socket.sendall(_message(DISPLAY_ID, 1, struct.pack("<I", REGISTRY_ID))
                            + _message(DISPLAY_ID, 0, struct.pack("<I", CALLBACK_ID)))
        name = version = None
        while True:
            object_id, opcode, payload = self._event()
            if object_id == REGISTRY_ID and opcode == 0:  # wl_registry.global
                global_name, length = struct.unpack_from("<II", payload)
                interface = payload[8:8 + length - 1].decode()
                offset = 8 + length + (-length % 4)
                if interface == "org_kde_kwin_fake_input":
                    name, version = global_name, struct.unpack_from("<I", payload, offset)[0]
            elif object_id == CALLBACK_ID:
                break
        if name is None:
            raise RuntimeError("the compositor offers no fake input")
        if version < 4:
            raise RuntimeError(f"the compositor's fake input is version {version}, without keys")
        self.socket.sendall(
            _message(REGISTRY_ID, 0, struct.pack("<I", name) + _string("org_kde_kwin_fake_input")
                     + struct.pack("<II", 4, FAKE_INPUT_ID))
            + _message(FAKE_INPUT_ID, AUTHENTICATE, _string("lorvane tests") + _string("end-to-end tests")))

    def _event(self):
        while len(self.buffer) < 8 or len(self.buffer) < (struct.unpack_from("<I", self.buffer, 4)[0] >> 16):
            chunk = self.socket.recv(65536)
            if not chunk:
                raise RuntimeError("the compositor closed the connection")
            self.buffer += chunk
        object_id, header = struct.unpack_from("<II", self.buffer)
        size = header >> 16
        payload, self.buffer = self.buffer[8:size], self.buffer[size:]
        return object_id, header & 0xFFFF, payload

    def _key(self, code, pressed):
        self.socket.sendall(_message(FAKE_INPUT_ID, KEYBOARD_KEY, struct.pack("<II", code, 1 if pressed else 0)))
        time.sleep(0.015)

    def press(self, *keys):
        """Presses the keys in order and lets them go in reverse: press("ctrl", "grave")."""
        for key in keys:
            self._key(KEYS[key], True)
        for key in reversed(keys):
            self._key(KEYS[key], False)

    def type(self, text):
        for c in text:
            self.press("space" if c == " " else c)

    def close(self):
        self.socket.close()
