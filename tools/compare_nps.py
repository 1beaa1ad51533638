#!/usr/bin/env python3
"""Nodes per second of kelvo, fairymax and phalanx on the bench positions.

Each engine analyses each white-to-move bench position for the same wall time
through its xboard interface ("post", "analyze", "exit"); its node count and time
are read from its last thinking line (depth score centiseconds nodes pv...).

usage: tools/compare_nps.py [path/to/kelvo] [seconds per position]
Needs: apt-get install fairymax phalanx. Not run by the tests.
"""
import os
import re
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH_POSITIONS = os.path.join(ROOT, "bench", "positions.epd")
THINKING = re.compile(r"^\s*(\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s")
PIECE_NAMES = "PNBRQK"


def bench_positions():
    """White-to-move lines of bench/positions.epd ("FEN; depth; name")."""
    found = []
    with open(BENCH_POSITIONS) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fen, _depth, name = [part.strip() for part in line.split(";", 2)]
            if fen.split()[1] == "w":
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
    def __init__(self, name, command, uses_setboard):
        self.name = name
        self.command = command
        self.uses_setboard = uses_setboard

    def analyse(self, fen, seconds):
        proc = subprocess.Popen(self.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True, bufsize=1,
                                cwd=os.path.dirname(self.command[0]) or None)
        lines = []
        reader = threading.Thread(target=lambda: lines.extend(proc.stdout), daemon=True)
        reader.start()

        def send(*commands):
            for c in commands:
                proc.stdin.write(c + "\n")
            proc.stdin.flush()

        send("xboard", "protover 2")
        time.sleep(0.5)
        send("new", "force", "post")
        if self.uses_setboard:
            send("setboard " + fen)
        else:
            send(*edit_commands(fen))
        send("analyze")
        time.sleep(seconds)
        send("exit")
        time.sleep(0.3)
        send("quit")
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
        reader.join(timeout=2)
        best = (0, 0)
        for line in lines:
            m = THINKING.match(line)
            if m:
                cs, nodes = int(m.group(3)), int(m.group(4))
                if cs >= best[0]:
                    best = (cs, nodes)
        return best


def main():
    kelvo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "kelvo")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
    engines = [
        Engine("kelvo", [os.path.abspath(kelvo)], True),
        Engine("fairymax", ["/usr/games/fairymax"], False),
        Engine("phalanx", ["/usr/games/phalanx", "-b-", "-l-"], True),
    ]
    totals = {e.name: [0, 0] for e in engines}
    print("%-18s" % "position" + "".join("%24s" % e.name for e in engines))
    for name, fen in bench_positions():
        row = "%-18s" % name
        results = [e.analyse(fen, seconds) for e in engines]
        for cs, nodes in results:
            nps = nodes * 100 // cs if cs else 0
            row += "%24s" % ("%d n/s (%.1fs)" % (nps, cs / 100.0))
        # Positions an engine leaves at once (a mate found, no thinking line) stay out
        # of the totals of all engines.
        if all(cs > 0 and nodes > 0 for cs, nodes in results):
            for e, (cs, nodes) in zip(engines, results):
                totals[e.name][0] += cs
                totals[e.name][1] += nodes
        else:
            row += "   (not counted)"
        print(row, flush=True)
    print("%-18s" % "total" + "".join(
        "%24s" % ("%d n/s" % (t[1] * 100 // t[0] if t[0] else 0)) for t in (totals[e.name] for e in engines)))
    k = totals["kelvo"]
    for other in ("fairymax", "phalanx"):
        o = totals[other]
        if k[0] and o[0] and o[1]:
            print("kelvo / %s: %.2f" % (other, (k[1] / k[0]) / (o[1] / o[0])))


if __name__ == "__main__":
    main()
