#!/usr/bin/env python3
"""Random protocol sessions against a Kelvo executable, checked line by line.

Each session starts Kelvo in place (its settings file and book sit beside the
executable), plays the part of a careless interface and a hostile user, and
checks what comes back:

  - the process never dies by a signal, exits 0 after "quit", and writes no
    sanitizer report on standard error;
  - every move Kelvo plays is legal in the position the session tracks, every
    "Hint:" is a legal move of the current position, and every thinking line's
    principal variation is a legal sequence from the position being searched;
  - Kelvo keeps answering: barriers ("." answered by "stat01:", "bk" in edit
    mode) must come back within a few seconds, and a move Kelvo owes must come
    within its clock's allocation;
  - game-end claims, set-up positions, refused moves and the board diagram agree
    with the tracked game.

The session keeps its own board (tools/match.py's move generator) and a model
of the engine's state. Lines are interpreted as Kelvo's reader does. While the
engine may be thinking on its own move, a command that changes the game is
always followed by a barrier: a move line before the barrier's answer shows the
search finished first, none that the command stopped it.

  tools/soak.py --engine build-asan/kelvo --seed 1 --sessions 300 --jobs 2
  tools/soak.py --minutes 20 --jobs 8 --max-steps 200
  tools/soak.py --replay soak-out/s1-17.txt      (re-send a transcript's input)
  tools/soak.py --engine build-tsan/kelvo --search "Modern 4"   (another search)

Faulty sessions leave their transcript in --out (default soak-out); the exit
code is 1 when any fault was seen.
"""

import argparse
import collections
import concurrent.futures
import os
import queue
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import match  # noqa: E402  (move generator with perft self-test)

Position = match.Position
START_FEN = match.START_FEN

# ------------------------------------------------------------------ positions

GOOD_FENS = [
    START_FEN,
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 40",
    "8/8/4k3/8/8/3K4/8/R7 b - - 3 60",
    "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",  # mate in one
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",  # stalemate, Black to move
    "6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1",  # Black is mated
    "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
    "8/P7/8/8/8/8/7p/k6K w - - 0 1",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 1",
    "2r3k1/1q1nbppp/r3p3/3pP3/pPpP4/P1Q2N2/2RN1PPP/2R4K b - b3 0 23",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
]

# Each one fails to parse or describes an impossible position.
BAD_FENS = [
    "",
    "garbage",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
    "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1",
    "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w kq - 0 1",
    "Pnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQk - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNp w Qkq - 0 1",
    "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",  # side not to move in check
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkz - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1",
    "8/8/8/8/8/8/8/8 w - - 0 1",
    "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/K6k w - - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 1234567 1",
]

# Lines the reader rejects as unknown commands.
GARBAGE = ["hello", "e2e", "zz9", "e2e9", "i1i2", "e7e8k", "0000", "move", "quit1", "foo bar baz",
           "usermove", "protover", "ponderx", "levels", "e2-e4", "1. e4"]
# Moves the reader takes but no position plays: the engine must refuse them.
NONSENSE_MOVES = ["a1a1", "h8h8", "e4e5q", "a2a5", "h1a8"]

LEVELS = ["level 40 1 0", "level 0 0:05 0", "level 0 1 1", "level 40 0:30 0", "level 10 0:10 0",
          "level 0 2 0", "level 1 0:05 0", "level 0 0:02 1"]
# Known to overflow the level arithmetic; sent rarely, they find it again.
HOSTILE_LEVELS = ["level 0 5 99999999", "level 40 5 22605089"]
# The console keeps its own clocks (five minutes a side by default) until "time" or
# "otim" arrives; console sessions play short games on them.
CONSOLE_LEVELS = ["level 0 0:05 0", "level 0 0:03 0", "level 0 0:08 0", "level 40 0:05 0"]
CONSOLE_DEFAULT = (0, 300, 0)  # moves, base and increment in seconds
CLOCKS = [0, 3, 10, 30, 60, 100, 150, 250]

PROMPT = re.compile(r"^(?:Kelvo >\s+)+")
MOVE_RE = re.compile(r"^(-?\d+)\. \.\.\. (\S+)\s*$|^move (\S+)\s*$")
THINK_RE = re.compile(r"^\s*(\d+)\s+(-?\d+)\s+(-?\d+)\s+(\d+)\s+(.*\S)\s*$")
MOVE_TEXT = re.compile(r"^[a-h][1-8][a-h][1-8][qrbn]?$")
STAT_RE = re.compile(r"^stat01: ")
SCORE_RE = re.compile(r"^Score: \S+ Evals/Nodes: (-?\d+)/(-?\d+)")
HINT_RE = re.compile(r"^Hint: (\S*)")
PONG_RE = re.compile(r"^pong (\S+)")
SANITIZER = re.compile(r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|WARNING: ThreadSanitizer")
BK_ANSWER = "this is not training program"

# Commands that neither change the game nor whose turn it is: the engine must go on playing.
HARMLESS = {"draw", "hard", "easy", "bk", "level", "random", "name", "rating", "post", "nopost", "time",
            "otim", "hint", "stat", "movenow", "print", "ignored", "unknown", "reader", "ping"}


def key_of(pos):
    return ("".join(pos.board), pos.white_to_move, pos.castling, pos.ep)


_legal_cache = {}


def usable_ep(pos):
    """The engine keeps any en passant square it is given (edit mode, white, black) but
    captures onto it only on the rank of a double step, empty, with the enemy pawn behind."""
    e = pos.ep
    if e is None or e // 8 != (2 if pos.white_to_move else 5) or pos.board[e] != ".":
        return False
    return pos.board[e + 8 if pos.white_to_move else e - 8] == ("p" if pos.white_to_move else "P")


def generating(pos):
    """The position moves are generated and made from: without an unusable en passant square."""
    if pos.ep is None or usable_ep(pos):
        return pos
    gen = pos.copy()
    gen.ep = None
    return gen


def legal_map(pos):
    """Move text -> position after it; cached by position."""
    k = key_of(pos)
    m = _legal_cache.get(k)
    if m is None:
        if len(_legal_cache) > 20000:
            _legal_cache.clear()
        m = {match.move_text(mv): mv for mv in generating(pos).legal_moves()}
        _legal_cache[k] = m
    return m


def play(pos, text):
    """Position after the move text, or None when it is not legal."""
    mv = legal_map(pos).get(text)
    return None if mv is None else generating(pos).make(mv)


def playable(pos, texts):
    """How many of the moves are a legal sequence from pos."""
    n = 0
    for t in texts:
        pos = play(pos, t)
        if pos is None:
            return n
        n += 1
    return n


def normalise(pos):
    """Castling rights whose King and Rook left home are dropped, as the engine does on set-up."""
    for right, kfrom, _, rfrom, _, _ in match.CASTLES:
        king, rook = ("K", "R") if right.isupper() else ("k", "r")
        if right in pos.castling and (pos.board[kfrom] != king or pos.board[rfrom] != rook):
            pos.castling = pos.castling.replace(right, "")
    if pos.ep is not None and pos.ep // 8 != (2 if pos.white_to_move else 5):
        pos.ep = None
    return pos


def possible(pos):
    """One king a side, no pawn on a back rank, the side not to move not in check."""
    if pos.board.count("K") != 1 or pos.board.count("k") != 1:
        return False
    if any(p in "Pp" for p in pos.board[:8] + pos.board[56:]):
        return False
    if sum(1 for p in pos.board if p != "." and p.isupper()) > 16:
        return False
    if sum(1 for p in pos.board if p != "." and p.islower()) > 16:
        return False
    return not pos.in_check(not pos.white_to_move)


def side_set(pos, white):
    """The position with the side to move set; the en passant square stays (see usable_ep)."""
    p = pos.copy()
    p.white_to_move = white
    return p


def fen_verdict(fen):
    """The position a FEN describes, or None when the engine must refuse it."""
    fields = fen.split()
    if len(fields) < 4 or len(fields) > 6:
        return None
    rows = fields[0].split("/")
    if len(rows) != 8:
        return None
    for row in rows:
        width = 0
        for ch in row:
            if ch in "12345678":
                width += int(ch)
            elif ch.upper() in "PNBRQK":
                width += 1
            else:
                return None
        if width != 8:
            return None
    if fields[1] not in ("w", "b") or (fields[2] != "-" and not re.fullmatch(r"[KQkq]+", fields[2])):
        return None
    if fields[3] != "-" and not re.fullmatch(r"[a-h][1-8]", fields[3]):
        return None
    for f in fields[4:]:
        if not re.fullmatch(r"\d{1,6}", f):
            return None
    pos = normalise(Position(fen))
    return pos if possible(pos) else None


def parse_level(lower):
    """(moves, base, increment) in seconds as the reader takes "level" (clamped as the engine does), or None."""
    m = re.fullmatch(r"level\s*(\d+)\s+(\d+)(?::(\d+))?\s+(\d+)(?::(\d+))?\s*", lower)
    if not m:
        return None
    moves, minutes, seconds, inc_first, inc_second = m.groups()
    base = int(minutes) * 60 + int(seconds or 0)
    increment = int(inc_first) * 60 + int(inc_second) if inc_second is not None else int(inc_first)
    return min(int(moves), 10000), min(base, 10 ** 7), min(increment, 10 ** 7)


def places_no_piece(fen):
    """The FEN's placement field names no piece (digits and slashes only)."""
    placement = fen.split(" ")[0]
    return placement != "" and re.fullmatch(r"[1-8/]+", placement) is not None


def diagram_rows(pos):
    rows = []
    for r in range(8):
        rows.append(f"{8 - r} " + " ".join(pos.board[r * 8:(r + 1) * 8]))
    return rows


# ------------------------------------------------------------- the reader


def classify(line, reader_edit, console):
    """(kind, argument) of an input line, following the order of Kelvo's command table."""
    lower = line.lstrip(" \t\r\n\v\f").lower()
    words = {"new": "new", "random": "random", "force": "force", "white": "white", "black": "black",
             "go": "go", "?": "movenow", "draw": "draw", "hint": "hint", "bk": "bk", "undo": "undo",
             "remove": "remove", "hard": "hard", "easy": "easy", "post": "post", "nopost": "nopost",
             "analyze": "analyze", "exit": "exit"}
    if lower in ("quit", "bye"):
        return "quit", None
    if lower == "d":
        return ("print", None) if console else ("ignored", None)
    if lower == "help":
        return "reader", None
    if lower in ("xboard", "fritz"):
        return "xboard", None
    if lower in words and lower not in ("undo", "remove", "hard", "easy", "post", "nopost", "analyze", "exit"):
        return words[lower], None
    if "protover 2" in lower:
        return "feature", None
    if lower in words:
        return words[lower], None
    if lower == "edit":
        return "edit", None
    if lower.startswith("setboard "):
        return "setboard", line.lstrip()[len("setboard "):].strip()
    if "level" in lower and lower.startswith("level") and re.search(r"\d", lower):
        return "level", lower
    if lower.startswith("time") and re.search(r"\d", lower):
        return "time", int(re.search(r"\d+", lower).group())
    if lower.startswith("otim") and re.search(r"\d", lower):
        return "otim", int(re.search(r"\d+", lower).group())
    if lower.startswith("result") and re.search(r"1-0|0-1|1/2-1/2|\*", lower):
        return "result", None
    if lower.startswith("name"):
        return "name", None
    if lower.startswith("rating"):
        return "rating", None
    if lower == ".":
        return ("leave", None) if reader_edit else ("stat", None)
    if reader_edit:
        if lower == "c":
            return "colour", None
        if lower == "#":
            return "clear", None
        m = re.fullmatch(r"castle\s*([+-][wb]000?)", lower)
        if m:
            return "castle", m.group(1)
        m = re.fullmatch(r"ep\s+([a-h][36])", lower)
        if m:
            return "epsquare", m.group(1)
    if "accepted" in lower or "rejected" in lower or "pause" in lower:
        return "ignored", None
    if reader_edit and re.fullmatch(r"[pnbrqkx][a-h][1-8]", lower):
        return "place", lower
    if re.fullmatch(r"[a-h][1-8][a-h][1-8][nbrq]?", lower):
        return "usermove", lower
    if lower.startswith("ping"):
        return "ping", lower[4:].strip()
    return "unknown", None


# ------------------------------------------------------------- one session


class Fault(Exception):
    pass


class Session:
    def __init__(self, engine, rng, label, args):
        self.rng = rng
        self.label = label
        self.args = args
        self.transcript = []
        self.faults = []  # (class, detail)
        self.commands = 0
        self.lines = queue.Queue()
        env = dict(os.environ)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
        self.proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, bufsize=1, env=env,
                                     cwd=os.path.dirname(engine) or ".")
        self.stderr = []
        threading.Thread(target=self._read, args=(self.proc.stdout, True), daemon=True).start()
        threading.Thread(target=self._read, args=(self.proc.stderr, False), daemon=True).start()
        self.ended = False
        # Reader and engine state as the engine has them.
        self.console = True
        self.reader_edit = False
        self.pos = Position(START_FEN)
        self.record = [self.pos]
        self.engine_side = False  # White is True; None: not known
        self.active = True  # None: not known
        self.ponder = False
        self.post = True
        self.analysis = False
        self.edit = False
        self.edit_white = True
        self.cap = (15, 15)
        self.clock = 0
        # The console clocks, kept by the engine until "time", "otim" or "uci": the
        # level and, per side (White True), the most each clock can hold (centiseconds;
        # time spent is not taken off).
        self.console_clocks = True
        self.console_level = CONSOLE_DEFAULT
        self.console_most = {}
        self.restart_console_clocks()
        self.searched = False  # a search of the position was seen since the last set-up or take-back
        self.draws = []  # (barriers sent, searched) at each "draw" sent
        self.query_in_force = False
        self.forced_query = False  # some '?' was sent in force mode
        self.searched_in_edit = False
        # Checking state.
        self.roots = [(0, self.pos)]  # (barriers sent when set, position a search may start from)
        self.pending = None  # (kind, arg, line): a game change sent while the engine may think
        self.marks = []  # barrier commands sent, in order: "stat" or "bk"
        self.answers = 0  # barrier answers read
        self.pending_mark = None  # the barrier whose answer settles the pending command
        self.settling = False  # the pending command is being carried out
        self.long_game = False  # the game record passed 255 positions
        self.moved_to = None  # the position the engine's last move line left, until the next line
        self.activity_sent = []  # barrier indexes owed for commands that set whether the engine plays
        self.expect = []  # (what, mark index it is owed before)
        self.seen = collections.Counter()  # answers read since the last settled barrier
        self.tainted = None  # barrier index after which lines from an unknown position end
        self.hint_positions = []
        self.diagrams = collections.deque()  # positions "d" must show
        self.diagram_lines = None
        self.pings = collections.deque()
        self.deadline = None
        self.think_commands = []
        self.feature_owed = False
        self.empty_fens = set()  # boards without pieces sent by setboard in protocol mode

    # ---------------------------------------------------------- plumbing

    def _read(self, stream, is_stdout):
        for line in stream:
            if is_stdout:
                self.lines.put(line.rstrip("\r\n"))
            else:
                self.stderr.append(line.rstrip("\n"))
        if is_stdout:
            self.lines.put(None)

    def note(self, text):
        self.transcript.append("# " + text)

    def fault(self, cls, detail):
        follow_on = ("illegal-move", "legal-move-refused", "pv-illegal", "hint-illegal", "diagram",
                     "unexpected-move", "illegal-move-accepted", "wrong-claim", "search-in-edit-mode")
        if self.long_game and cls in follow_on:
            cls += " (game past 255 plies)"
        elif self.forced_query and cls in follow_on and cls != "unexpected-move":
            # '?' in force mode may have set the engine playing behind the session's back.
            cls += " (after '?' in force mode)"
        self.faults.append((cls, detail))
        self.note(f"FAULT {cls}: {detail}")

    def lose_position(self):
        """After a fault that leaves the tracked game in doubt, stop checking it until a new set-up."""
        self.pos = None
        self.roots = []
        self.deadline = None
        self.pending = None

    def send(self, line):
        if self.ended:
            return
        self.transcript.append("> " + line)
        self.commands += 1
        try:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError, ValueError):
            self.ended = True
            return
        self.interpret(line)

    def restart_console_clocks(self):
        base = self.console_level[1] * 100
        self.console_most = {True: base, False: base}

    def console_move(self, pos, after):
        """A move's increment and, near the level's move count, the next period on the mover's clock
        (on both clocks for a move from a position not tracked)."""
        if not self.console_clocks:
            return
        moves, base, increment = self.console_level
        for mover in ((True, False) if pos is None else (pos.white_to_move,)):
            self.console_most[mover] += increment * 100
            # The engine's move number can differ from the tracked one (set-ups, take-backs):
            # a period counts at every move near a multiple of the level's moves.
            if moves > 0 and (pos is None or any((pos.fullmove + d) % moves == 0 for d in (-1, 0, 1))):
                self.console_most[mover] += base * 100

    def bound(self):
        """Longest a move may take: the allocation never plans past the clock minus its reserve."""
        c = self.clock
        if self.console_clocks:
            side = self.engine_side
            c = max(self.console_most.values()) if side is None else self.console_most[side]
        alloc = 0 if c <= 5 else max(c - max(c // 10, 50), c // 2, 0)
        return alloc / 100.0 + self.args.slack

    def must_move(self):
        return (self.pos is not None and self.pending is None and self.active is True
                and self.engine_side is not None and self.engine_side == self.pos.white_to_move
                and not self.analysis and not self.edit)

    def may_think(self):
        """The engine may be searching its own move (or be about to)."""
        return (self.pos is not None and self.active is not False and not self.analysis and not self.edit
                and (self.engine_side is None or self.engine_side == self.pos.white_to_move))

    def refresh(self):
        if self.must_move():
            if self.deadline is None:
                self.deadline = time.monotonic() + self.bound()
                self.think_commands = []
        else:
            self.deadline = None

    def set_pos(self, pos):
        if self.pos is None and pos is not None:
            self.tainted = len(self.marks)
        self.pos = pos
        if pos is not None:
            self.roots.append((len(self.marks), pos))

    # ---------------------------------------------------------- what a line does

    def interpret(self, line):
        kind, arg = classify(line, self.reader_edit, self.console)
        if kind == "xboard":
            self.console = False  # the console clocks stay until the interface sends one
        elif kind == "edit":
            self.reader_edit = True
        elif kind == "leave":
            self.reader_edit = False
        if kind in ("go", "new", "force", "movenow", "result", "analyze", "exit"):
            self.activity_sent.append((len(self.marks), kind))
        if kind in ("stat", "bk"):
            self.marks.append(kind)
        elif kind == "feature":
            self.feature_owed = True
        elif kind == "ping":
            self.pings.append(arg)
        if kind == "draw":
            # A running search (own move, pondering, analysis) judges by its last
            # complete iteration, which may not have been printed yet.
            # So does a move line whose score line (searched or book) has not come yet.
            searching = self.may_think() or self.analysis or self.ponder or self.moved_to is not None
            self.draws.append((len(self.marks), self.searched or searching))
        if kind == "hint" and self.pos is not None:
            self.hint_positions.append((len(self.marks), self.pos))
        if kind == "print":
            certain = self.pos is not None and self.pending is None and self.tainted is None and not self.analysis \
                and (self.active is False or self.must_move()
                     or (self.engine_side is not None and self.engine_side != self.pos.white_to_move))
            self.diagrams.append((self.pos, self.must_move()) if certain else None)
        if kind in HARMLESS:
            if self.deadline is not None:
                self.think_commands.append(line)
                self.deadline = max(self.deadline, time.monotonic() + self.bound())
            self.apply(kind, arg, line)
        elif self.pending is not None:
            self.note(f"{line!r} sent before the barrier of {self.pending[2]!r}: position given up")
            self.lose_position()
        elif self.may_think() and self.pos is not None:
            self.pending = (kind, arg, line)
            self.pending_mark = len(self.marks)
            ahead = self.after_pending(kind, arg)
            if ahead is not None:  # read before the search began, it may start one at once
                self.roots.append((len(self.marks), ahead))
            elif kind == "undo" and len(self.record) >= 2:  # the engine may ponder what it leaves
                self.roots.append((len(self.marks), self.record[-2]))
            elif kind in ("white", "black"):
                self.roots.append((len(self.marks), side_set(self.pos, kind == "white")))
            self.deadline = None
        else:
            self.apply(kind, arg, line)
        self.refresh()

    def apply(self, kind, arg, line):
        """The engine's handling of one command, on the tracked game."""
        if kind == "new":
            self.set_pos(Position(START_FEN))
            self.record = [self.pos]
            self.engine_side, self.active = False, True
            self.ponder, self.post, self.edit = False, True, False
            self.clock, self.cap, self.searched = 0, (15, 15), False
            self.query_in_force = False
            self.restart_console_clocks()  # with the last level
            if self.analysis:
                self.active = None
        elif kind == "force":
            self.active = False
        elif kind in ("white", "black"):
            self.engine_side = kind == "black"
            if self.pos is not None:
                p = side_set(self.pos, kind == "white")
                if not self.edit and not possible(p):
                    # Outside edit mode the side to move is checked again: the other King in check.
                    self.owe("impossible")
                    self.note("the new side to move makes the position impossible")
                    self.lose_position()
                    return
                self.set_pos(p)
                if self.record:  # the side is the current record entry's too: a take-back to it restores it
                    self.record[-1] = p
        elif kind == "go":
            self.active = None if self.analysis else True
            self.engine_side = None if self.pos is None else self.pos.white_to_move
            self.query_in_force = False
        elif kind == "movenow":
            if self.active is False:
                self.query_in_force = self.forced_query = True
        elif kind == "hard":
            self.ponder = True
        elif kind == "easy":
            self.ponder = False
        elif kind == "post":
            self.post = True
        elif kind == "nopost":
            self.post = False
        elif kind == "time":
            self.clock = arg
            self.console_clocks = False
        elif kind == "otim":
            self.console_clocks = False
        elif kind == "level":
            level = parse_level(arg)
            if level is not None and self.console_clocks:
                self.console_level = level
                self.restart_console_clocks()
        elif kind == "result":
            self.active = False
        elif kind == "analyze":
            self.active, self.analysis, self.post = False, True, True
        elif kind == "exit":
            self.analysis = False
            self.engine_side = None
        elif kind in ("undo", "remove"):
            self.searched = False
            for _ in range(1 if kind == "undo" else 2):
                if len(self.record) >= 2:
                    self.record.pop()
                    if self.pos is not None:
                        self.set_pos(self.record[-1])
        elif kind == "edit":
            self.edit, self.edit_white, self.record = True, True, []
            self.searched_in_edit = self.searched = False
            if self.pos is not None:
                self.cap = tuple(min(c, self.count(w)) for c, w in zip(self.cap, (True, False)))
        elif kind in ("colour", "clear", "place", "castle", "epsquare", "leave"):
            self.edit_command(kind, arg)
        elif kind == "setboard":
            pos = fen_verdict(arg)
            if pos is None:
                # In protocol mode a board without pieces is refused naming the FEN as sent.
                if not self.console and places_no_piece(arg):
                    self.empty_fens.add(arg)
                    self.owe("emptyboard")
                else:
                    self.owe("tellusererror")
            else:
                self.set_pos(pos)
                self.record = [pos]
                self.cap, self.searched = (15, 15), False
        elif kind == "usermove":
            if self.pos is None:
                self.console_move(None, None)
                return
            after = play(self.pos, arg)
            if after is None:
                self.owe("illegal")
            else:
                self.game_move(after)

    def owe(self, what):
        due = self.pending_mark if self.settling else len(self.marks)
        self.expect.append((what, due))

    def deactivate(self):
        """The engine stopped playing by itself; a later command may already have started it again."""
        last = self.activity_sent[-1][1] if self.activity_sent else "force"
        self.active = False if last in ("force", "result", "analyze") else None

    def placeable(self, p, kind, sq):
        """As the engine's edit mode: no second King of a colour, no seventeenth piece."""
        own = [q for q in range(64) if q != sq and p.board[q] != "." and p.board[q].isupper() == self.edit_white]
        king = "K" if self.edit_white else "k"
        return len(own) < 16 and not (kind == "k" and any(p.board[q] == king for q in own))

    def count(self, white):
        return sum(1 for p in self.pos.board if p != "." and p.isupper() == white and p not in "Kk")

    def game_move(self, after):
        self.console_move(self.pos, after)
        if after.halfmove == 0 and any(a != "." for a in self.pos.board) and \
                sum(p != "." for p in after.board) < sum(p != "." for p in self.pos.board):
            self.cap = tuple(min(c, sum(1 for p in after.board if p != "." and p.isupper() == w and p not in "Kk"))
                             for c, w in zip(self.cap, (True, False)))
        self.set_pos(after)
        self.record.append(after)
        if len(self.record) > 255:
            self.long_game = True

    def edit_command(self, kind, arg):
        if not self.edit:
            self.owe("editerror")
            return
        if kind == "leave":
            self.edit = False
            if self.pos is not None and not possible(self.pos):
                self.owe("impossible")
                self.note("edited position is impossible")
                self.lose_position()
            elif self.pos is not None:
                self.set_pos(self.pos)
                self.record = [self.pos]  # the edited position starts the record, as a set-up does
                self.searched = False
            return
        if self.pos is None:
            return
        p = self.pos.copy()
        if kind == "colour":
            self.edit_white = not self.edit_white
        elif kind == "clear":
            p.board = ["."] * 64
        elif kind == "place":
            sq = match.square(arg[1:])
            if arg[0] == "x":
                p.board[sq] = "."
            elif arg[0] == "p" and sq // 8 in (0, 7):
                self.owe("placement")
                return
            elif not self.placeable(p, arg[0], sq):
                self.owe("placement")
                return
            else:
                p.board[sq] = arg[0].upper() if self.edit_white else arg[0]
        elif kind == "castle":
            letter = {"w00": "K", "w000": "Q", "b00": "k", "b000": "q"}[arg[1:]]
            p.castling = p.castling.replace(letter, "")
            if arg[0] == "+":
                p.castling = "".join(c for c in "KQkq" if c in p.castling + letter)
        elif kind == "epsquare":
            p.ep = match.square(arg)
        self.pos = p

    # ---------------------------------------------------------- what comes back

    def pump(self, until=None, timeout=0.0):
        """Reads output; returns True once until() holds, False on time-out."""
        end = time.monotonic() + timeout
        while True:
            if until is not None and until():
                return True
            now = time.monotonic()
            if self.deadline is not None and now > self.deadline and not self.ended:
                cause = (" after " + ", ".join(repr(c) for c in self.think_commands[:3])) if self.think_commands \
                    else ""
                polled = ("time", "otim", "post", "nopost", "hint", ".", "?", "d", "name", "rating", "random", "ping")
                words = [c.split()[0] for c in self.think_commands]
                first = next((w for w, c in zip(words, self.think_commands) if w not in polled and
                              classify(c, False, self.console)[0] not in ("unknown", "ignored")),
                             words[0] if words else None)
                self.fault("no-move" + (f" after {first}" if first else ""),
                           "the engine owes a move and sent none within its time" + cause)
                self.active = None
                self.deadline = None
            wait = end - now
            if wait <= 0 and until is None:
                wait = 0
            elif wait <= 0:
                return False
            if self.deadline is not None:
                wait = min(wait, max(0.0, self.deadline - now) + 0.01)
            try:
                line = self.lines.get(timeout=wait) if wait > 0 else self.lines.get_nowait()
            except queue.Empty:
                if until is None and time.monotonic() >= end:
                    return False
                continue
            if line is None:
                if not self.ended:
                    self.note("<eof>")
                self.ended = True
                return until() if until is not None else False
            self.transcript.append("< " + line)
            try:
                self.observe(line)
            except Fault as f:
                self.fault("tool", str(f))

    def observe(self, raw):
        line = PROMPT.sub("", raw)
        text = line.strip()
        if self.diagram_lines is not None:
            self.diagram_line(text)
            return
        if re.fullmatch(r"8( [.PNBRQKpnbrqk?]){8}", text):
            self.diagram_lines = [text]
            return
        if text.startswith("Board Audit Result:"):
            if "clean" not in text:
                self.fault("audit-bug", "the board audit says " + text)
            return
        m = MOVE_RE.match(text)
        if m:
            self.moved_to = None
            self.engine_move(m.group(2) or m.group(3), m.group(1))  # sets moved_to: a mate announcement follows
            return
        if text in ("1-0 {White mates}", "0-1 {Black mates}", "1/2-1/2 {Stalemate}"):
            self.claim(text)
            return
        m = SCORE_RE.match(text)
        if m:  # the engine's move is complete: its game-end claims came before this line
            self.moved_to = None
            if int(m.group(2)) > 0:
                self.searched = True
            return
        # The resign count and the reader's own lines may come between a move and its claims.
        if THINK_RE.match(text) or STAT_RE.match(text):
            self.moved_to = None
        m = THINK_RE.match(text)
        if m and all(MOVE_TEXT.match(t) for t in m.group(5).split()):
            self.thinking(m.group(5).split(), text)
            return
        if STAT_RE.match(text):
            self.barrier_answer("stat")
            return
        if text == BK_ANSWER:
            self.barrier_answer("bk")
            return
        m = HINT_RE.match(text)
        if m:
            self.hint(m.group(1))
            return
        if text.startswith("Illegal Move") or text.startswith("Illegal move: "):
            self.seen["illegal"] += 1
            owed = sum(1 for w, _ in self.expect if w == "illegal")
            if self.seen["illegal"] > owed and self.pending is None and self.pos is not None and self.tainted is None:
                self.fault("legal-move-refused", f"a legal move was refused in {self.fen()} (or just before)")
                self.lose_position()
                self.seen["illegal"] -= 1
            return
        if text == "tellusererror Illegal position":
            self.seen["tellusererror"] += 1
            return
        if text.startswith("tellusererror Illegal position: "):
            fen = text[len("tellusererror Illegal position: "):]
            self.seen["emptyboard" if fen in self.empty_fens else "tellusererror text"] += 1
            return
        if text == "Error (Illegal piece placement)":
            self.seen["placement"] += 1
            return
        if re.match(r"Error \(.* not in Edit mode\)", text):
            self.seen["editerror"] += 1
            return
        if text == "offer draw":
            # Judged on what stood when each unanswered offer was sent.
            if not any(searched for _, searched in self.draws):
                self.fault("draw-before-search", "a draw was accepted with no search of the position")
            self.deactivate()
            self.refresh()
            return
        if text in ("resign",) or text.startswith("1/2-1/2 {Draw by repetition"):
            self.deactivate()
            self.refresh()
            return
        if text.startswith("feature "):
            self.feature_owed = False
            return
        m = PONG_RE.match(text)
        if m:
            if not self.pings or self.pings.popleft() != m.group(1):
                self.fault("ping", "pong without a matching ping: " + text)
            return
        if text.startswith("Error  (unknown command) : ping"):
            if self.pings:
                self.pings.popleft()
            return
        if text.startswith("Error : search ended with illegal move"):
            self.fault("illegal-search-move", text)

    def diagram_line(self, text):
        self.diagram_lines.append(text)
        if len(self.diagram_lines) < 8:
            return
        rows = self.diagram_lines
        self.diagram_lines = None
        want = self.diagrams.popleft() if self.diagrams else None
        if want is None or self.pending is not None or self.pos is None:
            return
        want, searching = want
        shown = [r.replace(" ", "") for r in rows]
        candidates = [want, self.pos]
        if not any(shown == [r.replace(" ", "") for r in diagram_rows(c)] for c in candidates):
            self.fault("diagram" + (" (during a search)" if searching else ""),
                       "'d' shows a board other than the game's:\n    " + "\n    ".join(rows)
                       + "\n  expected:\n    " + "\n    ".join(diagram_rows(want)))

    def engine_move(self, text, number):
        if number is not None and int(number) < 1:
            self.fault("move-number", f"move line numbered {number}")
        if self.pos is None or self.tainted is not None:
            self.console_move(None, None)
            return
        if self.pending is not None:
            # Either the search ended before the pending command was read (the move
            # is the position's, the command comes after it), or the command was
            # read with the move before the search began (the move follows it).
            kind, arg, line = self.pending
            after = self.after_pending(kind, arg)
            before_ok = play(self.pos, text) is not None
            after_ok = after is not None and play(after, text) is not None
            self.pending = None
            # A take-back with nothing to take back changes nothing if read first, and
            # takes back the engine's move if read after it: either fits.
            if before_ok and after_ok and (key_of(after) != key_of(self.pos) or kind in ("undo", "remove")):
                self.note(f"move {text} fits before and after {line!r}: position given up")
                self.lose_position()
            elif after_ok and not before_ok:
                self.settle(kind, arg, line)
                self.checked_move(text)
            else:
                self.checked_move(text)
                if self.pos is not None:
                    self.settle(kind, arg, line)
            self.refresh()
            return
        if self.active is False:
            why = " after '?' in force mode" if self.query_in_force else ""
            self.fault("unexpected-move", f"engine played {text} while in force mode{why}")
            self.lose_position()
            return
        elif self.engine_side is not None and self.engine_side != self.pos.white_to_move and not self.analysis:
            self.fault("unexpected-move", f"engine played {text} for the side it does not play")
            self.lose_position()
            return
        self.checked_move(text)
        self.refresh()

    def settle(self, kind, arg, line):
        self.settling = True
        try:
            self.apply(kind, arg, line)
        finally:
            self.settling = False

    def after_pending(self, kind, arg):
        """The position a pending command leaves when the engine may move straight after it."""
        if kind == "setboard":
            return fen_verdict(arg) or self.pos
        if kind == "usermove":
            return play(self.pos, arg) or self.pos
        if kind == "undo":  # with a move to take back, the opponent is to move after it
            return self.pos if len(self.record) < 2 else None
        if kind == "remove":
            record = list(self.record)
            for _ in range(2):
                if len(record) >= 2:
                    record.pop()
            return record[-1] if len(self.record) >= 2 else self.pos
        return None

    def checked_move(self, text):
        after = play(self.pos, text)
        if after is None:
            self.fault("illegal-move", f"engine move {text} is not legal in {self.fen()}")
            self.lose_position()
            return
        self.game_move(after)
        self.moved_to = after
        self.engine_side = not after.white_to_move if not self.analysis else self.engine_side
        self.deadline = None

    def fen(self, pos=None):
        pos = pos or self.pos
        if pos is None:
            return "?"
        rows = []
        for r in range(8):
            row, gap = "", 0
            for p in pos.board[r * 8:(r + 1) * 8]:
                if p == ".":
                    gap += 1
                else:
                    row += (str(gap) if gap else "") + p
                    gap = 0
            rows.append(row + (str(gap) if gap else ""))
        ep = "-" if pos.ep is None else match.square_text(pos.ep)
        return f"{'/'.join(rows)} {'w' if pos.white_to_move else 'b'} {pos.castling or '-'} {ep}"

    def thinking(self, moves, text):
        self.searched = True
        if self.pos is None or not self.roots or self.tainted is not None:
            return
        roots = [r for _, r in self.roots]
        best = max(playable(r, moves) for r in roots)
        if best < len(moves):
            root = max(roots, key=lambda r: playable(r, moves))
            if self.edit:
                if not self.searched_in_edit:
                    self.searched_in_edit = True
                    self.fault("search-in-edit-mode", f"thinking line '{text}' while the board is being edited")
                return
            self.fault("pv-illegal", f"thinking line '{text}': move {best + 1} ({moves[best]}) is not legal "
                                     f"after the moves before it, from {self.fen(root)}")

    def hint(self, text):
        if self.pos is None or self.tainted is not None:
            return
        candidates = [p for _, p in self.hint_positions] + [self.pos]
        if not any(play(c, text) is not None for c in candidates):
            during = " (asked during a search)" if self.must_move() or self.analysis else ""
            self.fault("hint-illegal" + during, f"'Hint: {text}' is not a legal move of {self.fen()}")

    def claim(self, text):
        if self.active is False and self.pos is not None and self.pending is None and self.tainted is None \
                and not self.analysis and self.moved_to is None:
            why = " after '?' in force mode" if self.query_in_force else ""
            self.fault("unexpected-move", f"engine claimed '{text}' while in force mode{why}")
            self.lose_position()
            return
        self.deactivate()
        pos = self.moved_to or self.pos
        self.moved_to = None
        if pos is not None and self.pending is None and self.tainted is None:
            no_moves = not legal_map(pos)
            check = pos.in_check()
            ok = no_moves and (check if "mates" in text else not check)
            if ok and "mates" in text:
                ok = (text.startswith("1-0")) == (not pos.white_to_move)
            if not ok:
                self.fault("wrong-claim", f"'{text}' in {self.fen(pos)}")
        self.refresh()

    def barrier_answer(self, which):
        index = self.answers
        self.answers += 1
        if index >= len(self.marks):
            self.fault("barrier", f"an answer to '{which}' that was not asked for")
            return
        if self.marks[index] != which:
            self.note(f"answer {which} for barrier {self.marks[index]}")
        if self.pending is not None and self.pending_mark == index:
            # No move came first: the command either stopped the search (today's
            # engine then stays in force mode) or was read before it began.
            kind, arg, line = self.pending
            self.pending = None
            self.active = None
            self.settle(kind, arg, line)
        due = [w for w, m in self.expect if m <= index]
        self.expect = [(w, m) for w, m in self.expect if m > index]
        owed = collections.Counter(due)
        for what in set(owed) | set(self.seen):
            if self.seen[what] != owed[what]:
                self.answer_mismatch(what, owed, self.seen[what])
        self.seen.clear()
        # Searches begun before this barrier's command was read have ended, except
        # the one on the position that stood at that time.
        older = [r for r in self.roots if r[0] <= index]
        self.roots = older[-1:] + [r for r in self.roots if r[0] > index]
        self.hint_positions = [h for h in self.hint_positions if h[0] > index]
        self.draws = [d for d in self.draws if d[0] > index]
        self.activity_sent = [m for m in self.activity_sent if m[0] > index]
        if self.tainted is not None and index >= self.tainted:
            self.tainted = None
        self.refresh()

    def answer_mismatch(self, what, owed, got):
        if what in ("impossible", "tellusererror") and owed["impossible"]:
            if what == "impossible" and got + self.seen["tellusererror"] < owed["impossible"] + owed["tellusererror"]:
                self.fault("edit-impossible-accepted", "leaving edit mode accepted an impossible position")
            return
        n = owed[what]
        texts = {
            "illegal": ("illegal-move-accepted", "legal-move-refused", "'Illegal Move' answers"),
            "tellusererror": ("bad-fen-accepted", "good-fen-refused", "'tellusererror Illegal position' answers"),
            "emptyboard": ("bad-fen-accepted", "empty-board-text",
                           "'tellusererror Illegal position: FEN' answers (a board without pieces)"),
            "placement": ("placement", "placement", "'Illegal piece placement' answers"),
            "editerror": ("edit-error", "edit-error", "'not in Edit mode' answers"),
        }
        few, many, name = texts.get(what, (what, what, what))
        if self.tainted is not None or self.pos is None:
            return
        self.fault(few if got < n else many, f"{n} {name} owed, {got} given")
        if what in ("illegal", "tellusererror", "emptyboard"):
            self.lose_position()

    # ---------------------------------------------------------- waiting

    def barrier(self):
        if self.ended:
            return
        which = "bk" if self.reader_edit else "stat"
        self.send("bk" if which == "bk" else ".")
        target = len(self.marks)
        t0 = time.monotonic()
        ok = self.pump(lambda: self.answers >= target or self.ended, self.args.answer_timeout)
        if not ok and not self.ended:
            state = "while it thinks" if self.may_think() else "analysing" if self.analysis else "idle"
            self.fault("no-answer", f"no answer to the barrier '{'bk' if which == 'bk' else '.'}' in "
                                    f"{self.args.answer_timeout:.0f} s ({state})")
            self.lose_position()
            self.ended = True  # a hung engine tells nothing more
        self.note(f"barrier {time.monotonic() - t0:.2f}s")

    def wait_move(self):
        if self.deadline is None:
            return
        self.note("wait for the move")
        start_len = len(self.record)
        self.pump(lambda: self.deadline is None or self.ended or len(self.record) != start_len,
                  self.bound() + 1.0)

    # ---------------------------------------------------------- the end

    def finish(self):
        if not self.ended:
            self.barrier()
        try:
            self.transcript.append("> quit")
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError, ValueError):
            pass
        try:
            rc = self.proc.wait(timeout=self.args.answer_timeout)
        except subprocess.TimeoutExpired:
            self.fault("no-exit", "still running after quit")
            self.proc.kill()
            rc = self.proc.wait()
        self.pump(None, 0.2)
        time.sleep(0.05)
        if rc < 0:
            self.fault("signal", f"ended by signal {-rc}")
        elif rc != 0:
            self.fault("exit-code", f"exit code {rc}")
        for line in self.stderr:
            if SANITIZER.search(line):
                self.fault(sanitizer_class(line, self.stderr), line.strip())
                break
        self.transcript.extend("! " + line for line in self.stderr)


def sanitizer_class(line, stderr):
    if "runtime error:" in line:
        where = re.search(r"(src/[\w/]+\.\w+):(\d+)", line)
        what = line.split("runtime error:", 1)[1].strip()
        what = re.sub(r"[-\d]+", "N", what)[:60]
        return f"ubsan {where.group(1) if where else '?'}: {what}"
    if "ThreadSanitizer" in line:
        return "tsan"
    m = re.search(r"AddressSanitizer: ([\w-]+)", line)
    if m:
        frame = next((re.search(r"(src/[\w/]+\.\w+)", s).group(1) for s in stderr
                      if re.search(r"#\d+ .* src/", s)), "?")
        return f"asan {m.group(1)} {frame}"
    return "lsan" if "LeakSanitizer" in line else "sanitizer"


# ------------------------------------------------------------- random play


class Player:
    """Picks what a careless interface or a hostile user sends next."""

    def __init__(self, s, rng, args):
        self.s, self.rng, self.args = s, rng, args

    def pick(self, weights):
        names = [n for n, w in weights if w > 0]
        return self.rng.choices(names, [w for _, w in weights if w > 0])[0]

    def legal_move(self):
        moves = sorted(legal_map(self.s.pos))
        return self.rng.choice(moves) if moves else None

    def start(self):
        s = self.s
        if self.rng.random() < 0.7:
            s.send("xboard")
            if self.rng.random() < 0.8:
                s.send("protover 2")
            if self.rng.random() < 0.4:
                s.send("new")
            if self.rng.random() < 0.5:
                s.send(self.rng.choice(LEVELS))
            s.send(self.rng.choice(["post", "post", "nopost"]))
        elif self.rng.random() < 0.8:
            s.send(self.rng.choice(CONSOLE_LEVELS))  # a short game on the console's own clocks
        else:
            self.clocks(always=True)  # the console clocks give way to these
        if self.rng.random() < 0.3:
            s.send("hard")

    def resync(self):
        """Back to a known game: a new one (engine idle until White moves), or force mode."""
        s, r = self.s, self.rng
        if s.pending is not None:
            s.barrier()
            return
        if s.reader_edit:
            s.send(".")
        if s.pos is None:
            # Each "new" costs the engine a 0.3 s timing run: mostly force mode and a set-up.
            if r.random() < 0.25:
                s.send("new")
            else:
                s.send("force")
                s.send("setboard " + r.choice(GOOD_FENS))
        elif s.active is None or s.engine_side is None:
            s.send("force")
        s.barrier()

    def step(self):
        s, r = self.s, self.rng
        if s.pos is None or s.pending is not None or s.active is None or \
                (s.engine_side is None and not s.analysis and s.active is not False):
            self.resync()
            return
        if s.reader_edit or s.edit:
            self.edit_step()
            return
        if s.analysis:
            self.analysis_step()
            return
        if s.must_move():
            self.thinking_step()
            return
        self.idle_step()

    def clocks(self, always=False):
        s, r = self.s, self.rng
        if always or r.random() < 0.5:
            s.send(f"time {r.choice(CLOCKS)}")
            s.send(f"otim {r.choice(CLOCKS)}")

    def harmless(self):
        s, r = self.s, self.rng
        choice = self.pick([("draw", 3), ("hard", 2), ("easy", 2), ("bk", 1), ("level", 2), ("random", 1),
                            ("name", 1), ("rating", 1), ("post", 2), ("nopost", 1), ("time", 2), ("hint", 3),
                            (".", 2), ("d", 2 if s.console else 0), ("ping", 1), ("garbage", 1)])
        if choice == "level":
            levels = CONSOLE_LEVELS if s.console_clocks else LEVELS
            if r.random() < self.args.hostile:
                s.send(r.choice(HOSTILE_LEVELS))
                if s.console_clocks:  # the console would play this level on its own clocks
                    s.send(r.choice(levels))
            else:
                s.send(r.choice(levels))
        elif choice == "name":
            s.send("name " + r.choice(["Tester", "A Person", "x" * 40]))
        elif choice == "rating":
            s.send(f"rating {r.randint(0, 3000)} {r.randint(0, 3000)}")
        elif choice == "time":
            s.send(f"{r.choice(['time', 'otim'])} {r.choice(CLOCKS)}")
        elif choice == "ping":
            s.send(f"ping {r.randint(1, 999)}")
        elif choice == "garbage":
            s.send(r.choice(GARBAGE))
        else:
            s.send(choice)
        if choice in ("hint", "d", "bk"):
            s.barrier()

    def thinking_step(self):
        s, r = self.s, self.rng
        choice = self.pick([("wait", 10), ("harmless", 6), ("movenow", 1), ("change", 3)])
        if choice == "wait":
            s.wait_move()
        elif choice == "harmless":
            self.harmless()
        elif choice == "movenow":
            s.send("?")
        else:
            what = self.pick([("force", 3), ("new", 1), ("setboard", 2), ("undo", 1), ("remove", 1),
                              ("colour", 1 if s.pos.ep is None else 0), ("result", 1), ("analyze", 1),
                              ("outofturn", 2), ("nonsense", 1)])
            if what == "setboard":
                s.send("setboard " + (r.choice(BAD_FENS) if r.random() < 0.3 else r.choice(GOOD_FENS)))
            elif what == "colour":
                s.send(r.choice(["white", "black"]))
            elif what == "result":
                s.send(r.choice(["result 1-0 {White wins}", "result 1/2-1/2 {agreed}", "result *"]))
            elif what == "outofturn":
                m = self.legal_move()
                s.send(m or "e2e4")
            elif what == "nonsense":
                s.send(r.choice(NONSENSE_MOVES))
            else:
                s.send(what)
            s.barrier()

    def user_move(self):
        s, r = self.s, self.rng
        m = self.legal_move()
        if m is None:
            s.send(r.choice(["new", "undo"]))
            s.barrier()
            return
        self.clocks() if s.active and r.random() < 0.5 else None
        s.send(m)

    def idle_step(self):
        s, r = self.s, self.rng
        if s.active is not True and r.random() < 0.1:
            s.barrier()
            return
        choice = self.pick([("move", 30), ("illegal", 2), ("garbage", 2), ("undo", 4), ("remove", 2),
                            ("go", 4), ("force", 4), ("new", 1), ("setboard", 4), ("edit", 3),
                            ("analyze", 2), ("colour", self.colour_weight()), ("harmless", 10),
                            ("barrier", 6), ("movenow", 1), ("shuffle", self.args.long_games)])
        if choice == "move":
            self.user_move()
        elif choice == "illegal":
            s.send(r.choice(NONSENSE_MOVES))
        elif choice == "garbage":
            s.send(r.choice(GARBAGE))
        elif choice == "setboard":
            s.send("setboard " + (r.choice(BAD_FENS) if r.random() < 0.25 else r.choice(GOOD_FENS)))
            s.barrier()
        elif choice == "edit":
            s.send("edit")
        elif choice == "colour":
            s.send(r.choice(["white", "black"]))
        elif choice == "harmless":
            self.harmless()
        elif choice == "barrier":
            s.barrier()
        elif choice == "movenow":
            s.send("?")
            s.barrier()
        elif choice == "go":
            self.clocks()
            s.send("go")
        elif choice == "shuffle":
            self.shuffle()
        else:
            s.send(choice)
            if choice in ("new", "undo", "remove"):
                s.barrier()

    def colour_weight(self):
        """'white'/'black' are sent with no en passant square; more often in check, where the
        side not in check to move is an impossible position the engine must refuse."""
        p = self.s.pos
        return 0 if p.ep is not None else 6 if p.in_check() else 2

    def shuffle(self):
        """A game longer than 255 plies: knights out and back in force mode, then take-backs."""
        s, r = self.s, self.rng
        s.send("new")
        s.send("force")
        for _ in range(r.randint(60, 70)):
            for m in ("g1f3", "g8f6", "f3g1", "f6g8"):
                s.send(m)
            s.pump(None, 0)
        s.barrier()
        for _ in range(r.randint(1, 6)):
            s.send(r.choice(["undo", "undo", "remove"]))
        if r.random() < 0.5:
            s.send("hard")
            s.send("go")
            s.wait_move()
            m = self.legal_move() if s.pos is not None else None
            if m:
                s.send(m)
        s.barrier()

    def analysis_step(self):
        s, r = self.s, self.rng
        choice = self.pick([("move", 8), ("undo", 3), ("remove", 1), ("setboard", 2), ("new", 1),
                            ("harmless", 4), ("exit", 2), ("edit", 1), ("barrier", 3), ("sleep", 3)])
        if choice == "move":
            m = self.legal_move()
            s.send(m or "undo")
        elif choice == "setboard":
            s.send("setboard " + (r.choice(BAD_FENS) if r.random() < 0.2 else r.choice(GOOD_FENS)))
        elif choice == "harmless":
            self.harmless()
        elif choice == "barrier":
            s.barrier()
        elif choice == "sleep":
            s.pump(None, r.uniform(0.05, 0.3))
        else:
            s.send(choice)
            if choice == "new":  # analysis goes on; the engine must not play when it ends
                s.send("force")
        if choice in ("exit", "new", "undo", "remove", "setboard", "edit"):
            s.barrier()

    def edit_step(self):
        s, r = self.s, self.rng
        if not s.reader_edit:  # the engine is still editing but the reader left: cannot happen
            s.send("edit")
            return
        if s.pos is None or not s.edit:
            s.send(".")
            s.barrier()
            return
        impossible = r.random() < self.args.impossible
        choice = self.pick([("place", 10), ("clear", 1), ("colour", 3), ("x", 3), ("castle", 1), ("ep", 1),
                            ("leave", 4), ("harmless", 2), ("pawnback", 1 if impossible else 0),
                            ("d", 2 if s.console else 0)])
        if choice == "leave":
            if not impossible:
                self.repair()
            s.send(".")
            s.barrier()
        elif choice == "place":
            self.place(impossible)
        elif choice == "clear":
            s.send("#")
            white = s.edit_white
            s.send(f"{'k' if white else 'k'}{r.choice('abcdefgh')}{r.choice('12')}")
            s.send("c")
            s.send(f"k{r.choice('abcdefgh')}{r.choice('78')}")
            if s.edit_white != white:
                s.send("c")
        elif choice == "colour":
            s.send("c")
        elif choice == "x":
            sq = r.randrange(64)
            if s.pos.board[sq] not in "Kk" or impossible:
                s.send("x" + match.square_text(sq))
        elif choice == "castle":
            s.send("castle -" + r.choice(["w00", "w000", "b00", "b000"]))
        elif choice == "ep":
            self.edit_ep()
        elif choice == "pawnback":
            s.send(f"p{r.choice('abcdefgh')}{r.choice('18')}")
        elif choice == "d":
            s.send("d")
            s.barrier()
        else:
            s.send(r.choice(["post", "nopost", "time 100", "otim 100", "random", "name Editor"]))

    def place(self, impossible):
        s, r = self.s, self.rng
        sq = r.randrange(64)
        old = s.pos.board[sq]
        kind = r.choice("pnbrq" + ("k" if impossible else ""))
        if kind == "p" and sq // 8 in (0, 7):
            return
        if old in "Kk" and not impossible:
            return
        white = s.edit_white
        counts = (s.count(True), s.count(False))
        gain = [0, 0]
        gain[0 if white else 1] += 1
        if old != "." and old not in "Kk":
            gain[0 if old.isupper() else 1] -= 1
        if counts[0] + gain[0] > s.cap[0] or counts[1] + gain[1] > s.cap[1]:
            return
        s.send(f"{kind}{match.square_text(sq)}")

    def edit_ep(self):
        s, r = self.s, self.rng
        p = s.pos
        options = []
        for f in range(8):
            if p.white_to_move:  # a black pawn on rank 5 after a double step
                sq, pawn, behind = 2 * 8 + f, 3 * 8 + f, 1 * 8 + f
                if p.board[pawn] == "p" and p.board[sq] == "." and p.board[behind] == ".":
                    options.append(sq)
            else:
                sq, pawn, behind = 5 * 8 + f, 4 * 8 + f, 6 * 8 + f
                if p.board[pawn] == "P" and p.board[sq] == "." and p.board[behind] == ".":
                    options.append(sq)
        if options:
            s.send("ep " + match.square_text(r.choice(options)))

    def repair(self):
        """Before leaving edit mode: edits that leave a position the engine must accept."""
        s, r = self.s, self.rng
        for white, letter in ((True, "K"), (False, "k")):
            if letter not in s.pos.board:
                free = [q for q in range(64) if s.pos.board[q] == "."]
                if s.edit_white != white:
                    s.send("c")
                s.send("k" + match.square_text(r.choice(free)))
        if not possible(s.pos):
            s.send("#")
            if not s.edit_white:
                s.send("c")
            s.send("ke1")
            s.send("c")
            s.send("ke8")


# ------------------------------------------------------------- running


def run_session(engine, seed, index, args):
    rng = random.Random(f"{seed}:{index}")
    label = f"s{seed}-{index}"
    s = Session(engine, rng, label, args)
    p = Player(s, rng, args)
    s.note(f"session {label} engine {engine}")
    try:
        if args.replay_lines is not None:
            replay(s, args.replay_lines)
        else:
            p.start()
            steps = rng.randint(max(1, args.max_steps // 4), args.max_steps)
            for _ in range(steps):
                if s.ended:
                    break
                p.step()
                s.pump(None, 0)
        s.finish()
    except Exception as e:  # a fault of the tool itself: keep the transcript
        import traceback
        s.fault("tool", traceback.format_exc().strip().splitlines()[-1] + f" ({e!r})")
        try:
            s.proc.kill()
        except OSError:
            pass
    path = None
    if s.faults or args.keep_all:
        os.makedirs(args.out, exist_ok=True)
        path = os.path.join(args.out, f"{label}.txt")
        with open(path, "w") as f:
            f.write(f"# seed {seed} session {index}\n")
            for cls, detail in s.faults:
                f.write(f"# fault [{cls}] {detail}\n")
            f.write("\n".join(s.transcript) + "\n")
    return {"label": label, "faults": s.faults, "commands": s.commands, "path": path}


def replay(s, lines):
    """Sends a transcript's input lines again; '# barrier' and '# wait' lines wait as the session did."""
    for line in lines:
        if line.startswith("> "):
            text = line[2:]
            if text in ("quit", "bye"):
                break
            if text in (".", "bk") and s.reader_edit == (text == "bk"):
                s.barrier()
            else:
                s.send(text)
        elif line.startswith("# wait for the move"):
            s.wait_move()
        elif line.startswith("# sleep "):
            s.pump(None, float(line.split()[2]))
        s.pump(None, 0.005)


def worker(task):
    engine, seed, index, args = task
    return run_session(engine, seed, index, args)


def engine_on_search(engine, search):
    """A folder of its own for the engine (a link to the executable, its book, its
    settings file with a Search section for the search "STYLE [THREADS]" appended)
    and the executable's path in it."""
    words = search.split()
    if not words or len(words) > 2 or (len(words) == 2 and not words[1].isdigit()):
        raise ValueError(f"--search wants STYLE [THREADS], not {search!r}")
    folder = tempfile.mkdtemp(prefix="kelvo-soak-")
    source, name = os.path.split(engine)
    target = os.path.join(folder, name)
    try:
        os.link(engine, target)
    except OSError:
        shutil.copy2(engine, target)
    book = os.path.join(source, "kelvo.book")
    if os.path.exists(book):
        shutil.copy2(book, folder)
    ini = os.path.join(source, name + ".ini")
    lines = open(ini).read().splitlines() if os.path.exists(ini) else []
    # The first value of a key counts: the file's own Style and Threads go.
    kept, section = [], ""
    for line in lines:
        text = line.strip()
        if text.startswith("["):
            section = text[1:].split("]")[0].strip().lower()
        elif section == "search" and text.split("=")[0].strip().lower() in ("style", "threads"):
            continue
        kept.append(line)
    threads = words[1] if len(words) == 2 else "1"
    kept += ["", "[Search]", f"Style={words[0]}", f"Threads={threads}"]
    with open(os.path.join(folder, name + ".ini"), "w") as f:
        f.write("\n".join(kept) + "\n")
    return folder, target


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--engine", default="build-asan/kelvo")
    ap.add_argument("--seed", type=int, default=None, help="base seed (default: from the clock)")
    ap.add_argument("--sessions", type=int, default=None, help="number of sessions (default 300, or unlimited with --minutes)")
    ap.add_argument("--minutes", type=float, default=None, help="stop starting sessions after this long")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--max-steps", type=int, default=40, help="most actions in one session")
    ap.add_argument("--out", default="soak-out", help="folder for the transcripts of faulty sessions")
    ap.add_argument("--keep-all", action="store_true", help="keep every transcript")
    ap.add_argument("--answer-timeout", type=float, default=6.0, help="seconds a barrier may take")
    ap.add_argument("--slack", type=float, default=4.0, help="seconds a move may take past its allocation")
    ap.add_argument("--hostile", type=float, default=0.02, help="share of level commands that overflow")
    ap.add_argument("--impossible", type=float, default=0.05, help="share of edit steps that break the position")
    ap.add_argument("--long-games", type=float, default=0.0, help="weight of the 255-ply shuffle among idle steps")
    ap.add_argument("--replay", help="re-send the input lines of a transcript (one session)")
    ap.add_argument("--search", metavar="'STYLE [THREADS]'",
                    help='the search the engine runs, e.g. "Modern 4" (default: its settings file\'s)')
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()
    engine = os.path.abspath(args.engine)
    if not os.access(engine, os.X_OK):
        ap.error(f"no executable at {engine}")
    if args.search is None:
        return soak(engine, args)
    try:
        folder, linked = engine_on_search(engine, args.search)
    except ValueError as e:
        ap.error(str(e))
    try:
        return soak(linked, args)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def soak(engine, args):
    args.replay_lines = None
    if args.replay:
        with open(args.replay) as f:
            args.replay_lines = [l.rstrip("\n") for l in f]
        args.sessions = 1
    seed = args.seed if args.seed is not None else int(time.time()) % 100000
    if args.sessions is None:
        args.sessions = 10 ** 9 if args.minutes else 300
    stop_at = time.monotonic() + args.minutes * 60 if args.minutes else None
    started = time.monotonic()
    results = []
    by_class = collections.OrderedDict()
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = set()
        index = 0

        def top_up():
            nonlocal index
            while len(futures) < 2 * max(1, args.jobs) and index < args.sessions and \
                    (stop_at is None or time.monotonic() < stop_at):
                futures.add(pool.submit(worker, (engine, seed, index, args)))
                index += 1

        top_up()
        while futures:
            done, _ = concurrent.futures.wait(futures, return_when=concurrent.futures.FIRST_COMPLETED)
            for f in done:
                futures.discard(f)
                r = f.result()
                results.append(r)
                for cls, detail in r["faults"]:
                    entry = by_class.setdefault(cls, {"count": 0, "sessions": set(), "example": None})
                    entry["count"] += 1
                    entry["sessions"].add(r["label"])
                    if entry["example"] is None:
                        entry["example"] = (r["path"], detail)
                if r["faults"] and not args.quiet:
                    print(f"{r['label']}: {len(r['faults'])} fault(s), first [{r['faults'][0][0]}] -> {r['path']}",
                          flush=True)
            top_up()
    elapsed = time.monotonic() - started
    commands = sum(r["commands"] for r in results)
    faulty = sum(1 for r in results if r["faults"])
    print(f"soak: seed {seed}, {len(results)} sessions, {commands} commands, {elapsed:.0f} s, "
          f"{faulty} faulty sessions, {sum(e['count'] for e in by_class.values())} faults")
    for cls, e in sorted(by_class.items(), key=lambda kv: -kv[1]["count"]):
        path, detail = e["example"]
        print(f"  [{cls}] {e['count']} in {len(e['sessions'])} sessions; e.g. {path}: {detail.splitlines()[0]}")
    return 1 if by_class else 0


if __name__ == "__main__":
    sys.exit(main())
