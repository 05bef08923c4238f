"""The patch rows of scripts/bench: a player holding the base version of a 1 GiB pack file
(bench/patch_pack.py) brings it to each next version through a player's line, with the launcher's
sync and with the tools a player could use instead:

  curl      the whole new file (`curl -o`);
  rsync     rsync's delta transfer from its daemon, into a copy of the old file;
  xdelta3   the publisher's patch (made beforehand by `xdelta3 -e`), fetched with curl and applied
            with `xdelta3 -d -s old patch new`, the new file then renamed over the old;
  launcher  zentaria-bench's sync of the release, its manifest made by `zentaria-mkmanifest` (with
            `--chunks` into a chunk store beside the release, where this build's has it).

Everything goes through two line relays (bench/line_relay.py, RTT ms and MBIT Mbit/s): one in front
of an nginx of the rows' own, which serves the releases, the chunk stores and the patches and logs
every request, one in front of rsync's daemon. Each round runs the four, the tools first and the
launcher last, each starting from a fresh copy of the old file (the copy is not timed); the first
round's results are compared with the new version byte for byte. There is no warm-up round: a
round of the 1 GiB rows takes minutes, and the copy before each command reads the old file into
the page cache for all of them alike. For each command: the median wall time of the rounds, the
launcher's pairwise ratios to it, the bytes the relays passed on to the player and from it, the
requests nginx logged (rsync's connections for rsync), the player's CPU (user + system of the
command's process tree) and its peak memory (GNU time's largest resident set). The publisher's
side, before the player's rounds: `zentaria-mkmanifest` of the new version (into a copy of the
chunk store the base version was published to, so that it writes the chunks the store lacks)
alternated with `xdelta3 -e` of it, medians. The first-install row syncs the base version
into an empty folder, alternated with curl fetching the whole file.

Row keys: patch-install, patch-a, patch-b, patch-c (all of them: patch). ZENTARIA_BENCH_PATCH_RUNS
rounds a row (3), ZENTARIA_BENCH_PATCH_MIB the pack's size (1024; smaller for a quick look),
ZENTARIA_BENCH_PATCH_RTT and ZENTARIA_BENCH_PATCH_MBIT the line (40 ms, 100 Mbit/s).
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

import patch_pack
import servers

HERE = os.path.dirname(os.path.abspath(__file__))
KEYS = ["patch-install"] + ["patch-" + shape for shape in patch_pack.SHAPES]
PACK = patch_pack.PACK_NAME
WHAT = {
    "a": "1 % rewritten in place in 20 regions",
    "b": "1 MiB inserted near the start, the rest shifted",
    "c": "3 inner files replaced by others of other sizes",
}


def wanted(selected):
    return [key for key in KEYS if key in selected or "patch" in selected]


class Relay:
    """A line relay in front of a server's port, its counters read through SIGUSR1."""

    def __init__(self, server_port, rtt, mbit):
        self.port = servers.free_port()
        self.process = subprocess.Popen(
            [servers.PYTHON, os.path.join(HERE, "line_relay.py"), str(self.port), str(server_port), str(rtt / 2),
             str(mbit)], stdout=subprocess.PIPE, text=True, start_new_session=True)
        if self.process.stdout.readline().strip() != "listening":
            sys.exit("bench: the line relay did not start")

    def carried(self):
        """(bytes passed on to clients, bytes passed on to the server, connections accepted)."""
        self.process.send_signal(signal.SIGUSR1)
        words = self.process.stdout.readline().split()
        if len(words) != 4 or words[0] != "carried":
            sys.exit("bench: the line relay said %r" % " ".join(words))
        return tuple(int(w) for w in words[1:])

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait()


def lines_of(path):
    try:
        with open(path, "rb") as f:
            return sum(1 for _ in f)
    except FileNotFoundError:
        return 0


def mib(n):
    if n >= 1 << 20:
        return "%.1f MiB" % (n / (1 << 20))
    return "%.0f KiB" % (n / 1024) if n >= 1024 else "%d B" % n


def run(work, bin_dir, selected, shell):
    """Runs the patch rows named in `selected` (see wanted()): their results, and prints their
    table. `shell(command)` runs a command to its end: (seconds, peak KiB, CPU seconds)."""
    keys = wanted(selected)
    if not keys:
        return {}
    runs = int(os.environ.get("ZENTARIA_BENCH_PATCH_RUNS", "3"))
    size_mib = int(os.environ.get("ZENTARIA_BENCH_PATCH_MIB", "1024"))
    rtt = int(os.environ.get("ZENTARIA_BENCH_PATCH_RTT", "40"))
    mbit = os.environ.get("ZENTARIA_BENCH_PATCH_MBIT", "100")
    bench_tool = os.path.join(bin_dir, "bench", "zentaria-bench")
    mkmanifest = os.path.join(bin_dir, "tools", "zentaria-mkmanifest")
    root = os.path.join(work, "site", "patch")
    started = time.perf_counter()
    print("== patch: making the %d MiB pack and its next versions in %s" % (size_mib, root), flush=True)
    versions = patch_pack.ensure(root, size_mib)
    print("   %.1f s" % (time.perf_counter() - started), flush=True)
    usage = subprocess.run([mkmanifest], capture_output=True, text=True).stderr
    chunked = "--chunks" in usage

    nginx = servers.Server("nginx", root, os.path.join(work, "patch-nginx"))
    rsyncd = servers.Server("rsync", root, os.path.join(work, "patch-rsync"))
    web = Relay(nginx.port, rtt, mbit)
    rsync_line = Relay(rsyncd.port, rtt, mbit)
    base = "http://127.0.0.1:%d" % web.port
    peer = os.path.join(work, "peer-patch")
    game = os.path.join(work, "game-patch")
    old = os.path.join(root, "base", PACK)
    patches = os.path.join(root, "xdelta")
    os.makedirs(patches, exist_ok=True)

    def store(version):
        return os.path.join(root, "chunks-" + version)

    def publishing(version):
        """The publisher's step for `version`: (what makes it ready, untimed; the command). A next
        version goes into a copy of the base version's chunk store, as into the store the base
        version was published to; the base version into an empty one."""
        folder = os.path.join(root, version)
        if not chunked:
            return "true", "%s %s %s/%s" % (mkmanifest, folder, base, version)
        ready = "rm -rf %s" % store(version)
        if version != "base":
            ready += " && cp -r %s %s" % (store("base"), store(version))
        return ready, "%s --chunks %s --chunks-url %s/chunks-%s %s %s/%s 2>/dev/null" % (
            mkmanifest, store(version), base, version, folder, base, version)

    def fresh(folder, with_old, keep=()):
        """Empties `folder` but for `keep`, and gives it a fresh copy of the old pack if asked."""
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            if name not in keep:
                path = os.path.join(folder, name)
                shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.remove(path)
        if with_old:
            shell("cp %s %s/%s" % (old, folder, PACK))

    def measured(command):
        """Runs `command`: its figures and what went through the line meanwhile."""
        before = web.carried(), rsync_line.carried(), lines_of(nginx.access_log)
        seconds, peak, cpu = shell(command)
        after = web.carried(), rsync_line.carried(), lines_of(nginx.access_log)
        return {"wall": seconds, "peak_kib": peak, "cpu": cpu,
                "down": sum(a[0] - b[0] for a, b in zip(after[:2], before[:2])),
                "up": sum(a[1] - b[1] for a, b in zip(after[:2], before[:2])),
                "requests": after[2] - before[2], "rsync_connections": after[1][2] - before[1][2]}

    def same(path, version):
        if subprocess.run(["cmp", "-s", path, os.path.join(root, version, PACK)]).returncode != 0:
            sys.exit("bench: %s is not the version %s" % (path, version))

    def player_row(version, tools, publisher):
        """`tools`: (key, what it is, whether its folder is given the old file or emptied, command,
        the file it leaves), the launcher's last; each round runs them in turn."""
        os.makedirs(game, exist_ok=True)
        with open(os.path.join(game, "launcher.ini"), "w") as f:
            f.write("[Server]\nBaseURL = %s/%s\n" % (base, version))
        rounds = []
        for number in range(runs):
            results = []
            for _, _, with_old, command, result in tools:
                folder = os.path.dirname(result)
                fresh(folder, with_old, keep=("launcher.ini",))
                results.append(measured(command))
                if number == 0:
                    same(result, version)
            rounds.append(results)
            print("   round %d: %s" % (number + 1, ", ".join(
                "%s %.2f s" % (tool[0], r["wall"]) for tool, r in zip(tools, results))), flush=True)
        table = []
        for i, (tool, name, _, _, _) in enumerate(tools):
            taken = [r[i] for r in rounds]
            ratios = sorted(r[-1]["wall"] / r[i]["wall"] for r in rounds)
            table.append(dict(
                tool=tool, name=name, wall=statistics.median(t["wall"] for t in taken),
                cpu=statistics.median(t["cpu"] for t in taken), peak_kib=max(t["peak_kib"] for t in taken),
                down=statistics.median(t["down"] for t in taken), up=statistics.median(t["up"] for t in taken),
                requests=statistics.median(t["requests"] for t in taken),
                rsync_connections=statistics.median(t["rsync_connections"] for t in taken),
                ratio=statistics.median(ratios), low=ratios[0], high=ratios[-1],
                publisher=publisher.get(tool)))
        return table

    def publisher_times(version):
        """The publisher's steps for `version`, alternated: {tool: (what, median seconds)}."""
        steps = [("launcher", "`zentaria-mkmanifest%s`" % (" --chunks" if chunked else ""), *publishing(version))]
        if version != "base":
            steps.append(("xdelta3", "`xdelta3 -e`", "true", "xdelta3 -e -f -s %s %s/%s/%s %s/%s.xd3" % (
                old, root, version, PACK, patches, version)))
        times = {tool: [] for tool, _, _, _ in steps}
        for _ in range(runs):
            for tool, _, ready, command in steps:
                shell(ready)
                times[tool].append(shell(command)[0])
        return {tool: (what, statistics.median(times[tool])) for tool, what, _, _ in steps}

    def curl(version):
        return ("curl", "`curl`, the whole file", False, "curl -sf -o %s/%s %s/%s/%s" % (peer, PACK, base, version, PACK),
                os.path.join(peer, PACK))

    def launcher(with_old):
        return ("launcher", "the launcher's sync%s" % (" (chunks)" if chunked else " (the whole file)"), with_old,
                "%s sync %s" % (bench_tool, game), os.path.join(game, PACK))

    results = {}
    try:
        if chunked and "patch-install" not in keys:
            shell("%s && %s" % publishing("base"))  # the store the next versions start from
        for key in keys:
            version = key.split("-", 1)[1]
            if version == "install":
                print("== patch-install: the first install of the %d MiB pack into an empty folder, %d ms round "
                      "trip, %s Mbit/s" % (size_mib, rtt, mbit), flush=True)
                publisher = publisher_times("base")
                tools = [curl("base"), launcher(False)]
                results[key] = {"version": "base", "rows": player_row("base", tools, publisher)}
                continue
            print("== %s: %s, %d ms round trip, %s Mbit/s" % (key, WHAT[version], rtt, mbit), flush=True)
            publisher = publisher_times(version)
            tools = [
                curl(version),
                ("rsync", "`rsync` from its daemon", True, "rsync rsync://127.0.0.1:%d/files/%s/%s %s/%s" % (
                    rsync_line.port, version, PACK, peer, PACK), os.path.join(peer, PACK)),
                ("xdelta3", "`xdelta3 -d` of the patch fetched by `curl`", True,
                 "curl -sf -o %s/patch.xd3 %s/xdelta/%s.xd3 && xdelta3 -d -f -s %s/%s %s/patch.xd3 %s/%s.new && "
                 "mv -f %s/%s.new %s/%s && rm %s/patch.xd3" % (
                     peer, base, version, peer, PACK, peer, peer, PACK, peer, PACK, peer, PACK, peer),
                 os.path.join(peer, PACK)),
                launcher(True),
            ]
            results[key] = {"version": version, "rows": player_row(version, tools, publisher)}
    finally:
        web.stop()
        rsync_line.stop()
        nginx.stop()
        rsyncd.stop()

    return {"mib": size_mib, "runs": runs, "rtt": rtt, "mbit": mbit, "chunked": chunked,
            "new": {v: versions[v]["new"] for v in patch_pack.SHAPES}, "rows": results}


def print_table(measured):
    """Prints the table of what run() measured."""
    if not measured:
        return
    print("| version of the %d MiB pack (%d ms, %s Mbit/s) | player's command | wall (median of %d) | launcher's "
          "wall ratio to it (range) | fetched through the line | sent | requests | player's CPU | peak memory | "
          "publisher's step |" % (measured["mib"], measured["rtt"], measured["mbit"], measured["runs"]))
    print("|---|---|---|---|---|---|---|---|---|---|")
    for key, result in measured["rows"].items():
        version = result["version"]
        if key == "patch-install":
            what = "first install (empty folder)"
        else:
            what = "%s: %s (%s new)" % (version, WHAT[version], mib(measured["new"][version]))
        for r in result["rows"]:
            ratio = "-" if r["tool"] == "launcher" else "%.2fx (%.2f-%.2f)" % (r["ratio"], r["low"], r["high"])
            requests = ("%d (rsync connection%s)" % (r["rsync_connections"], "s" * (r["rsync_connections"] != 1))
                        if r["rsync_connections"] else "%d" % r["requests"])
            publisher = "%s %.2f s" % tuple(r["publisher"]) if r["publisher"] else (
                "none" if r["tool"] == "rsync" else "-")
            print("| %s | %s | %.2f s | %s | %s | %s | %s | %.2f s | %.1f MiB | %s |" % (
                what, r["name"], r["wall"], ratio, mib(r["down"]), mib(r["up"]), requests, r["cpu"],
                r["peak_kib"] / 1024, publisher))
