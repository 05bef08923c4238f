#!/usr/bin/python3
"""The timed part of scripts/bench: each row runs its reference and the launcher alternately
(a warm-up pair, then RUNS pairs: A B A B ...), so that drift of the machine and of its page cache
reaches both sides alike, and reports the median of the pairwise ratios with their range.

Windows are watched from outside, on the X display in DISPLAY: a window counts as shown once it
is mapped with its title, and the updater as finished once its play button is drawn enabled.

    alternate.py WORK BASE_URL BIN RUNS    (scripts/bench prepares WORK and serves it at BASE_URL)
"""
import json
import os
import select
import signal
import statistics
import subprocess
import sys
import time

from Xlib import X, display
from Xlib.ext import xtest

work, base, bin_dir, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
site = os.path.join(work, "site")
bench_tool = os.path.join(bin_dir, "bench", "zentaria-bench")
launcher = os.path.join(bin_dir, "src", "zentaria-launcher")
minimal = os.path.join(bin_dir, "bench", "zentaria-bench-minimal-window")
mkmanifest = os.path.join(bin_dir, "tools", "zentaria-mkmanifest")
plain_window = os.path.join(bin_dir, "bench", "zentaria-bench-plain-launcher-window")
public_key = open(os.path.join(work, "bench-key.pub")).read().strip()
fonts = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "fonts")


def shell(command):
    """Runs `command` in bash to its end: (seconds, peak resident KiB of it and its children)."""
    start = time.perf_counter()
    child = subprocess.Popen(["/bin/bash", "-c", command], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("bench: %r ended with status %d" % (command, child.returncode))
    return seconds, usage.ru_maxrss


class Screen:
    """The X display, watched for top-level windows being mapped."""

    def __init__(self):
        self.display = display.Display()
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.name_atom = self.display.intern_atom("_NET_WM_NAME")
        self.utf8 = self.display.intern_atom("UTF8_STRING")
        self.display.sync()

    def title(self, window):
        try:
            prop = window.get_full_property(self.name_atom, self.utf8)
            return prop.value.decode("utf-8", "replace") if prop else ""
        except Exception:  # the window went away meanwhile
            return ""

    def find(self, title):
        for window in self.root.query_tree().children:
            try:
                viewable = window.get_attributes().map_state == X.IsViewable
            except Exception:
                continue
            if viewable and self.title(window) == title:
                return window
        return None

    def wait_until(self, found, limit=60):
        """Waits, reading the display's events, until found() gives something; that."""
        deadline = time.monotonic() + limit
        while True:
            while self.display.pending_events():
                self.display.next_event()
            result = found()
            if result is not None:
                return result
            left = deadline - time.monotonic()
            if left <= 0:
                sys.exit("bench: nothing came on the screen within %d s" % limit)
            select.select([self.display.fileno()], [], [], min(left, 0.005))

    def window(self, title):
        return self.wait_until(lambda: self.find(title))

    def origin(self, window):
        at = window.translate_coords(self.root, 0, 0)
        return -at.x, -at.y

    def click(self, window, x, y):
        left, top = self.origin(window)
        xtest.fake_input(self.display, X.MotionNotify, x=left + x, y=top + y)
        xtest.fake_input(self.display, X.ButtonPress, 1)
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.sync()

    def label_drawn_black(self, window, x, y, width, height):
        """Whether the area shows a black label on a light button: an enabled button, drawn."""
        try:
            data = window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
        except Exception:
            return False
        pixels = [max(data[i:i + 3]) for i in range(0, len(data) - 3, 4)]
        dark = sum(1 for p in pixels if p < 0x50)
        light = sum(1 for p in pixels if p > 0xD0)
        return dark > 20 and light > len(pixels) // 2


screen = Screen()


def started(command, cwd):
    return subprocess.Popen(command, cwd=cwd, start_new_session=True, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def ended(process):
    os.killpg(process.pid, signal.SIGKILL)  # its own group, made for it
    process.wait()


def cold_start(command, title, cwd):
    start = time.perf_counter()
    process = started(command, cwd)
    screen.window(title)
    seconds = time.perf_counter() - start
    ended(process)
    return seconds, 0


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


# Where the updater's play button has its label "Oyna", in window coordinates: grey while the
# button is disabled, black once the sync has ended well.
PLAY_LABEL = (330, 282, 60, 16)


def window_sync(game):
    process = started([launcher], game)
    window = screen.window("Zentaria Launcher")
    start = time.perf_counter()
    screen.click(window, 350, 224)
    updater = screen.window("Zentaria Güncelleyici")
    screen.wait_until(lambda: True if screen.label_drawn_black(updater, *PLAY_LABEL) else None, limit=600)
    seconds = time.perf_counter() - start
    peak = peak_kib(process.pid)
    ended(process)
    return seconds, peak


def alternate(prepare, reference, target):
    pairs = []
    for round in range(runs + 1):
        prepare()
        a = reference()
        prepare()
        b = target()
        if round > 0:  # the first pair warms both up
            pairs.append((a, b))
    ratios = sorted(b[0] / a[0] for a, b in pairs)
    return {
        "reference": statistics.median(a[0] for a, _ in pairs),
        "launcher": statistics.median(b[0] for _, b in pairs),
        "ratio": statistics.median(ratios),
        "low": ratios[0],
        "high": ratios[-1],
        "peak_kib": max(b[1] for _, b in pairs),
    }


def nothing():
    pass


def make_stale():
    # One file in a hundred of the up-to-date tree no longer matches its digest.
    for name in open(os.path.join(work, "stale.list")).read().split():
        with open(os.path.join(work, "game-stale", name), "wb") as f:
            f.write(b"stale")


def game(name):
    return os.path.join(work, "game-" + name)


# A sync's own memory: the same program syncing an empty manifest, against which the 1 GiB
# download may take no more than 2 MiB, however large the file.
empty_kib = shell("%s sync %s" % (bench_tool, game("empty")))[1]

rows = [
    ("hash", "hash a 1 GiB file", "`openssl dgst -sha256`", 1.05, None, nothing,
     lambda: shell("openssl dgst -sha256 %s/big/big.bin" % site),
     lambda: shell("%s hash %s/big/big.bin" % (bench_tool, site))),
    ("big", "sync one 1 GiB file from nginx into an empty folder", "`curl -o`", 0.90, empty_kib + 2 * 1024,
     lambda: shell("rm -f %s/big.bin %s/curl-big.bin" % (game("big"), work)),
     lambda: shell("curl -s -o %s/curl-big.bin %s/big/big.bin" % (work, base)),
     lambda: shell("%s sync %s" % (bench_tool, game("big")))),
    ("manifest", "manifest of a 4 GiB tree of 64 MiB files", "`openssl dgst -sha256` of the same files in one process",
     0.60, None, nothing,
     lambda: shell("openssl dgst -sha256 %s/tree64/*.bin" % site),
     lambda: shell("%s --output %s/tree64-filelist.json %s/tree64 %s/tree64" % (mkmanifest, work, site, base))),
    ("small", "sync 1,000 files of 4 KiB into an empty folder", "one `curl` for the 1,000 URLs", 1.5, None,
     lambda: shell("rm -rf %s/*.bin %s/curl-small" % (game("small"), work)),
     lambda: shell("curl -s --create-dirs -K %s/small.curl" % site),
     lambda: shell("%s sync %s" % (bench_tool, game("small")))),
    ("huge", "sync 100,000 files of 4 KiB, all up to date", "`sha256sum -c`", 0.60, 40 * 1024, nothing,
     lambda: shell("cd %s && sha256sum -c --quiet %s/huge.sha256" % (game("huge"), work)),
     lambda: shell("%s sync %s" % (bench_tool, game("huge")))),
    ("signed", "the same 100,000 up to date, the manifest signed and its signature checked",
     "the same sync of an unsigned manifest", 1.02, 40 * 1024, nothing,
     lambda: shell("%s sync %s" % (bench_tool, game("huge"))),
     lambda: shell("%s sync %s %s" % (bench_tool, game("huge"), public_key))),
    ("stale", "sync 100,000 files of 4 KiB, 1 % of them changed",
     "`sha256sum -c`, then one `curl` for the changed files", None, 40 * 1024, make_stale,
     lambda: shell("cd %s && { sha256sum -c --quiet %s/huge.sha256 >/dev/null 2>&1; "
                   "curl -s -K %s/stale.curl; }" % (game("stale"), work, work)),
     lambda: shell("%s sync %s" % (bench_tool, game("stale")))),
    ("window", "the same 100,000: click on \"Oyunu Başlat\" to \"Güncel! Oyuna hazırsın.\" on screen",
     "the same sync without a window (`zentaria-bench`)", 1.15, 64 * 1024, nothing,
     lambda: shell("%s sync %s" % (bench_tool, game("huge"))),
     lambda: window_sync(game("huge"))),
    ("cold", "cold start to the launcher window on screen",
     "a minimal Qt Widgets program showing a 700 x 500 window", 1.15, None, nothing,
     lambda: cold_start([minimal], "Minimal Window", game("huge")),
     lambda: cold_start([launcher], "Zentaria Launcher", game("huge"))),
    ("plain", "cold start to the launcher window on screen",
     "the same window's content in plain Qt (`bench/plain_launcher_window.cpp`)", 1.15, None, nothing,
     lambda: cold_start([plain_window, os.path.join(fonts, "DejaVuSans.ttf"), os.path.join(fonts, "DejaVuSans-Bold.ttf")],
                        "Plain Launcher Window", game("huge")),
     lambda: cold_start([launcher], "Zentaria Launcher", game("huge"))),
]

selected = os.environ.get("ZENTARIA_BENCH_ROWS", "").split()
results = {}
for key, name, reference, goal, memory_goal, prepare, a, b in rows:
    if selected and key not in selected:
        continue
    print("== " + name, flush=True)
    results[key] = alternate(prepare, a, b)
    results[key].update(name=name, reference_name=reference, goal=goal, memory_goal=memory_goal)
json.dump(results, open(os.path.join(work, "results.json"), "w"), indent=1)

load = open("/proc/loadavg").read().split()[:3]
print("| case | reference | reference median | launcher median | ratio (range) | goal |")
print("|---|---|---|---|---|---|")
for r in results.values():
    met = r["goal"] is None or r["ratio"] <= r["goal"]
    goals = [] if r["goal"] is None else ["<= %.2fx" % r["goal"]]
    if r["memory_goal"]:
        met = met and r["peak_kib"] <= r["memory_goal"]
        goals.append("peak %.1f MiB <= %.1f MiB" % (r["peak_kib"] / 1024, r["memory_goal"] / 1024))
    text = ", ".join(goals)
    print("| %s | %s | %.3f s | %.3f s | %.2fx (%.2f-%.2f) | %s %s |" % (
        r["name"], r["reference_name"], r["reference"], r["launcher"], r["ratio"], r["low"], r["high"],
        text, "ok" if met else "MISSED"))
print()
print("%d alternated pairs a row after a warm-up pair; load average %s %s %s; %d cores." % (
    runs, load[0], load[1], load[2], os.cpu_count()))
