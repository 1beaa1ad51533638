#!/usr/bin/env python3
"""Plays xboard and UCI engines against each other on real clocks.

Every move is checked for legality by the referee's own move generator; the
referee ends games on mate, stalemate, threefold repetition, the fifty-move rule
and insufficient material, and scores time forfeits, illegal moves, crashes and
resignations. For Kelvo it also reads the debug log of each game and compares
the time every move took with the time Kelvo allocated for it.

  tools/match.py --engine build/kelvo --engine fairymax --games 20 --tc 40/60
  tools/match.py --engine build/kelvo --engine build/kelvo --games 20 --tc 60+1 -j 8
  tools/match.py --engine uci:build/kelvo --engine build/kelvo --games 20 --tc 10+0.1 -j 4
  tools/match.py --engine uci:new/kelvo --engine uci:old/kelvo --nodes 20000 -j 2 \
      --sprt elo0=0 elo1=10 alpha=0.05 beta=0.05
  tools/match.py --selftest            (the referee's perft counts, the SPRT's sums, a failed start)

An engine is driven through xboard unless its command starts with "uci:". UCI
engines get "position startpos moves ..." and "go wtime btime winc binc
[movestogo]" and answer "bestmove"; with --ponder they ponder on the move they
predicted ("go ponder", then "ponderhit" or "stop").

Each engine searches on one thread unless told otherwise (--threads N for both,
--option [N:]Threads=M for one UCI engine): UCI engines that offer Threads get
"setoption name Threads value N", xboard engines with feature smp=1 get
"cores N". Engines that start several threads by default (glaurung takes 7)
slow down badly on a loaded machine and lose games on time.

--openings FILE starts the games from its positions or move lines, each
twice with the colours swapped (xboard engines get them in force mode, with
setboard for a position); --option [N:]NAME=VALUE sets an engine's option.

Time controls: "M/S" is M moves in S seconds (repeating), "S+I" is S seconds
plus I seconds per move. With --nodes N every move is searched for N nodes
("go nodes N", UCI engines only) and the clocks are not kept.

--sprt runs a sequential probability ratio test of H0: the first engine is
elo0 stronger than the second, against H1: elo1 stronger, and stops the match
once its log-likelihood ratio passes a bound (--games is then the most it plays).
Not part of the test suite.
"""

import argparse
import concurrent.futures
import errno
import io
import math
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

# ---------------------------------------------------------------- chess rules

START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
KNIGHT = [(-2, -1), (-2, 1), (-1, -2), (-1, 2), (1, -2), (1, 2), (2, -1), (2, 1)]
KING = [(-1, -1), (-1, 0), (-1, 1), (0, -1), (0, 1), (1, -1), (1, 0), (1, 1)]
ROOK = [(-1, 0), (1, 0), (0, -1), (0, 1)]
BISHOP = [(-1, -1), (-1, 1), (1, -1), (1, 1)]
# Castling: right letter, king from, king to, rook from, rook to, squares that must be empty.
CASTLES = [("K", 60, 62, 63, 61, (61, 62)), ("Q", 60, 58, 56, 59, (57, 58, 59)),
           ("k", 4, 6, 7, 5, (5, 6)), ("q", 4, 2, 0, 3, (1, 2, 3))]


def square(text):
    return (8 - int(text[1])) * 8 + ord(text[0]) - ord("a")


def square_text(sq):
    return "abcdefgh"[sq % 8] + str(8 - sq // 8)


def white(piece):
    return piece.isupper()


class Position:
    """Squares 0 (a8) to 63 (h1); upper case is White, '.' empty."""

    def __init__(self, fen=START_FEN):
        fields = fen.split()
        self.board = []
        for ch in fields[0]:
            if ch.isdigit():
                self.board.extend("." * int(ch))
            elif ch != "/":
                self.board.append(ch)
        self.white_to_move = fields[1] == "w"
        self.castling = "" if fields[2] == "-" else fields[2]
        self.ep = None if fields[3] == "-" else square(fields[3])
        self.halfmove = int(fields[4]) if len(fields) > 4 else 0
        self.fullmove = int(fields[5]) if len(fields) > 5 else 1

    def copy(self):
        p = Position.__new__(Position)
        p.board = self.board[:]
        p.white_to_move, p.castling, p.ep = self.white_to_move, self.castling, self.ep
        p.halfmove, p.fullmove = self.halfmove, self.fullmove
        return p

    def own(self, piece):
        return piece != "." and white(piece) == self.white_to_move

    def attacked(self, sq, by_white):
        """True when a piece of the given colour attacks the square."""
        b = self.board
        r, f = divmod(sq, 8)

        def piece_at(rr, ff):
            return b[rr * 8 + ff] if 0 <= rr < 8 and 0 <= ff < 8 else None

        pawn_row = r + 1 if by_white else r - 1
        for df in (-1, 1):
            if piece_at(pawn_row, f + df) == ("P" if by_white else "p"):
                return True
        for steps, kinds in ((KNIGHT, "N"), (KING, "K")):
            for dr, df in steps:
                p = piece_at(r + dr, f + df)
                if p and p != "." and white(p) == by_white and p.upper() == kinds:
                    return True
        for dirs, kinds in ((ROOK, "RQ"), (BISHOP, "BQ")):
            for dr, df in dirs:
                rr, ff = r + dr, f + df
                while 0 <= rr < 8 and 0 <= ff < 8:
                    p = b[rr * 8 + ff]
                    if p != ".":
                        if white(p) == by_white and p.upper() in kinds:
                            return True
                        break
                    rr, ff = rr + dr, ff + df
        return False

    def king_square(self, of_white):
        try:
            return self.board.index("K" if of_white else "k")
        except ValueError:
            return None

    def in_check(self, of_white=None):
        side = self.white_to_move if of_white is None else of_white
        k = self.king_square(side)
        return k is not None and self.attacked(k, not side)

    def pseudo_moves(self):
        b, moves = self.board, []
        forward = -1 if self.white_to_move else 1
        start_row, last_row = (6, 0) if self.white_to_move else (1, 7)
        for sq, p in enumerate(b):
            if not self.own(p):
                continue
            r, f = divmod(sq, 8)
            kind = p.upper()
            if kind == "P":
                targets = []
                one = sq + 8 * forward
                if b[one] == ".":
                    targets.append(one)
                    two = sq + 16 * forward
                    if r == start_row and b[two] == ".":
                        targets.append(two)
                for df in (-1, 1):
                    if 0 <= f + df < 8:
                        t = one + df
                        if (b[t] != "." and not self.own(b[t])) or t == self.ep:
                            targets.append(t)
                for t in targets:
                    if t // 8 == last_row:
                        moves.extend((sq, t, q) for q in "qrbn")
                    else:
                        moves.append((sq, t, None))
                continue
            if kind in "NK":
                for dr, df in (KNIGHT if kind == "N" else KING):
                    rr, ff = r + dr, f + df
                    if 0 <= rr < 8 and 0 <= ff < 8 and not self.own(b[rr * 8 + ff]):
                        moves.append((sq, rr * 8 + ff, None))
                continue
            dirs = {"R": ROOK, "B": BISHOP, "Q": ROOK + BISHOP}[kind]
            for dr, df in dirs:
                rr, ff = r + dr, f + df
                while 0 <= rr < 8 and 0 <= ff < 8:
                    t = rr * 8 + ff
                    if self.own(b[t]):
                        break
                    moves.append((sq, t, None))
                    if b[t] != ".":
                        break
                    rr, ff = rr + dr, ff + df
        for right, kfrom, kto, rfrom, _, empty in CASTLES:
            if right not in self.castling or right.isupper() != self.white_to_move:
                continue
            king, rook = ("K", "R") if self.white_to_move else ("k", "r")
            if b[kfrom] != king or b[rfrom] != rook or any(b[s] != "." for s in empty):
                continue
            passing = (kfrom + kto) // 2
            if any(self.attacked(s, not self.white_to_move) for s in (kfrom, passing, kto)):
                continue
            moves.append((kfrom, kto, None))
        return moves

    def make(self, move):
        """The position after a pseudo-legal move (no legality test)."""
        frm, to, promo = move
        p = self.copy()
        b = p.board
        piece = b[frm]
        capture = b[to] != "."
        if piece.upper() == "P" and to == self.ep:
            b[to + (8 if self.white_to_move else -8)] = "."
            capture = True
        if piece.upper() == "K" and abs(to - frm) == 2:
            for _, kfrom, kto, rfrom, rto, _ in CASTLES:
                if kfrom == frm and kto == to:
                    b[rto], b[rfrom] = b[rfrom], "."
        b[to] = piece if promo is None else (promo.upper() if self.white_to_move else promo)
        b[frm] = "."
        p.ep = (frm + to) // 2 if piece.upper() == "P" and abs(to - frm) == 16 else None
        for sq in (frm, to):
            for right, kfrom, _, rfrom, _, _ in CASTLES:
                if sq in (kfrom, rfrom):
                    p.castling = p.castling.replace(right, "")
        p.halfmove = 0 if capture or piece.upper() == "P" else self.halfmove + 1
        if not self.white_to_move:
            p.fullmove += 1
        p.white_to_move = not self.white_to_move
        return p

    def legal_moves(self):
        result = []
        for m in self.pseudo_moves():
            after = self.make(m)
            if not after.in_check(self.white_to_move):
                result.append(m)
        return result

    def parse_move(self, text):
        """The legal move with this coordinate text (or O-O, O-O-O as some
        xboard engines write castling), or None."""
        text = text.strip().lower()
        castle = {"o-o": "g", "0-0": "g", "o-o-o": "c", "0-0-0": "c"}.get(text)
        if castle is not None:
            rank = "1" if self.white_to_move else "8"
            text = "e" + rank + castle + rank
        if not re.fullmatch(r"[a-h][1-8][a-h][1-8][qrbn]?", text):
            return None
        frm, to = square(text[:2]), square(text[2:4])
        promo = text[4] if len(text) == 5 else None
        for m in self.legal_moves():
            if m[0] == frm and m[1] == to and m[2] == promo:
                return m
        # An interface's promotion without a letter is not accepted: engines must name the piece.
        return None

    def repetition_key(self):
        ep = self.ep
        if ep is not None and not any(m[1] == ep and self.board[m[0]].upper() == "P" for m in self.legal_moves()):
            ep = None
        return ("".join(self.board), self.white_to_move, self.castling, ep)

    def insufficient_material(self):
        pieces = [(p, i) for i, p in enumerate(self.board) if p not in ".Kk"]
        if not pieces:
            return True
        if len(pieces) == 1 and pieces[0][0].upper() in "NB":
            return True
        if all(p.upper() == "B" for p, _ in pieces):
            colours = {(i // 8 + i % 8) % 2 for _, i in pieces}
            return len(colours) == 1
        return False


def move_text(move):
    return square_text(move[0]) + square_text(move[1]) + (move[2] or "")


def perft(pos, depth):
    if depth == 0:
        return 1
    moves = pos.legal_moves()
    if depth == 1:
        return len(moves)
    return sum(perft(pos.make(m), depth - 1) for m in moves)


PERFT_CASES = [
    (START_FEN, 3, 8902),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862),
    ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238),
    ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467),
    ("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379),
    ("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890),
]


def selftest():
    ok = True
    for fen, depth, expected in PERFT_CASES:
        got = perft(Position(fen), depth)
        print(f"perft {depth} {got:>7} {'ok' if got == expected else 'WRONG, expected %d' % expected}  {fen}")
        ok = ok and got == expected
    return 0 if ok else 1


# -------------------------------------------------------------- statistics

def elo_to_score(elo):
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


def score_to_elo(score):
    if score <= 0.0:
        return -math.inf
    if score >= 1.0:
        return math.inf
    return -400.0 * math.log10(1.0 / score - 1.0)


def score_moments(wins, draws, losses):
    """(mean, variance) of one game's score (1, 1/2, 0) over the results."""
    n = wins + draws + losses
    mean = (wins + 0.5 * draws) / n
    return mean, (wins * (1 - mean) ** 2 + draws * (0.5 - mean) ** 2 + losses * mean ** 2) / n


class Sprt:
    """Sequential probability ratio test on wins, draws and losses of the first engine.

    The games' scores (1, 1/2, 0) are taken as normally distributed with the
    variance the results show (the generalised SPRT): for hypotheses of mean
    score s0 and s1, N games of total score S give
        LLR = (s1 - s0) * (2 S - N (s0 + s1)) / (2 var),
    var being the variance of one game's score. H1 is accepted when the LLR
    reaches log((1 - beta) / alpha), H0 when it falls to log(beta / (1 - alpha))."""

    def __init__(self, elo0=0.0, elo1=5.0, alpha=0.05, beta=0.05):
        if not elo0 < elo1:
            raise ValueError("elo0 must be below elo1")
        if not (0 < alpha < 1 and 0 < beta < 1):
            raise ValueError("alpha and beta lie between 0 and 1")
        self.elo0, self.elo1, self.alpha, self.beta = elo0, elo1, alpha, beta
        self.lower = math.log(beta / (1 - alpha))
        self.upper = math.log((1 - beta) / alpha)

    @staticmethod
    def parse(words):
        values = {}
        for word in words:
            key, sep, value = word.partition("=")
            if not sep or key not in ("elo0", "elo1", "alpha", "beta"):
                raise ValueError(f"not a test parameter: {word!r} (elo0=, elo1=, alpha=, beta=)")
            values[key] = float(value)
        return Sprt(**values)

    def llr(self, wins, draws, losses):
        n = wins + draws + losses
        if n == 0 or wins + losses == 0 or wins + draws == 0 or draws + losses == 0:
            return 0.0  # one kind of result only: no variance to judge by yet
        mean, var = score_moments(wins, draws, losses)
        s0, s1 = elo_to_score(self.elo0), elo_to_score(self.elo1)
        return (s1 - s0) * (2 * n * mean - n * (s0 + s1)) / (2 * var)

    def decision(self, llr):
        """"H1" (elo1 holds), "H0" (elo0 holds) or None (play on)."""
        return "H1" if llr >= self.upper else "H0" if llr <= self.lower else None

    def describe(self):
        return (f"SPRT elo0={self.elo0:g} elo1={self.elo1:g} alpha={self.alpha:g} beta={self.beta:g}, "
                f"bounds [{self.lower:.2f}, {self.upper:.2f}]")


def elo_interval(wins, draws, losses):
    """(Elo, half width of its 95 % interval) from the first engine's results."""
    n = wins + draws + losses
    if n == 0:
        return 0.0, math.inf
    mean, var = score_moments(wins, draws, losses)
    margin = 1.959964 * math.sqrt(var / n)
    low, high = score_to_elo(mean - margin), score_to_elo(mean + margin)
    return score_to_elo(mean) + 0.0, (high - low) / 2  # + 0.0: no "-0.0"


def standing(wins, draws, losses, sprt=None):
    """One line: games, results, score, Elo with its error and, in a test, the LLR."""
    n = wins + draws + losses
    elo, error = elo_interval(wins, draws, losses)
    text = (f"games {n}: +{wins} ={draws} -{losses}, score {100.0 * (wins + 0.5 * draws) / max(n, 1):.1f} %, "
            f"Elo {elo:+.1f} +- {error:.1f}")
    if sprt is not None:
        text += f", LLR {sprt.llr(wins, draws, losses):.2f} [{sprt.lower:.2f}, {sprt.upper:.2f}]"
    return text


def exact_trinomial_llr(sprt, wins, draws, losses):
    """The LLR of the best trinomial distributions of mean s1 and s0 (for the self-test)."""
    n = wins + draws + losses
    counts = (losses / n, draws / n, wins / n)
    points = (0.0, 0.5, 1.0)

    def best_log_likelihood(s):
        # The maximum-likelihood distribution of mean s: p_i = f_i / (1 + t (x_i - s)), t found by bisection.
        def mean_gap(t):
            return sum(f * (x - s) / (1 + t * (x - s)) for f, x in zip(counts, points) if f > 0)
        low, high = -1.0 / (1.0 - s) + 1e-12, 1.0 / s - 1e-12
        for _ in range(200):
            mid = (low + high) / 2
            if mean_gap(mid) > 0:
                low = mid
            else:
                high = mid
        t = (low + high) / 2
        return sum(n * f * math.log(f / (1 + t * (x - s))) for f, x in zip(counts, points) if f > 0)

    return best_log_likelihood(elo_to_score(sprt.elo1)) - best_log_likelihood(elo_to_score(sprt.elo0))


def sprt_selftest():
    """The approximation against the exact trinomial ratio, and the decisions at the bounds."""
    ok = True
    test = Sprt(0, 10, 0.05, 0.05)
    for wins, draws, losses in ((300, 400, 280), (120, 200, 130), (1500, 2000, 1400), (60, 10, 40)):
        approx, exact = test.llr(wins, draws, losses), exact_trinomial_llr(test, wins, draws, losses)
        good = abs(approx - exact) < 0.02 + 0.02 * abs(exact)
        print(f"sprt llr {approx:7.3f} exact {exact:7.3f} {'ok' if good else 'WRONG'}  +{wins} ={draws} -{losses}")
        ok = ok and good
    middle = Sprt(-10, 10)
    checks = [
        ("bounds", abs(test.lower + math.log(19)) < 1e-12 and abs(test.upper - math.log(19)) < 1e-12),
        ("even results sit between the hypotheses", abs(middle.llr(100, 50, 100)) < 1e-12),
        ("a clear win accepts H1", test.decision(test.llr(700, 200, 400)) == "H1"),
        ("a clear loss accepts H0", test.decision(test.llr(400, 200, 700)) == "H0"),
        ("few games decide nothing", test.decision(test.llr(3, 2, 1)) is None),
        ("Elo of a 75 % score", abs(score_to_elo(0.75) - 190.85) < 0.01),
        ("Elo interval of +30 =40 -30", abs(elo_interval(30, 40, 30)[0]) < 1e-9 and 40 < elo_interval(30, 40, 30)[1] < 60),
    ]
    for name, good in checks:
        print(f"sprt {name}: {'ok' if good else 'WRONG'}")
        ok = ok and good
    return ok


# ------------------------------------------------------------------- engines

MOVE_LINE = re.compile(r"^(?:move\s+(\S+)|\d+\.\s*\.\.\.\s*(\S+))\s*$")
UCI_PREFIX = "uci:"


def split_protocol(command):
    """("uci" or "xboard", the command line without the protocol prefix)."""
    if command.startswith(UCI_PREFIX):
        return "uci", command[len(UCI_PREFIX):]
    return "xboard", command


def label(command):
    protocol, rest = split_protocol(command)
    return ("uci:" if protocol == "uci" else "") + os.path.basename(rest.split()[0])


def make_engine(command, workdir):
    protocol, rest = split_protocol(command)
    return (UciEngine if protocol == "uci" else XboardEngine)(command, rest, workdir)


def clock_fields(clocks, counts, tc, side):
    """The "go" clock fields for the side to move (clocks in seconds, UCI wants milliseconds)."""
    text = "wtime %d btime %d winc %d binc %d" % (max(0, int(clocks[0] * 1000)), max(0, int(clocks[1] * 1000)),
                                                  int(tc.inc * 1000), int(tc.inc * 1000))
    if tc.moves:
        text += " movestogo %d" % (tc.moves - counts[side] % tc.moves)
    return text


def while_busy(action, seconds=10.0):
    """action(), tried again while it fails with "Text file busy": an executable just
    written may still be open for writing in a process forked meanwhile."""
    deadline = time.monotonic() + seconds
    pause = 0.01
    while True:
        try:
            return action()
        except OSError as error:
            if error.errno != errno.ETXTBSY or time.monotonic() >= deadline:
                raise
        time.sleep(pause)
        pause = min(2 * pause, 0.5)


def copy_executable(source, target):
    """Copies source to target under a temporary name and renames it into place, so that
    the target name never stands for a file that is still being written."""
    part = target + ".part"

    def copy():
        shutil.copy(source, part)
        os.replace(part, target)

    while_busy(copy)


class Engine:
    """One engine process; a reader thread queues its output lines with their arrival time.

    The protocol subclasses set a game up (start), ask for a move (turn, which returns
    when the clock started, None when the engine failed), turn one output line into an
    event (event) and close the game (finish)."""

    def __init__(self, command, argv_text, workdir):
        self.command = command
        self.name = label(command)
        self.is_kelvo = os.path.basename(argv_text.split()[0]).startswith("kelvo")
        self.workdir = workdir
        self.lines = queue.Queue()
        self.transcript = []
        argv = argv_text.split()
        if self.is_kelvo:
            argv[0] = self._prepare_kelvo(argv[0])
        self.proc = while_busy(lambda: subprocess.Popen(argv, cwd=workdir, stdin=subprocess.PIPE,
                                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                                        text=True, bufsize=1))
        threading.Thread(target=self._read, daemon=True).start()

    def _prepare_kelvo(self, exe):
        """A copy of Kelvo beside its own settings file (with the debug log on) and book."""
        source = os.path.dirname(os.path.abspath(exe))
        base = os.path.splitext(os.path.basename(exe))[0]
        copy = os.path.join(self.workdir, base)
        copy_executable(exe, copy)
        ini = ""
        ini_path = os.path.join(source, base + ".ini")
        if os.path.exists(ini_path):
            with open(ini_path) as f:
                ini = f.read()
        ini = re.sub(r"(?m)^\s*DebugFile\s*=.*$", "", ini)
        ini = ini.replace("[Main]", "[Main]\nDebugFile=kelvo.log", 1) if "[Main]" in ini else \
            "[Main]\nDebugFile=kelvo.log\n" + ini
        with open(os.path.join(self.workdir, base + ".ini"), "w") as f:
            f.write(ini)
        book = os.path.join(source, base + ".book")
        if os.path.exists(book):
            shutil.copy(book, os.path.join(self.workdir, base + ".book"))
        return copy

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put((time.monotonic(), line.rstrip("\r\n")))
        self.lines.put((time.monotonic(), None))  # end of output

    def send(self, line):
        self.transcript.append("> " + line)
        try:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
            return True
        except (BrokenPipeError, OSError, ValueError):
            return False

    def readline(self, timeout):
        """(arrival time, line) or (None, None) on time-out; line None when the engine has ended."""
        try:
            stamp, line = self.lines.get(timeout=max(0.0, timeout))
        except queue.Empty:
            return None, None
        self.transcript.append("< " + ("<eof>" if line is None else line))
        return stamp, line

    def wait_for(self, accept, seconds):
        """Reads until accept(line) holds: True, or False on time-out or end of output."""
        deadline = time.monotonic() + seconds
        while True:
            stamp, line = self.readline(deadline - time.monotonic())
            if stamp is None or line is None:
                return False
            if accept(line.strip()):
                return True

    def after_move(self, pos, moves, clocks, counts, tc, side):
        """Called once this engine's move is on the board (pos) and the game goes on."""

    def stop(self):
        self.send("quit")
        try:
            self.proc.wait(timeout=3)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def debug_log(self):
        path = os.path.join(self.workdir, "kelvo.log")
        if not os.path.exists(path):
            return ""
        with open(path, errors="replace") as f:
            return f.read()


class XboardEngine(Engine):
    def __init__(self, command, argv_text, workdir):
        super().__init__(command, argv_text, workdir)
        self.features = {}
        self.forced_until = None  # in force mode after the opening's moves (their count)

    def handshake(self):
        self.send("xboard")
        self.send("protover 2")
        deadline = time.monotonic() + 5.0
        while time.monotonic() < deadline:
            _, line = self.readline(deadline - time.monotonic())
            if line is None:
                break
            at = line.find("feature ")  # a console prompt may stand before it
            if at >= 0:
                for key, value in re.findall(r'(\w+)=("[^"]*"|\S+)', line[at:]):
                    self.features[key] = value.strip('"')
                if self.features.get("done") == "1":
                    break
                if self.features.get("done") == "0":
                    deadline = time.monotonic() + 60.0
        for key in ("usermove", "ping", "setboard", "time", "done", "sigint", "sigterm", "reuse", "myname"):
            if key in self.features:
                self.send(f"accepted {key}")

    def start(self, tc, args, opening, options):
        self.handshake()
        self.send("new")
        self.send("random" if args.random else "post")
        self.send(tc.level())
        self.send("hard" if args.ponder else "easy")
        if self.features.get("smp") == "1":
            self.send(f"cores {args.threads}")
        for name, value in options:
            self.send(f"option {name}={value}")
        if opening.fen != START_FEN or opening.moves:
            # The opening is set up in force mode; each engine's first turn ends it with "go".
            self.send("force")
            if opening.fen != START_FEN:
                self.send(f"setboard {opening.fen}")
            for move in opening.moves:
                self.send(self.move_command(move))
            self.forced_until = len(opening.moves)

    def move_command(self, text):
        return ("usermove " if self.features.get("usermove") == "1" else "") + text

    def turn(self, moves, clocks, counts, tc, side):
        self.send(f"time {max(0, int(clocks[side] * 100))}")
        self.send(f"otim {max(0, int(clocks[1 - side] * 100))}")
        if self.forced_until is not None:
            for move in moves[self.forced_until:]:  # the opponent's first move, when it had one
                self.send(self.move_command(move))
            self.forced_until = None
            asked = time.monotonic()
            self.send("go")
            return asked
        asked = time.monotonic()
        self.send("go" if not moves else self.move_command(moves[-1]))
        return asked

    def event(self, text):
        m = MOVE_LINE.match(text)
        if m:
            return "move", m.group(1) or m.group(2)
        if text.startswith("resign"):
            return "resign", text
        if text.startswith("Illegal move") or text.startswith("Illegal Move") or text.startswith("tellusererror"):
            return "refused", text
        if re.match(r"^(1-0|0-1|1/2-1/2)\s*\{", text):
            return "claim", text
        return None

    def finish(self, result, reason):
        self.send(f"result {result} {{{reason}}}")


class UciEngine(Engine):
    def __init__(self, command, argv_text, workdir):
        super().__init__(command, argv_text, workdir)
        self.options = set()
        self.can_ponder = False
        self.predicted = None  # the reply named after "ponder" in the last bestmove
        self.pondering = None  # the move this engine ponders on, while it does
        self.nodes = None  # nodes a move, or None on the clock
        self.start_fen = START_FEN

    def start(self, tc, args, opening, options):
        self.nodes = args.nodes
        self.start_fen = opening.fen
        self.send("uci")
        self.wait_for(lambda t: self._option(t) or t == "uciok", 10.0)
        self.can_ponder = args.ponder and "Ponder" in self.options
        if self.can_ponder:
            self.send("setoption name Ponder value true")
        if "Threads" in self.options and not any(name.lower() == "threads" for name, _ in options):
            self.send(f"setoption name Threads value {args.threads}")
        for name, value in options:
            self.send(f"setoption name {name} value {value}")
        self.send("ucinewgame")
        self.send("isready")
        self.wait_for(lambda t: t == "readyok", 30.0)

    def _option(self, text):
        m = re.match(r"option\s+name\s+(.+?)\s+type\s", text)
        if m:
            self.options.add(m.group(1))
        return False

    def position(self, moves):
        start = "position startpos" if self.start_fen == START_FEN else f"position fen {self.start_fen}"
        return start + (" moves " + " ".join(moves) if moves else "")

    def turn(self, moves, clocks, counts, tc, side):
        if self.pondering is not None:
            hit, self.pondering = moves[-1] == self.pondering, None
            if hit:
                asked = time.monotonic()
                self.send("ponderhit")
                return asked
            self.send("stop")  # a miss: the ponder search's bestmove is discarded
            if not self.wait_for(lambda t: t.startswith("bestmove"), 5.0):
                return None
        self.send(self.position(moves))
        asked = time.monotonic()
        self.send(f"go nodes {self.nodes}" if self.nodes else "go " + clock_fields(clocks, counts, tc, side))
        return asked

    def event(self, text):
        if text.startswith("bestmove"):
            words = text.split()
            self.predicted = words[3] if len(words) >= 4 and words[2] == "ponder" else None
            return "move", words[1] if len(words) > 1 else ""
        if text.startswith("info string") and re.search(r"refused|unknown command|illegal", text, re.I):
            return "refused", text
        return None

    def after_move(self, pos, moves, clocks, counts, tc, side):
        if not self.can_ponder or not self.predicted or pos.parse_move(self.predicted) is None:
            return
        self.pondering = self.predicted
        self.send(self.position(moves + [self.pondering]))
        self.send("go ponder " + clock_fields(clocks, counts, tc, side))

    def finish(self, result, reason):
        if self.pondering is not None:
            self.send("stop")
            self.pondering = None


def kelvo_allocations(log):
    """(move text, allocated centiseconds) per played move from Kelvo's log; None without a search.

    The move line is "N. ... move" in the console, "move X" in xboard mode and
    "bestmove move" in UCI mode, where
    the bestmove that answers "stop" to a ponder search was discarded by the referee."""
    result, pending = [], None
    pondering = discard = False
    for line in log.splitlines():
        m = re.search(r"Main-in: (go ponder|go|ponderhit|stop)\b", line)
        if m:
            discard = discard or (m.group(1) == "stop" and pondering)
            pondering = m.group(1) == "go ponder"
            continue
        m = re.search(r"Allocated time: (-?\d+)", line)
        if m:
            pending = int(m.group(1))
            continue
        m = re.search(r"and we'll spend a total of (-?\d+)", line)
        if m:
            pending = int(m.group(1))
            continue
        m = (re.search(r"Engine: (?:\d+\. \.\.\. |move )(\S+)", line)
             or re.search(r"(?:Engine: |^)bestmove (\S+)", line))
        if m:
            if not discard:
                result.append((m.group(1), pending))
            pending, discard = None, False
    return result


# ---------------------------------------------------------------- one game

class TimeControl:
    def __init__(self, text):
        if "/" in text:
            moves, seconds = text.split("/")
            self.moves, self.base, self.inc = int(moves), float(seconds), 0.0
        else:
            seconds, _, inc = text.partition("+")
            self.moves, self.base, self.inc = 0, float(seconds), float(inc or 0)

    def level(self):
        minutes, seconds = divmod(int(round(self.base)), 60)
        base = f"{minutes}" if seconds == 0 else f"{minutes}:{seconds:02d}"
        return f"level {self.moves} {base} {self.inc:g}"


class Opening:
    """A start position and moves from it, as the engines get them before the first move."""

    def __init__(self, fen=START_FEN, moves=()):
        self.fen, self.moves = fen, list(moves)

    def positions(self):
        """The positions from the start to the end of the opening, checked by the referee."""
        pos = Position(self.fen)
        result = [pos]
        for text in self.moves:
            move = pos.parse_move(text)
            if move is None:
                raise ValueError(f"illegal move {text}")
            pos = pos.make(move)
            result.append(pos)
        return result


def load_openings(path, plies):
    """Openings from a file: per line a FEN (four to six fields) or coordinate moves from the start,
    separated by blanks or written together four characters each (as the book); at most plies moves."""
    openings = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if "/" in line:
                fields = line.replace(";", " ").split()
                opening = Opening(" ".join(fields[:6]) if len(fields) >= 6 and fields[4].isdigit()
                                  else " ".join(fields[:4]) + " 0 1")
            else:
                moves = []
                for word in line.split():
                    if len(word) > 5 and len(word) % 4 == 0:
                        moves.extend(word[i:i + 4] for i in range(0, len(word), 4))
                    else:
                        moves.append(word.lower())
                opening = Opening(START_FEN, moves[:plies] if plies is not None else moves)
            try:
                final = opening.positions()[-1]
            except (ValueError, IndexError, KeyError) as error:
                raise ValueError(f"{path}:{number}: {error}") from None
            if final.legal_moves():
                openings.append(opening)
    if not openings:
        raise ValueError(f"{path}: no openings")
    return openings


def play_game(number, commands, tc, args, opening=None, options=((), ())):
    """Plays one game from the opening (the initial position when none); commands[0] plays White,
    options[i] are the settings of engine i. Returns a dict describing the game."""
    sys.setswitchinterval(0.0005)  # the reader threads stamp the lines as they come
    opening = opening or Opening()
    dirs = [tempfile.mkdtemp(prefix=f"match{number}_{side}_") for side in "wb"]
    engines = []
    game = {"number": number, "white": commands[0], "black": commands[1], "moves": list(opening.moves),
            "problems": [], "claims": [], "kelvo_moves": [[], []], "least_left": [None, None]}
    try:
        for cmd, d in zip(commands, dirs):
            engines.append(make_engine(cmd, d))
        for e, engine_options in zip(engines, options):
            e.start(tc, args, opening, engine_options)
        time.sleep(args.settle)  # let both finish their new-game work before the clock starts
        positions = opening.positions()
        pos = positions[-1]
        clocks = [tc.base, tc.base]
        counts = [0, 0]
        history = {}
        for p in positions:
            history[p.repetition_key()] = history.get(p.repetition_key(), 0) + 1
        side = 0 if pos.white_to_move else 1
        result = reason = None
        while result is None:
            e = engines[side]
            lost = "0-1" if side == 0 else "1-0"
            sent = e.turn(game["moves"], clocks, counts, tc, side)  # when the clock started
            if sent is None:
                result, reason = lost, f"{e.name} did not answer stop after pondering"
                game["problems"].append(("forfeit", side, reason))
                break
            deadline = sent + (args.move_timeout if args.nodes else clocks[side] + args.tolerance + 5.0)
            move = None
            while move is None and result is None:
                stamp, line = e.readline(deadline - time.monotonic())
                if stamp is None:
                    result, reason = lost, f"{e.name} lost on time (no move)"
                    game["problems"].append(("forfeit", side, reason))
                    break
                if line is None:
                    result, reason = lost, f"{e.name} crashed"
                    game["problems"].append(("crash", side, reason))
                    break
                kind, text = e.event(line.strip()) or (None, None)
                if kind == "move":
                    if stamp < sent:  # written while pondering, before ponderhit: not an answer
                        game["problems"].append(("refused", side, f"move {text} before its turn"))
                    else:
                        move = (text, stamp)
                elif kind == "resign":
                    result, reason = lost, f"{e.name} resigns"
                elif kind == "refused":
                    game["problems"].append(("refused", side, text))
                elif kind == "claim":
                    # The referee ends the game itself at every true game end, so a
                    # claim it still reads names an end that is not there.
                    game["claims"].append((side, text))
                    game["problems"].append(("false claim", side, text))
            if result is not None:
                break
            text, stamp = move
            used = stamp - sent
            if not args.nodes:
                clocks[side] -= used
                if game["least_left"][side] is None or clocks[side] < game["least_left"][side][0]:
                    game["least_left"][side] = (clocks[side], used, len(game["moves"]) + 1)
            if e.is_kelvo:
                game["kelvo_moves"][side].append((text, used))
            legal = pos.parse_move(text)
            if legal is None:
                result, reason = lost, f"{e.name} played illegal move {text}"
                game["problems"].append(("illegal", side, reason))
                break
            if clocks[side] < -args.tolerance:
                result, reason = lost, f"{e.name} lost on time ({-clocks[side] * 1000:.0f} ms over)"
                game["problems"].append(("forfeit", side, reason))
                break
            counts[side] += 1
            clocks[side] += tc.inc
            if tc.moves and counts[side] % tc.moves == 0:
                clocks[side] += tc.base
            game["moves"].append(move_text(legal))
            pos = pos.make(legal)
            key = pos.repetition_key()
            history[key] = history.get(key, 0) + 1
            if not pos.legal_moves():
                if pos.in_check():
                    result, reason = ("1-0" if side == 0 else "0-1"), "checkmate"
                else:
                    result, reason = "1/2-1/2", "stalemate"
            elif history[key] >= 3:
                result, reason = "1/2-1/2", "threefold repetition"
            elif pos.halfmove >= 100:
                result, reason = "1/2-1/2", "fifty-move rule"
            elif pos.insufficient_material():
                result, reason = "1/2-1/2", "insufficient material"
            elif len(game["moves"]) >= args.max_plies:
                result, reason = "1/2-1/2", "adjudicated: game too long"
            else:
                e.after_move(pos, game["moves"], clocks, counts, tc, side)
            side = 1 - side
        game["result"], game["reason"] = result, reason
        for e in engines:
            e.finish(result, reason)
    except Exception as error:  # a broken pipe or the like: report, never hang the match
        game.setdefault("result", "*")
        game["reason"] = f"referee error: {error!r}"
        game["problems"].append(("error", -1, repr(error)))
    finally:
        for e in engines:
            e.stop()
        # Both sides, also when an engine could not be started.
        game["kelvo_alloc"] = [kelvo_allocations(e.debug_log()) if e.is_kelvo else [] for e in engines]
        game["kelvo_alloc"] += [[]] * (2 - len(engines))
        game["transcripts"] = [e.transcript for e in engines] + [[]] * (2 - len(engines))
        if args.keep:
            game["dirs"] = dirs
        else:
            for d in dirs:
                shutil.rmtree(d, ignore_errors=True)
    return game


# ---------------------------------------------------------------- the match

def summarise(games, commands, out, timed=True):
    score = {0: 0.0, 1: 0.0}
    tally = {"1-0": 0, "0-1": 0, "1/2-1/2": 0, "*": 0}
    problems = []
    worst = {}  # per engine label: (overrun ms, used ms, allocated ms, game)
    worst_ratio = {}  # per engine label: (used / allocated, used ms, allocated ms, game)
    kelvo_moves = {}  # per engine label: timed moves, allocation-free (book) moves
    least_left = {}  # per engine label: (seconds left after a move, its seconds, its ply, game)
    for g in sorted(games, key=lambda x: x["number"]):
        tally[g["result"]] = tally.get(g["result"], 0) + 1
        a, b = (1, 0) if g["number"] % 2 == 1 else (0, 1)  # which engine played white, black
        if g["result"] == "1-0":
            score[a] += 1
        elif g["result"] == "0-1":
            score[b] += 1
        elif g["result"] == "1/2-1/2":
            score[a] += 0.5
            score[b] += 0.5
        print(f"game {g['number']:3d}: {label(g['white'])} - {label(g['black'])} "
              f"{g['result']} ({g['reason']}, {len(g['moves'])} plies)", file=out)
        for p in g["problems"]:
            problems.append((g["number"], p))
        for side, left in enumerate(g.get("least_left", [None, None])):
            who = label(g["white"] if side == 0 else g["black"])
            if left is not None and (who not in least_left or left[0] < least_left[who][0]):
                least_left[who] = left + (g["number"],)
        for side in (0, 1):
            used, alloc = g["kelvo_moves"][side], g["kelvo_alloc"][side]
            for (played, t), (logged, cs) in zip(used, alloc):
                if played != logged:
                    problems.append((g["number"], ("log", side, f"move {played} logged as {logged}")))
                    break
                who = label(g["white"] if side == 0 else g["black"])
                counted = kelvo_moves.setdefault(who, [0, 0])
                if cs is None:
                    counted[1] += 1
                    continue
                counted[0] += 1
                over = t * 1000 - max(cs, 0) * 10  # an allocation of 0 or less means "move at once"
                if who not in worst or over > worst[who][0]:
                    worst[who] = (over, t * 1000, max(cs, 0) * 10, g["number"])
                if cs > 0 and (who not in worst_ratio or t * 100 / cs > worst_ratio[who][0]):
                    worst_ratio[who] = (t * 100 / cs, t * 1000, cs * 10, g["number"])
            if used and len(used) != len(alloc):
                problems.append((g["number"], ("log", side, f"{len(used)} moves but {len(alloc)} move lines logged")))
    names = [label(c) for c in commands]
    print(f"\n{len(games)} games: {names[0]} {score[0]:g} - {score[1]:g} {names[1]}  "
          f"(white wins {tally['1-0']}, black wins {tally['0-1']}, draws {tally['1/2-1/2']})", file=out)
    kinds = {}
    for _, (kind, _, _) in problems:
        kinds[kind] = kinds.get(kind, 0) + 1
    print("forfeits on time: %d, illegal moves: %d, crashes: %d, refused moves: %d, false claims: %d, "
          "referee errors: %d" % (kinds.get("forfeit", 0), kinds.get("illegal", 0), kinds.get("crash", 0),
                                  kinds.get("refused", 0), kinds.get("false claim", 0), kinds.get("error", 0)),
          file=out)
    for number, (kind, side, text) in problems:
        print(f"  game {number}: {kind} ({'white' if side == 0 else 'black' if side == 1 else '-'}): {text}",
              file=out)
    for who in sorted(least_left):
        left, used, ply, number = least_left[who]
        print("%s: least left on its clock after a move: %.0f ms (ply %d took %.0f ms, game %d)"
              % (who, left * 1000, ply, used * 1000, number), file=out)
    for who in sorted(kelvo_moves) if timed else ():
        print("%s: %d moves on an allocation, %d without (book)" % ((who,) + tuple(kelvo_moves[who])), file=out)
        if who in worst:
            print("  largest overrun: %.0f ms (took %.0f ms of %.0f ms allocated, game %d)" % worst[who], file=out)
        if who in worst_ratio:
            print("  longest move relative to its allocation: %.2f x (%.0f ms of %.0f ms, game %d)"
                  % worst_ratio[who], file=out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", action="append", default=[],
                        help='engine command (give two); "uci:command" for a UCI engine')
    parser.add_argument("--games", type=int, help="games to play (default 2; with --sprt the most, default 20000)")
    parser.add_argument("--tc", default="40/60", help='"M/S" or "S+I" (seconds)')
    parser.add_argument("-j", "--concurrency", type=int, default=1)
    parser.add_argument("--tolerance", type=float, default=0.1, help="seconds a clock may run below zero")
    parser.add_argument("--max-plies", type=int, default=400)
    parser.add_argument("--settle", type=float, default=1.0, help="seconds between set-up and the first move")
    parser.add_argument("--ponder", action="store_true",
                        help='xboard: "hard" instead of "easy"; UCI: Ponder on, "go ponder" on the predicted move')
    parser.add_argument("--threads", type=int, default=1,
                        help="threads of each engine: UCI Threads (unless an --option sets it), xboard cores "
                             "(with feature smp=1); default 1")
    parser.add_argument("--random", action="store_true", help='send "random" (toggles random play)')
    parser.add_argument("--transcripts", help="directory for the protocol transcript of every game")
    parser.add_argument("--keep", action="store_true", help="keep each game's engine directories (logs)")
    parser.add_argument("--nodes", type=int, help="nodes a move instead of clocks (UCI engines: go nodes N)")
    parser.add_argument("--move-timeout", type=float, default=60.0,
                        help="with --nodes: seconds a move may take before it counts as lost on time")
    parser.add_argument("--sprt", nargs="+", metavar="KEY=VALUE",
                        help="sequential test, e.g. elo0=0 elo1=10 alpha=0.05 beta=0.05 (the defaults: 0 5 0.05 0.05)")
    parser.add_argument("--openings", help="file of openings (FEN or moves per line); each is played twice, "
                                           "colours swapped, in file order")
    parser.add_argument("--opening-plies", type=int, help="moves of each opening line to play (default all)")
    parser.add_argument("--option", action="append", default=[], metavar="[N:]NAME=VALUE",
                        help="an engine setting (UCI setoption, xboard option) for --engine N (1 or 2), "
                             "else for both")
    parser.add_argument("--selftest", action="store_true",
                        help="check the referee's move generator, the SPRT and a game whose engine cannot start")
    args = parser.parse_args()
    if args.selftest:
        status = selftest()
        status = status if sprt_selftest() else 1
        return status if failed_start_selftest(args) else 1
    if len(args.engine) != 2:
        parser.error("give two --engine commands")
    if args.threads <= 0:
        parser.error("--threads takes a positive count")
    if args.nodes is not None:
        if args.nodes <= 0:
            parser.error("--nodes takes a positive count")
        if args.ponder:
            parser.error("--nodes and --ponder do not go together")
        if any(split_protocol(c)[0] != "uci" for c in args.engine):
            parser.error("--nodes needs UCI engines (uci:command)")
    sprt = None
    if args.sprt is not None:
        try:
            sprt = Sprt.parse(args.sprt)
        except ValueError as error:
            parser.error(str(error))
    if args.games is None:
        args.games = 20000 if sprt else 2
    openings = [Opening()]
    if args.openings:
        try:
            openings = load_openings(args.openings, args.opening_plies)
        except (OSError, ValueError) as error:
            parser.error(str(error))
    engine_options = ([], [])
    for text in args.option:
        m = re.fullmatch(r"(?:([12]):)?([^=]+)=(.*)", text)
        if not m:
            parser.error(f"not an engine setting: {text!r} ([N:]NAME=VALUE)")
        for index in ((int(m.group(1)) - 1,) if m.group(1) else (0, 1)):
            engine_options[index].append((m.group(2).strip(), m.group(3).strip()))
    os.environ["PATH"] = os.environ.get("PATH", "") + ":/usr/games"
    commands = []
    for c in args.engine:
        protocol, rest = split_protocol(c)
        exe = rest.split()[0]
        if os.path.sep in exe:
            rest = os.path.abspath(exe) + rest[len(exe):]
        commands.append((UCI_PREFIX if protocol == "uci" else "") + rest)
    tc = TimeControl(args.tc)
    games = []
    results = [0, 0, 0]  # the first engine's wins, draws and losses
    verdict = None
    if sprt:
        print(sprt.describe(), flush=True)
    workers = max(1, args.concurrency)
    # One process per game: the reader threads of parallel games would otherwise wait
    # for one another's interpreter lock and stamp the lines of a bullet game late.
    # A decided test starts no more games; those still running are left out.
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
        running = set()
        started = 0
        while started < args.games or running:
            while started < args.games and len(running) < workers and verdict is None:
                swap = started % 2 == 1
                pair = commands[::-1] if swap else commands
                options = engine_options[::-1] if swap else engine_options
                opening = openings[(started // 2) % len(openings)]
                running.add(pool.submit(play_game, started, pair, tc, args, opening, options))
                started += 1
            if not running:
                break
            done, running = concurrent.futures.wait(running, return_when=concurrent.futures.FIRST_COMPLETED)
            for f in sorted(done, key=lambda x: x.result()["number"]):
                g = f.result()
                if verdict is not None:
                    continue
                games.append(g)
                print(f"  finished game {g['number']}: {g['result']} ({g['reason']})"
                      + (f" in {' '.join(g['dirs'])}" if "dirs" in g else ""), file=sys.stderr, flush=True)
                if args.transcripts:
                    os.makedirs(args.transcripts, exist_ok=True)
                    for side, lines in zip("wb", g["transcripts"]):
                        with open(os.path.join(args.transcripts, f"game{g['number']:03d}_{side}.txt"), "w") as t:
                            t.write("\n".join(lines) + "\n")
                points = first_engine_points(g)
                if points is None or verdict is not None:
                    continue
                results[{1.0: 0, 0.5: 1, 0.0: 2}[points]] += 1
                if sprt:
                    print(standing(*results, sprt), flush=True)
                    verdict = sprt.decision(sprt.llr(*results))
    summarise(games, commands, sys.stdout, timed=not args.nodes)
    print(standing(*results, sprt))
    if sprt:
        print({"H1": f"H1 accepted: {label(commands[0])} is at least {sprt.elo1:g} Elo stronger",
               "H0": f"H0 accepted: {label(commands[0])} is at most {sprt.elo0:g} Elo stronger",
               None: f"no decision after {sum(results)} games"}[verdict])
    return 0


def failed_start_selftest(args):
    """A game whose second engine cannot start (a Kelvo that cannot be copied) is a
    referee error without a result, and the summary reads it."""
    commands = ["/bin/true", UCI_PREFIX + "/nonexistent/kelvo"]
    game = play_game(0, commands, TimeControl("1+0"), args)
    out = io.StringIO()
    try:
        summarise([game], commands, out)
        good = game["result"] == "*" and "referee errors: 1" in out.getvalue()
    except Exception as error:
        good = False
        out.write(repr(error))
    print(f"referee a game whose engine cannot start: {'ok' if good else 'WRONG ' + out.getvalue()}")
    return good


def first_engine_points(game):
    """1, 0.5 or 0 for the first --engine, None for a game without a result."""
    first_is_white = game["number"] % 2 == 0
    return {"1-0": 1.0 if first_is_white else 0.0, "0-1": 0.0 if first_is_white else 1.0,
            "1/2-1/2": 0.5}.get(game["result"])


if __name__ == "__main__":
    sys.exit(main())
