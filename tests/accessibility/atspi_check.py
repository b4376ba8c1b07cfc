#!/usr/bin/env python3
"""Every window of the program read over the desktop's accessibility bus (AT-SPI), as a screen
reader such as Orca reads it.

Run inside a display and a D-Bus session of its own (CTest runs it under xvfb-run and
dbus-run-session). For every window of the table (a11y_windows --list):
  - every control that takes input is read by the name of the label beside it (buttons,
    options and check boxes by their own text), and every label by the text it shows;
  - a drop-down list's current entry is readable as its text;
  - every option button's and check box's default action (the screen reader's "Toggle" or
    "Press") leaves the window exactly as a mouse click on it does.
Controls are matched to what the window says about itself by their place on the screen.
"""
import json
import os
import subprocess
import sys
import time

import pyatspi

HELPER = sys.argv[1]
failures = []


def fail(window, text):
    failures.append(f"{window}: {text}")
    print(f"FAIL {window}: {text}", flush=True)


class Window:
    """One window shown by the helper program, with its reader over the bus."""

    def __init__(self, tag):
        self.tag = tag
        self.proc = subprocess.Popen([HELPER, tag], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, encoding="utf-8")
        if self.proc.stdout.readline().strip() != "READY":
            raise RuntimeError(f"{tag}: the window did not open")
        self.app = self._find_app()

    def ask(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError(f"{self.tag}: the helper ended during {command!r}")
            line = line.rstrip("\n")
            if line == "END":
                return lines
            lines.append(line)

    def _find_app(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == self.proc.pid and app.childCount > 0:
                        return app
                except Exception:
                    pass
            time.sleep(0.1)
        raise RuntimeError(f"{self.tag}: the program never appeared on the accessibility bus")

    def nodes(self):
        """Every accessible object of the program's windows, with its place on the screen."""
        found = []

        def walk(node, depth=0):
            if node is None or depth > 40:
                return
            try:
                ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                found.append(((ext.x, ext.y, ext.width, ext.height), node))
            except NotImplementedError:
                pass
            # A list's lines and a drop-down list's entries are not controls of the window.
            if node.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_COMBO_BOX,
                                  pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_LIST_BOX):
                return
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i), depth + 1)

        walk(self.app)
        return found

    def close(self):
        try:
            self.ask("quit")
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


ROLES = {
    "box": {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON,
            pyatspi.ROLE_COMBO_BOX},
    "choice": {pyatspi.ROLE_COMBO_BOX},
    "list": {pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST_BOX},
    "option": {pyatspi.ROLE_RADIO_BUTTON},
    "check": {pyatspi.ROLE_CHECK_BOX},
    "button": {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON},
    "label": {pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC},
}


def reader_of(window, nodes, control):
    """The accessible object of the control's kind standing at its place on the screen (Qt gives
    an option or a check box the extent of its mark and text, a little inside the widget)."""
    x, y, w, h = control["rect"]
    best = None
    for (nx, ny, nw, nh), node in nodes:
        cx, cy = nx + nw / 2, ny + nh / 2
        if node.getRole() not in ROLES[control["kind"]] or not (x <= cx <= x + w and y <= cy <= y + h):
            continue
        misfit = abs(nx - x) + abs(ny - y) + abs(nw - w) + abs(nh - h)
        if best is None or misfit < best[0]:
            best = (misfit, node)
    if best is None:
        fail(window, f"{control['what']} is not on the accessibility bus at {(x, y, w, h)}")
        return None
    return best[1]


def read_window(tag):
    w = Window(tag)
    try:
        controls = [json.loads(line) for line in w.ask("controls")]
        nodes = w.nodes()
        for c in controls:
            node = reader_of(tag, nodes, c)
            if node is None:
                continue
            name = node.name
            if c["name"]:
                if name != c["name"]:
                    fail(tag, f"{c['what']} is read as {name!r}, it shows {c['name']!r}")
            elif c["kind"] != "label" and not name:
                fail(tag, f"{c['what']} has no name")
            if c["kind"] == "choice":
                try:
                    text = node.queryText()
                    entry = text.getText(0, text.characterCount)
                except NotImplementedError:
                    entry = None
                if entry != c["entry"]:
                    fail(tag, f"{c['what']} shows {c['entry']!r} and is read as holding {entry!r}")
        return controls
    finally:
        w.close()


def default_action_is_a_click(tag, control):
    """One window has the control's default action done over the bus, another a mouse click."""
    by_action = Window(tag)
    try:
        by_action.ask("controls")
        node = reader_of(tag, by_action.nodes(), control)
        if node is None:
            return
        action = node.queryAction()
        if action.nActions == 0:
            fail(tag, f"{control['what']} has no action")
            return
        action_name = action.getName(0)
        action.doAction(0)
        time.sleep(0.3)
        acted = by_action.ask("state")
    finally:
        by_action.close()
    by_click = Window(tag)
    try:
        by_click.ask("controls")
        by_click.ask(f"click {control['n']}")
        clicked = by_click.ask("state")
    finally:
        by_click.close()
    if acted != clicked:
        differences = [f"{a!r} where a click gives {c!r}" for a, c in zip(acted, clicked) if a != c]
        if len(acted) != len(clicked):
            differences.append(f"{len(acted)} lines where a click gives {len(clicked)}")
        fail(tag, f"{control['what']}: {action_name!r} gives " + "; ".join(differences[:3]))


def main():
    tags = subprocess.run([HELPER, "--list"], check=True, capture_output=True, text=True).stdout.split("\n")
    for tag in [t for t in tags if t]:
        print(f"window: {tag}", flush=True)
        controls = read_window(tag)
        for c in controls:
            if c["kind"] in ("option", "check") and c["enabled"]:
                default_action_is_a_click(tag, c)
    if failures:
        print(f"{len(failures)} failures", flush=True)
        return 1
    print("every window reads as it shows", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
