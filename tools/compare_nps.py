#!/usr/bin/env python3
"""Nodes per second of Kelvo and its peer engines, side by side.

Each engine analyses each position of tools/nps_positions.epd ("FEN;name", white
to move) for the same wall time through its xboard interface ("post", "analyze",
"exit"), one engine at a time on one pinned core; the node count, time and depth
come from its last thinking line (depth score centiseconds nodes pv...). The
rounds are interleaved: every round visits every position with every engine, in
an order that rotates from round to round, so a slow phase of the machine falls
on all engines alike. Printed: per position and engine the rate (millions of
nodes per second over all rounds) and the depth reached, then Kelvo's ratio to
each peer per position and as the geometric mean over the positions.

usage: tools/compare_nps.py [--kelvo [NAME=]PATH]... [--seconds S] [--rounds N]
                            [--core C] [--engines fairymax,phalanx,...]
                            [--positions FILE]
The default Kelvo is build/kelvo; give --kelvo more than once to compare builds.
Needs: apt-get install fairymax phalanx gnuchess hoichess sjeng. Not run by the tests.
"""
import argparse
import math
import os
import re
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
POSITIONS = os.path.join(ROOT, "tools", "nps_positions.epd")
THINKING = re.compile(r"^\s*(\d+)\s+([-+]?\d+)\s+(\d+)\s+(\d+)\s")


def read_positions(path):
    """(name, FEN) of each "FEN;name" line, or of each "FEN; depth; name" line of the
    bench's bench/positions.epd; blank lines and # comments skipped. Black-to-move
    positions are left out (edit mode sets up White to move)."""
    found = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = [part.strip() for part in line.split(";")]
            fen, name = parts[0], parts[-1]
            if fen.split()[1] != "w":
                print("%s: %s left out: Black to move" % (path, name), file=sys.stderr)
                continue
            found.append((name, fen))
    return found


def edit_commands(fen):
    """Old-style xboard edit mode for engines without setboard (white to move)."""
    rows = fen.split()[0].split("/")
    white, black = [], []
    for r, row in enumerate(rows):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c)
                continue
            square = "abcdefgh"[f] + str(8 - r)
            (white if c.isupper() else black).append(c.upper() + square)
            f += 1
    return ["edit", "#"] + white + ["c"] + black + ["."]


class Engine:
    """An xboard engine and the quirks of talking to it.

    setboard: sets positions with setboard (else edit mode);
    wait_done: sends "ping" every half second until the engine's feature done=1
               (gnuchess stalls at start until it gets more input);
    easy: sends "easy" so that the engine does not ponder.
    Only commands the engine knows are sent (hoichess ends on its first error
    when its input is not a terminal).
    """

    def __init__(self, name, command, setboard=True, wait_done=False, easy=False):
        self.name = name
        self.command = command
        self.setboard = setboard
        self.wait_done = wait_done
        self.easy = easy

    def analyse(self, fen, seconds, core):
        """(depth, centiseconds, nodes) of the last thinking line, zeros when none."""
        command = ["taskset", "-c", str(core)] + self.command
        proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True, bufsize=1,
                                cwd=os.path.dirname(self.command[0]) or None)
        lines = []
        reader = threading.Thread(target=lambda: lines.extend(proc.stdout), daemon=True)
        reader.start()

        def send(*commands):
            try:
                for c in commands:
                    proc.stdin.write(c + "\n")
                proc.stdin.flush()
            except (BrokenPipeError, OSError):
                pass

        send("xboard", "protover 2")
        if self.wait_done:
            for n in range(20):
                time.sleep(0.5)
                if any("done=1" in line for line in list(lines)):
                    break
                send("ping %d" % n)
        else:
            time.sleep(0.5)
        send("new", "force")
        if self.easy:
            send("easy")
        send("post")
        send("setboard " + fen) if self.setboard else send(*edit_commands(fen))
        start = len(lines)
        send("analyze")
        time.sleep(seconds)
        send("exit")
        time.sleep(0.3)
        send("quit")
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        reader.join(timeout=2)
        best = (0, 0, 0)
        for line in lines[start:]:
            m = THINKING.match(line)
            if m:
                depth, cs, nodes = int(m.group(1)), int(m.group(3)), int(m.group(4))
                if cs >= best[1]:
                    best = (depth, cs, nodes)
        return best


PEERS = {
    "fairymax": Engine("fairymax", ["/usr/games/fairymax"], setboard=False),
    "phalanx": Engine("phalanx", ["/usr/games/phalanx", "-b-", "-l-"]),
    "gnuchess": Engine("gnuchess", ["/usr/games/gnuchess", "--xboard"], wait_done=True, easy=True),
    "hoichess": Engine("hoichess", ["/usr/games/hoichess", "--norc"]),
    "sjeng": Engine("sjeng", ["/usr/games/sjeng"], easy=True),
}


def geometric_mean(values):
    values = [v for v in values if v > 0]
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--kelvo", action="append", default=[],
                        help="[NAME=]PATH of a Kelvo executable (repeatable; default build/kelvo)")
    parser.add_argument("--seconds", type=float, default=10.0, help="analysis time per position (10)")
    parser.add_argument("--rounds", type=int, default=3, help="interleaved rounds (3)")
    parser.add_argument("--core", type=int, default=13, help="the one core every engine runs on (13)")
    parser.add_argument("--engines", default=",".join(PEERS), help="peers, comma-separated")
    parser.add_argument("--positions", default=POSITIONS,
                        help="FEN;name file, or the bench's bench/positions.epd")
    args = parser.parse_args()

    kelvos = []
    for given in args.kelvo or [os.path.join(ROOT, "build", "kelvo")]:
        name, _, path = given.rpartition("=")
        kelvos.append(Engine(name or "kelvo", [os.path.abspath(path)]))
    peers = [PEERS[p] for p in args.engines.split(",") if p]
    engines = kelvos + peers
    positions = read_positions(args.positions)

    # [position][engine] -> list of (depth, centiseconds, nodes), one per round
    runs = {(p, e.name): [] for p, _ in positions for e in engines}
    for r in range(args.rounds):
        for i, (pname, fen) in enumerate(positions):
            shift = (r + i) % len(engines)
            for e in engines[shift:] + engines[:shift]:
                runs[(pname, e.name)].append(e.analyse(fen, args.seconds, args.core))
        print("round %d of %d done" % (r + 1, args.rounds), flush=True)

    def rate(pname, ename):
        got = [x for x in runs[(pname, ename)] if x[1] > 0]
        cs = sum(x[1] for x in got)
        return sum(x[2] for x in got) / cs / 1e4 if cs else 0.0  # millions of nodes per second

    def depth(pname, ename):
        got = sorted(x[0] for x in runs[(pname, ename)] if x[1] > 0)
        return got[len(got) // 2] if got else 0

    width = max(10, max(len(e.name) for e in engines) + 2)
    print("\nM nodes/s (median depth reached), %g s a position, %d rounds, core %d"
          % (args.seconds, args.rounds, args.core))
    print("%-20s" % "position" + "".join("%*s" % (width + 4, e.name) for e in engines))
    for pname, _ in positions:
        print("%-20s" % pname + "".join("%*s" % (width + 4, "%.2f (%d)" % (rate(pname, e.name), depth(pname, e.name)))
                                        for e in engines))
    print("%-20s" % "geometric mean" + "".join(
        "%*s" % (width + 4, "%.2f" % geometric_mean([rate(p, e.name) for p, _ in positions])) for e in engines))

    for k in kelvos:
        print("\n%s / peer" % k.name)
        print("%-20s" % "position" + "".join("%*s" % (width, e.name) for e in engines if e is not k))
        for pname, _ in positions:
            row = "%-20s" % pname
            for e in engines:
                if e is k:
                    continue
                other = rate(pname, e.name)
                row += "%*s" % (width, "%.2f" % (rate(pname, k.name) / other) if other else "-")
            print(row)
        row = "%-20s" % "geometric mean"
        for e in engines:
            if e is k:
                continue
            ratios = [rate(p, k.name) / rate(p, e.name) for p, _ in positions if rate(p, e.name) > 0]
            row += "%*s" % (width, "%.2f" % geometric_mean(ratios))
        print(row, flush=True)


if __name__ == "__main__":
    main()
