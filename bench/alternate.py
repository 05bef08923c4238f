#!/usr/bin/python3
"""The timed part of scripts/bench: each row runs its reference and the launcher alternately
(a warm-up pair, then RUNS pairs: A B A B ...), so that drift of the machine and of its page cache
reaches both sides alike, and reports the median of the pairwise ratios with their range, of the
wall time and of the CPU time (user + system, children included) each side spent.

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

import patch_rows
import servers

work, base, bin_dir, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
site = os.path.join(work, "site")
bench_tool = os.path.join(bin_dir, "bench", "zentaria-bench")
launcher = os.path.join(bin_dir, "src", "zentaria-launcher")
minimal = os.path.join(bin_dir, "bench", "zentaria-bench-minimal-window")
mkmanifest = os.path.join(bin_dir, "tools", "zentaria-mkmanifest")
plain_window = os.path.join(bin_dir, "bench", "zentaria-bench-plain-launcher-window")
public_key = open(os.path.join(work, "bench-key.pub")).read().strip()
fonts = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "fonts")


peak_file = os.path.join(work, "peak-kib")


def shell(command):
    """Runs `command` in bash to its end: (seconds, peak resident KiB of it and its children,
    CPU seconds of it and its children). The peak is GNU time's: a process forked from this one
    would start with this interpreter's pages counted as its own."""
    start = time.perf_counter()
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file, "/bin/bash", "-c", command],
                             stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("bench: %r ended with status %d" % (command, child.returncode))
    return seconds, int(open(peak_file).read().split()[-1]), usage.ru_utime + usage.ru_stime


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
    """Ends the process started for a row (its own group, made for it): its CPU seconds."""
    os.killpg(process.pid, signal.SIGKILL)
    _, _, usage = os.wait4(process.pid, 0)
    process.returncode = -signal.SIGKILL
    return usage.ru_utime + usage.ru_stime


def cold_start(command, title, cwd):
    start = time.perf_counter()
    process = started(command, cwd)
    screen.window(title)
    seconds = time.perf_counter() - start
    return seconds, 0, ended(process)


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
    return seconds, peak, ended(process)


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
    cpu_ratios = sorted(b[2] / a[2] for a, b in pairs if a[2] > 0)
    return {
        "reference_peak_kib": max(a[1] for a, _ in pairs),
        "reference": statistics.median(a[0] for a, _ in pairs),
        "launcher": statistics.median(b[0] for _, b in pairs),
        "ratio": statistics.median(ratios),
        "low": ratios[0],
        "high": ratios[-1],
        "reference_cpu": statistics.median(a[2] for a, _ in pairs),
        "launcher_cpu": statistics.median(b[2] for _, b in pairs),
        "cpu_ratio": statistics.median(cpu_ratios) if cpu_ratios else None,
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

def row(key, name, reference_name, reference, target, prepare=nothing, goal=None, cpu_goal=None, cpu_limit=None,
        memory_goal=None, entries=None, group=None):
    """A row: the launcher's command `target` against `reference`. The goals are what the ratios
    (wall time; CPU time), the launcher's CPU seconds and its peak memory in KiB may be at most.
    A row of a group (the line rows) is also picked by its group's name, and shows both sides'
    peak memory."""
    return dict(key=key, name=name, reference_name=reference_name, reference_run=reference, target_run=target,
                prepare=prepare, goal=goal, cpu_goal=cpu_goal, cpu_limit=cpu_limit, memory_goal=memory_goal,
                entries=entries, group=group)


def sync(name, *more):
    return lambda: shell(" ".join((bench_tool, "sync", game(name)) + more))


def sums(name, listed):
    """`sha256sum -c` of the game folder `name` against the sums in WORK/`listed`."""
    return lambda: shell("cd %s && sha256sum -c --quiet %s/%s" % (game(name), work, listed))


def clear_big():
    shell("rm -f %s/big.bin %s/curl-big.bin %s/wget2-big.bin" % (game("big"), work, work))


def clear_small():
    shell("rm -rf %s/*.bin %s/curl-small %s/wget2-small" % (game("small"), work, work))


rows = [
    row("hash", "hash a 1 GiB file", "`openssl dgst -sha256`",
        lambda: shell("openssl dgst -sha256 %s/big/big.bin" % site),
        lambda: shell("%s hash %s/big/big.bin" % (bench_tool, site)), goal=1.05),
    row("big", "sync one 1 GiB file from nginx into an empty folder", "`curl -o`",
        lambda: shell("curl -s -o %s/curl-big.bin %s/big/big.bin" % (work, base)), sync("big"), clear_big,
        goal=1.30, cpu_limit=1.5, memory_goal=empty_kib + 2 * 1024),
    row("big-wget2", "the same", "`wget2 -O`, one connection",
        lambda: shell("wget2 -q --max-threads=1 -O %s/wget2-big.bin %s/big/big.bin" % (work, base)), sync("big"),
        clear_big, goal=1.00, cpu_limit=1.5),
    row("manifest", "manifest of a 4 GiB tree of 64 MiB files", "`openssl dgst -sha256` of the same files in one process",
        lambda: shell("openssl dgst -sha256 %s/tree64/*.bin" % site),
        lambda: shell("%s --output %s/tree64-filelist.json %s/tree64 %s/tree64" % (mkmanifest, work, site, base)),
        goal=0.60),
    row("small", "sync 1,000 files of 4 KiB into an empty folder", "one `curl` for the 1,000 URLs",
        lambda: shell("curl -s --create-dirs -K %s/small.curl" % site), sync("small"), clear_small,
        goal=0.90, cpu_goal=0.90),
    row("small-wget2", "the same", "`wget2 -i`, one download at a time",
        lambda: shell("wget2 -q --max-threads=1 -nd -P %s/wget2-small -i %s/small.urls" % (work, site)), sync("small"),
        clear_small, goal=0.90, cpu_goal=0.90),
    row("small-wget2-5", "the same", "`wget2 -i`, its default of five at once",
        lambda: shell("wget2 -q -nd -P %s/wget2-small -i %s/small.urls" % (work, site)), sync("small"), clear_small),
    row("up1k", "sync 1,000 files of 4 KiB, all up to date", "`sha256sum -c`", sums("up1k", "game-up1k.sha256"), sync("up1k"),
        entries=1000),
    row("up10k", "sync 10,000 files of 4 KiB, all up to date", "`sha256sum -c`", sums("up10k", "game-up10k.sha256"), sync("up10k"),
        entries=10000),
    row("huge", "sync 100,000 files of 4 KiB, all up to date", "`sha256sum -c`", sums("huge", "huge.sha256"), sync("huge"),
        goal=0.60, memory_goal=40 * 1024, entries=100000),
    row("huge300", "sync 300,000 files of 4 KiB, all up to date", "`sha256sum -c`", sums("huge300", "huge300.sha256"), sync("huge300"),
        goal=0.60, memory_goal=100 * 1024, entries=300000),
    row("signed", "the same 100,000 up to date, the manifest signed and its signature checked",
        "the same sync of an unsigned manifest", sync("huge"), sync("huge", public_key), goal=1.02,
        memory_goal=40 * 1024),
    row("stale", "sync 100,000 files of 4 KiB, 1 % of them changed", "the same sync with every file up to date",
        sync("huge"), sync("stale"), make_stale, goal=1.10, memory_goal=40 * 1024),
    row("stale-tools", "sync 100,000 files of 4 KiB, 1 % of them changed",
        "`sha256sum -c`, then one `curl` for the changed files",
        lambda: shell("cd %s && { sha256sum -c --quiet %s/huge.sha256 >/dev/null 2>&1; "
                      "curl -s -K %s/stale.curl; }" % (game("stale"), work, work)), sync("stale"), make_stale),
    row("window", "the same 100,000: click on \"Oyunu Başlat\" to \"Güncel! Oyuna hazırsın.\" on screen",
        "the same sync without a window (`zentaria-bench`)", sync("huge"), lambda: window_sync(game("huge")),
        goal=1.15, memory_goal=64 * 1024),
    row("cold", "cold start to the launcher window on screen",
        "a minimal Qt Widgets program showing a 700 x 500 window",
        lambda: cold_start([minimal], "Minimal Window", game("huge")),
        lambda: cold_start([launcher], "Zentaria Launcher", game("huge")), goal=1.15),
    row("plain", "cold start to the launcher window on screen",
        "the same window's content in plain Qt (`bench/plain_launcher_window.cpp`)",
        lambda: cold_start([plain_window, os.path.join(fonts, "DejaVuSans.ttf"),
                            os.path.join(fonts, "DejaVuSans-Bold.ttf")], "Plain Launcher Window", game("huge")),
        lambda: cold_start([launcher], "Zentaria Launcher", game("huge")), goal=1.15),
]

# The line rows: through the relay of each line (scripts/bench starts them), into an empty folder
# or with one file in a hundred changed, against the tools a player would fetch the same files with.
# The memory goal is the same sync's peak on loopback today plus 24 MiB.
line_mbit = os.environ.get("ZENTARIA_BENCH_LINE_MBIT", "100")
lines = [line.split(":")[0] for line in os.environ.get("ZENTARIA_BENCH_LINES", "").split()]
peer_folder = os.path.join(work, "peer-line")


def clear_line(name):
    def clear():
        shell("rm -rf %s && mkdir -p %s && find %s -name '*.bin' -delete" % (peer_folder, peer_folder, game(name)))
    return clear


def stale_line(name):
    def stale():
        shell("rm -rf %s && mkdir -p %s" % (peer_folder, peer_folder))
        for changed in open(os.path.join(work, "line10k.changed")).read().split():
            with open(os.path.join(game(name), changed), "wb") as f:
                f.write(b"stale")
    return stale


def peers(listed):
    urls, config = os.path.join(work, listed + ".urls"), os.path.join(work, listed + ".curl")
    return [
        ("one `curl` for every URL", "curl -s --create-dirs -K %s" % config),
        ("`curl --parallel --parallel-max 16`", "curl -s --create-dirs --parallel --parallel-max 16 -K %s" % config),
        ("`wget2`, its default of five at once", "wget2 -q -nd -P %s -i %s" % (peer_folder, urls)),
        ("`aria2c -j16`", "aria2c -q -j16 -d %s -i %s" % (peer_folder, urls)),
    ]


loopback_kib = {"300": empty_kib, "64m": empty_kib, "10k": shell("%s sync %s" % (bench_tool, game("up10k")))[1]}
line_cases = [
    ("300", "sync 300 files of 16 KiB into an empty folder", clear_line, 1.00, lines),
    ("64m", "sync one 64 MiB file into an empty folder", clear_line, 1.05, lines[:1]),
    ("10k", "sync 10,000 files of 4 KiB, 1 % of them changed (the others fetch just those)", stale_line, 1.00,
     lines[:1]),
]
for case, what, prepare, goal, rtts in line_cases:
    for rtt in rtts:
        name = "line%s-%s" % (case, rtt)
        for number, (peer, command) in enumerate(peers(name)):
            if case == "64m" and number > 0:
                goal_here = None  # the line is the limit: the goal is against one curl
            else:
                goal_here = goal
            rows.append(row("%s-%d" % (name, number), "%s, %s ms round trip, %s Mbit/s" % (what, rtt, line_mbit), peer,
                            (lambda c: lambda: shell(c))(command), sync(name), prepare(name), goal=goal_here,
                            memory_goal=loopback_kib[case] + 24 * 1024, group=name))

# The Windows rows: the cross build's zentaria-bench.exe (ZENTARIA_BENCH_WINDOWS_LAUNCHER, or the one in
# ZENTARIA_BENCH_WINDOWS_BIN) under Wine, in a prefix whose server scripts/bench keeps running, on
# the same game folders as the rows above. Against the floor of the Windows file work
# (bench/file_floor_win32.cpp: the fewest calls a sync must make for each file, in one thread),
# against the Linux build's same sync, and on the line against the same peers. The 64 MiB row
# takes Wine's own start off: each run's figure is less the same program's sync of an empty
# manifest, run right after it. CPU figures leave Wine's server out (it is no child of the run).
windows_bin = os.environ.get("ZENTARIA_BENCH_WINDOWS_BIN")
if windows_bin:
    wine = "/usr/lib/wine/wine64"
    windows_tool = os.environ.get("ZENTARIA_BENCH_WINDOWS_LAUNCHER", os.path.join(windows_bin, "zentaria-bench.exe"))
    file_floor = os.path.join(windows_bin, "zentaria-bench-file-floor.exe")
    floor_folder = os.path.join(work, "floor-writes")

    def windows_path(path):
        return "Z:" + path.replace("/", "\\")

    def wine_sync(name):
        return lambda: shell("%s %s sync '%s'" % (wine, windows_tool, windows_path(game(name))))

    def wine_sync_less_start(name):
        def run():
            seconds, peak, cpu = wine_sync(name)()
            start, _, start_cpu = wine_sync("empty")()
            return seconds - start, peak, cpu - start_cpu
        return run

    def clear_small_and_floor():
        clear_small()
        shell("rm -rf %s && mkdir -p %s" % (floor_folder, floor_folder))

    windows_what = "the Windows build under Wine: "
    rows += [
        row("win-up10k", windows_what + "sync 10,000 files of 4 KiB, all up to date",
            "the Windows floor: each file opened, read and closed in one thread, its number asked alone",
            lambda: shell("cd %s && %s %s checks index %s/game-up10k.sha256" % (game("up10k"), wine, file_floor, work)),
            wine_sync("up10k"), goal=0.60, entries=10000, group="windows"),
        row("win-up10k-linux", windows_what + "sync 10,000 files of 4 KiB, all up to date",
            "the Linux build's same sync", sync("up10k"), wine_sync("up10k"), entries=10000, group="windows"),
        row("win-small", windows_what + "sync 1,000 files of 4 KiB into an empty folder",
            "the Windows floor of writes: each file staged, written and renamed in one thread",
            lambda: shell("%s %s writes '%s' 1000 4096" % (wine, file_floor, windows_path(floor_folder))),
            wine_sync("small"), clear_small_and_floor, goal=1.50, group="windows"),
        row("win-small-linux", windows_what + "sync 1,000 files of 4 KiB into an empty folder",
            "the Linux build's same sync", sync("small"), wine_sync("small"), clear_small, group="windows"),
    ]
    for case, what, prepare, goal, rtts in line_cases:
        for rtt in rtts[:1]:
            name = "line%s-%s" % (case, rtt)
            peer, command = peers(name)[0 if case == "64m" else 1]
            target = wine_sync_less_start(name) if case == "64m" else wine_sync(name)
            what_here = what + (", Wine's own start taken off" if case == "64m" else "")
            rows.append(row("win-%s" % name, "%s%s, %s ms round trip, %s Mbit/s" % (windows_what, what_here, rtt, line_mbit),
                            peer, (lambda c: lambda: shell(c))(command), target, prepare(name), goal=goal,
                            group="windows"))

selected = os.environ.get("ZENTARIA_BENCH_ROWS", "").split()
results = {}
for r in rows:
    if selected and r["key"] not in selected and r["group"] not in selected:
        continue
    print("== %s: %s" % (r["key"], r["name"]), flush=True)
    r.update(alternate(r["prepare"], r["reference_run"], r["target_run"]))
    results[r["key"]] = {k: v for k, v in r.items() if not callable(v)}


# The server rows: the release-like tree of the end-to-end tests (tests/support/release_tree.h, 335
# files, 100 MiB) synced into an empty folder from each kind of server in bench/servers.py, against
# one `curl` fetching every URL one after another over one connection and `curl --parallel
# --parallel-max 16`, each writing into an empty folder. Each round runs the three, the references
# first; the ratio is the launcher's to the faster reference (by median), pairwise by round. The
# launcher's side is the sync of ZENTARIA_BENCH_SERVERS_LAUNCHER (a zentaria-bench program; this
# build's unless it names another), ended when it still runs after ZENTARIA_BENCH_SERVERS_LIMIT
# seconds (300); a sync that fails or is ended ends its row with what happened.
servers_launcher = os.environ.get("ZENTARIA_BENCH_SERVERS_LAUNCHER", bench_tool)
servers_limit = float(os.environ.get("ZENTARIA_BENCH_SERVERS_LIMIT", "300"))
servers_goal = 1.50
server_kinds = [(kind, what) for kind, what in servers.KINDS
                if not selected or "servers" in selected or "servers-" + kind in selected]
peer_servers = os.path.join(work, "peer-servers")


def attempt(command, limit=None):
    """Runs `command` in bash, in a session of its own: (seconds, None) once it ended well, or
    (seconds, what happened) when it failed or still ran after `limit` seconds (its session is
    then ended)."""
    start = time.perf_counter()
    child = subprocess.Popen(["/bin/bash", "-c", command], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             start_new_session=True)
    try:
        _, errors = child.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.communicate()
        return time.perf_counter() - start, "still running after %d s (ended)" % limit
    seconds = time.perf_counter() - start
    if child.returncode != 0:
        said = errors.decode("utf-8", "replace").strip().splitlines()
        return seconds, "failed after %.1f s: %s" % (seconds, said[-1] if said else "status %d" % child.returncode)
    return seconds, None


def server_row(kind, what, server, entries):
    game_folder = game("servers-" + kind)
    folder = os.path.join(site, "servers", "m-" + kind)
    os.makedirs(folder, exist_ok=True)
    os.makedirs(game_folder, exist_ok=True)
    with open(os.path.join(folder, "filelist.json"), "w") as f:
        json.dump({"files": [dict(e, url="%s/game/%s" % (server.base, e["path"])) for e in entries]}, f)
    with open(os.path.join(game_folder, "launcher.ini"), "w") as f:
        f.write("[Server]\nBaseURL = %s/m-%s\n" % (server.base, kind))
    config = os.path.join(work, "servers-%s.curl" % kind)
    with open(config, "w") as f:
        for e in entries:
            f.write('url = "%s/game/%s"\noutput = "%s/%s"\n' % (server.base, e["path"], peer_servers, e["path"]))
    ca = "--cacert %s " % server.ca_file if server.ca_file else ""
    references = [("one `curl` for every URL", "curl -sf --create-dirs %s-K %s" % (ca, config)),
                  ("`curl --parallel --parallel-max 16`",
                   "curl -sf --create-dirs --parallel --parallel-max 16 %s-K %s" % (ca, config))]
    launcher = "%s sync %s%s" % (servers_launcher, "--ca-file %s " % server.ca_file if server.ca_file else "",
                                 game_folder)

    def prepare():
        shell("rm -rf %s && mkdir -p %s && find %s -mindepth 1 ! -name launcher.ini -delete"
              % (peer_servers, peer_servers, game_folder))

    rounds, failure = [], None
    for round in range(runs + 1):
        times = []
        for _, command in references:
            prepare()
            seconds, wrong = attempt(command)
            if wrong:
                sys.exit("bench: %r %s" % (command, wrong))
            times.append(seconds)
        prepare()
        seconds, failure = attempt(launcher, servers_limit)
        rounds.append(times + [seconds])
        print("   %s: curl %.3f s, curl --parallel %.3f s, launcher %s" % (
            "warm-up" if round == 0 else "round %d" % round, times[0], times[1], failure or "%.3f s" % seconds),
            flush=True)
        if failure:
            break
    measured = rounds[1:] if len(rounds) > 1 and not failure else rounds  # the first round warms up
    medians = [statistics.median(r[i] for r in measured) for i in range(3)]
    faster = 0 if medians[0] <= medians[1] else 1
    ratios = sorted(r[2] / r[faster] for r in measured)
    return {"key": "servers-" + kind, "name": what, "references": [name for name, _ in references],
            "reference_walls": medians[:2], "faster": faster, "launcher": medians[2], "failure": failure,
            "ratio": statistics.median(ratios), "low": ratios[0], "high": ratios[-1], "rounds": len(measured),
            "goal": servers_goal}


server_results = {}
if server_kinds:
    tree_folder = os.path.join(site, "servers", "game")
    shell("%s tree %s http://127.0.0.1/game" % (bench_tool, tree_folder))
    with open(os.path.join(tree_folder, "filelist.json")) as f:
        tree_entries = json.load(f)["files"]
    for kind, what in server_kinds:
        print("== servers-%s: %s" % (kind, what), flush=True)
        server = servers.Server(kind, os.path.join(site, "servers"), os.path.join(work, "servers", kind))
        try:
            server_results["servers-" + kind] = server_row(kind, what, server, tree_entries)
        finally:
            server.stop()
# The patch rows (bench/patch_rows.py), opt-in: a 1 GiB pack file brought to its next versions.
patch_results = patch_rows.run(work, bin_dir, selected, shell)
json.dump(dict(results, **server_results, **({"patch": patch_results} if patch_results else {})),
          open(os.path.join(work, "results.json"), "w"), indent=1)

load = open("/proc/loadavg").read().split()[:3]
if results:
    print("| case | reference | reference wall, CPU | launcher wall, CPU | wall ratio (range) | CPU ratio | goal |")
    print("|---|---|---|---|---|---|---|")
for r in results.values():
    goals, met = [], True
    if r["goal"] is not None:
        goals.append("wall <= %.2fx" % r["goal"])
        met = met and r["ratio"] <= r["goal"]
    if r["cpu_goal"] is not None:
        goals.append("CPU <= %.2fx" % r["cpu_goal"])
        met = met and r["cpu_ratio"] is not None and r["cpu_ratio"] <= r["cpu_goal"]
    if r["cpu_limit"] is not None:
        goals.append("CPU %.2f s <= %.2f s" % (r["launcher_cpu"], r["cpu_limit"]))
        met = met and r["launcher_cpu"] <= r["cpu_limit"]
    if r["memory_goal"]:
        goals.append("peak %.1f MiB <= %.1f MiB" % (r["peak_kib"] / 1024, r["memory_goal"] / 1024))
        met = met and r["peak_kib"] <= r["memory_goal"]
    if r["group"]:
        goals.append("reference's peak %.1f MiB" % (r["reference_peak_kib"] / 1024))
    if r["entries"]:
        goals.append("%.1f µs, %.2f KiB an entry" % (r["launcher"] / r["entries"] * 1e6, r["peak_kib"] / r["entries"]))
    verdict = ("ok" if met else "MISSED") if any(r[k] is not None for k in ("goal", "cpu_goal", "cpu_limit")) else ""
    cpu_ratio = "%.2fx" % r["cpu_ratio"] if r["cpu_ratio"] is not None else "-"
    print("| %s | %s | %.3f s, %.2f s | %.3f s, %.2f s | %.2fx (%.2f-%.2f) | %s | %s %s |" % (
        r["name"], r["reference_name"], r["reference"], r["reference_cpu"], r["launcher"], r["launcher_cpu"],
        r["ratio"], r["low"], r["high"], cpu_ratio, ", ".join(goals), verdict))
if results and server_results:
    print()
if server_results:
    print("| server | one `curl` for every URL | `curl --parallel --parallel-max 16` | launcher | wall ratio to the "
          "faster (range) | goal |")
    print("|---|---|---|---|---|---|")
for r in server_results.values():
    walls = ["%.3f s%s" % (wall, " (faster)" if i == r["faster"] else "") for i, wall in enumerate(r["reference_walls"])]
    if r["failure"]:
        launcher, ratio, verdict = r["failure"], "-", "MISSED"
    else:
        launcher = "%.3f s" % r["launcher"]
        ratio = "%.2fx (%.2f-%.2f)" % (r["ratio"], r["low"], r["high"])
        verdict = "ok" if r["ratio"] <= r["goal"] else "MISSED"
    print("| sync the release-like tree from %s into an empty folder | %s | %s | %s | %s | wall <= %.2fx of the faster "
          "%s |" % (r["name"], walls[0], walls[1], launcher, ratio, r["goal"], verdict))
if (results or server_results) and patch_results:
    print()
patch_rows.print_table(patch_results)
print()
print("%sload average %s %s %s; %d cores%s." % (
    "%d alternated pairs a row after a warm-up pair; " % runs if results or server_results else "",
    load[0], load[1], load[2], os.cpu_count(),
    "; the test suite running beside it" if os.environ.get("ZENTARIA_BENCH_BESIDE_SUITE") else ""))
