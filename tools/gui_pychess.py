#!/usr/bin/python3
"""Kelvo in pychess's own window, on a virtual display of its own.

Kelvo is registered as an xboard (CECP) engine in a fresh pychess
configuration; pychess checks it as it checks every engine it finds. Then,
in pychess's games view, the way its New Game dialog starts them:
  1. GAMES games (default 2) of Kelvo against fairymax on pychess's clocks,
     colours alternating;
  2. a game between two local players with Kelvo as the hint engine (hint
     mode on): a short opening is loaded, moves are made, and every analysis
     line Kelvo sends is checked against the position it is shown for.
When Kelvo answers "uci" (or with UCI=1; UCI=0 skips it), Kelvo is also
registered as a UCI engine: one more game against fairymax and the hint
analysis again with it.

    tools/gui_pychess.py [build-dir] [out-dir]
    GAMES=2 TC=30 INC=1 tools/gui_pychess.py build /tmp/pychess-run

Leaves in out-dir: PNGs of the window (board, and the Engines or Hints panel
below it), game*.pgn, pychess.log (pychess's log with every line exchanged
with the engines), pychess.stderr (its warnings and Python errors) and Kelvo's
debug log; prints games, results and complaints. Not part of the tests; needs root for the packages.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAMES = int(os.environ.get("GAMES", "2"))
TC = int(os.environ.get("TC", "30"))         # seconds per game and side
INC = int(os.environ.get("INC", "1"))        # seconds added per move
# pychess's strength per game, in turn: 20 is full strength; at 18 it sends
# "sd 18" and gives the engine 63 % of its clock.
LEVELS = [int(x) for x in os.environ.get("LEVELS", "20 18").split()]
GAME_TIMEOUT = int(os.environ.get("GAME_TIMEOUT", "900"))
UCI = os.environ.get("UCI", "auto")  # "auto": when Kelvo answers "uci"

complaints = []
UCI_ON = False


def complain(text):
    complaints.append(text)
    print("COMPLAINT: " + text, flush=True)


def say(text):
    print(text, flush=True)


def ensure_packages():
    wanted = {"pychess": "/usr/games/pychess", "fairymax": "/usr/games/fairymax",
              "xvfb": "/usr/bin/Xvfb", "imagemagick": "/usr/bin/import"}
    missing = [p for p, f in wanted.items() if not os.path.exists(f)]
    if not missing:
        return
    say("installing " + " ".join(missing))
    subprocess.run(["apt-get", "update"], check=True, stdout=subprocess.DEVNULL)
    for _try in range(6):  # another process may hold the dpkg lock
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        if subprocess.run(["apt-get", "install", "-y"] + missing, env=env,
                          stdout=subprocess.DEVNULL).returncode == 0:
            return
        time.sleep(20)
    sys.exit("could not install " + " ".join(missing))


def build_kelvo(build):
    if not os.path.exists(os.path.join(build, "kelvo")):
        subprocess.run(["cmake", "-S", REPO, "-B", build, "-DCMAKE_BUILD_TYPE=Release"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "-j4", "--target", "kelvo"],
                       check=True, stdout=subprocess.DEVNULL)


def engine_dir(build, path):
    os.makedirs(path, exist_ok=True)
    shutil.copy(os.path.join(build, "kelvo"), path)
    shutil.copy(os.path.join(REPO, "kelvo.book"), path)
    with open(os.path.join(REPO, "kelvo.ini")) as src, \
            open(os.path.join(path, "kelvo.ini"), "w") as dst:
        for line in src:
            dst.write("DebugFile=kelvo.log\n" if line.startswith("DebugFile=") else line)
    return os.path.join(path, "kelvo")


def start_display(out):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1400x1000x24",
                             "-nolisten", "tcp"], pass_fds=(write_fd,),
                            stderr=open(os.path.join(out, "xvfb.log"), "w"))
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_fd)
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    say("display " + os.environ["DISPLAY"])
    return xvfb


class Shots:
    def __init__(self, out):
        self.out = out
        self.n = 0

    def take(self, name):
        self.n += 1
        path = os.path.join(self.out, "%03d-%s.png" % (self.n, name))
        subprocess.run(["timeout", "10", "import", "-window", "root", path], stderr=subprocess.DEVNULL)
        return path


def run_pychess(out, kelvo, fairymax):
    """Runs pychess in this process; returns when the scenario is over."""
    import asyncio
    import gettext
    import locale
    import logging

    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import GLib, Gtk

    locale.setlocale(locale.LC_ALL, "")
    gettext.install("pychess", names=("ngettext",))

    from pychess.compat import create_task
    from pychess.System import conf
    from pychess.System.Log import log
    conf.no_gettext = False
    conf.set("dont_show_externals_at_startup", True)
    conf.set("show_tip_at_startup", False)
    conf.set("analyzer_check", False)
    conf.set("inv_analyzer_check", False)

    handler = logging.FileHandler(os.path.join(out, "pychess.log"))
    handler.setFormatter(logging.Formatter("%(asctime)s %(levelname)s %(task)s: %(message)s",
                                           defaults={"task": "-"}))

    def task_name(record):  # pychess tags engine lines with (name, start time)
        if isinstance(getattr(record, "task", None), tuple):
            record.task = record.task[0]
        return True
    handler.addFilter(task_name)
    log.logger.addHandler(handler)
    log.logger.setLevel(logging.DEBUG)

    from pychess.Main import PyChess
    from pychess.Players.engineNest import discoverer
    from pychess.Players.Human import Human
    from pychess.Utils.GameModel import GameModel
    from pychess.Utils.TimeModel import TimeModel
    from pychess.Utils.Move import parseAny
    from pychess.Utils.logic import validate
    from pychess.Utils.const import (ARTIFICIAL, LOCAL, WHITE, BLACK, HINT, NORMALCHESS,
                                     reprResult, WHITEWON, BLACKWON, DRAW)
    from pychess.Utils import const
    from pychess.Variants import variants
    from pychess.Savers import pgn
    from pychess.perspectives import perspective_manager
    from pychess.perspectives.games import enddir
    from pychess.widgets import gamewidget

    reasons = {getattr(const, n): n for n in dir(const)
               if n.startswith(("WON_", "DRAW_", "ABORTED_", "ADJOURNED_", "UNKNOWN_REASON"))}
    shots = Shots(out)
    loop = asyncio.SelectorEventLoop()
    asyncio.set_event_loop(loop)
    variant = variants[NORMALCHESS]
    saved_games = []

    def show_panel(name):
        """Brings the pychess side panel `name` (engineOutputPanel, bookPanel) to the front."""
        try:
            persp = perspective_manager.get_perspective("games")
            widget = persp.notebooks[name]
            while widget.get_parent() is not None and not isinstance(widget.get_parent(), Gtk.Notebook):
                widget = widget.get_parent()
            book = widget.get_parent()
            if book is not None:
                book.set_current_page(book.page_num(widget))
        except Exception as err:  # the layout is pychess's; a picture without the panel still helps
            say("cannot show panel %s: %s" % (name, err))

    async def pump(seconds):
        await asyncio.sleep(seconds)

    async def shot(name, panel="engineOutputPanel"):
        show_panel(panel)
        await pump(0.5)
        shots.take(name)

    def engine(name):
        e = discoverer.getEngineByName(name)
        if e is None:
            complain("pychess has no engine named %s after its check" % name)
        return e

    async def play(white, black, number):
        level = LEVELS[(number - 1) % len(LEVELS)]
        tup = []
        for name, color in ((white, WHITE), (black, BLACK)):
            e = engine(name)
            if e is None:
                return None
            # As pychess's New Game dialog: engine against engine, pondering off.
            tup.append((ARTIFICIAL, discoverer.initPlayerEngine,
                        [e, color, level, variant, TC, INC, 0, True], name))
        model = GameModel(TimeModel(TC, INC), variant)
        ended = asyncio.Event()
        model.connect("game_ended", lambda m, reason: ended.set())
        persp = perspective_manager.get_perspective("games")
        await persp.generalStart(model, tup[0], tup[1])
        say("game %d: %s - %s, %d s + %d s, level %d" % (number, white, black, TC, INC, level))
        start = time.time()
        next_shot = start + 5
        while not ended.is_set() and time.time() - start < GAME_TIMEOUT:
            if time.time() >= next_shot:
                await shot("game%d-play" % number)
                next_shot = time.time() + 30
            await pump(0.3)
        await pump(1)
        await shot("game%d-end-engines" % number)
        await shot("game%d-end-hints" % number, "bookPanel")
        if not ended.is_set():
            complain("game %d not finished in %d s" % (number, GAME_TIMEOUT))
        result = reprResult[model.status] if 0 <= model.status < len(reprResult) else str(model.status)
        reason = reasons.get(model.reason, str(model.reason))
        say("  result %s (%s) after %d plies" % (result, reason, model.ply))
        if model.status not in (WHITEWON, BLACKWON, DRAW):
            complain("game %d ended without a result: %s" % (number, reason))
        if reason in ("WON_ADJUDICATION", "WON_DISCONNECTION", "WON_CALLFLAG"):
            loser = black if model.status == WHITEWON else white
            complain("game %d: %s lost by %s" % (number, loser, reason))
        saved_games.append(model)
        return model

    async def hints(name):
        kelvo_engine = engine(name)
        if kelvo_engine is None:
            return
        if not discoverer.is_analyzer(kelvo_engine):
            complain("pychess does not list %s among its analysers (no analyze feature): "
                     "its preferences offer it for neither hints nor spy mode" % name)
        say("hints: %s set as the hint engine by its checksum, hint mode on" % name)
        tag = name.lower()
        conf.set("analyzer_check", True)
        conf.set("ana_combobox", kelvo_engine.get("md5"))
        gamewidget.getWidgets()["hint_mode"].set_active(True)
        model = GameModel(TimeModel(0, 0), variant)
        p0 = (LOCAL, Human, (WHITE, "White"), "White")
        p1 = (LOCAL, Human, (BLACK, "Black"), "Black")
        opening = '[Event "hints %s"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n' % name
        from io import StringIO
        persp = perspective_manager.get_perspective("games")
        await persp.generalStart(model, p0, p1, (StringIO(opening), enddir["pgn"], 0, -1))
        for _wait in range(50):
            if HINT in model.spectators:
                break
            await pump(0.2)
        analyzer = model.spectators.get(HINT)
        if analyzer is None:
            complain("no hint engine started for the game")
            return
        say("  hint engine: %s" % analyzer)
        seen = {"lines": 0, "stale": 0, "by_ply": {}}

        def on_analyze(_engine, analysis):
            board = model.boards[-1]
            for ply, moves, score, depth, _nps in analysis:
                seen["lines"] += 1
                seen["by_ply"][board.ply] = seen["by_ply"].get(board.ply, 0) + 1
                if not moves:
                    continue
                try:
                    first = parseAny(board, moves[0])
                    legal = validate(board, first)
                except Exception:
                    legal = False
                if not legal:
                    seen["stale"] += 1
                    if seen["stale"] <= 5:
                        say("  line for another position at ply %d: depth %s score %s %s"
                            % (board.ply, depth, score, " ".join(moves[:4])))
        analyzer.connect("analyze", on_analyze)
        await pump(6)
        await shot(tag + "-hints-after-opening", "bookPanel")
        await shot(tag + "-hints-after-opening-engines")
        for san in ("Ba4", "Nf6", "O-O", "Be7", "Re1"):
            player = model.players[model.boards[-1].color]
            move = parseAny(model.boards[-1], san)
            player.move_queue.put_nowait(move)
            await pump(4)
        await shot(tag + "-hints-after-moves", "bookPanel")
        await shot(tag + "-hints-after-moves-engines")
        say("  %d analysis lines; per ply: %s" % (seen["lines"], seen["by_ply"]))
        if seen["lines"] == 0:
            complain("%s sent no analysis lines as the hint engine" % name)
        if seen["stale"]:
            complain("%d analysis lines whose first move is illegal in the position shown"
                     % seen["stale"])
        plies_with_lines = [p for p in range(6, 12) if seen["by_ply"].get(p)]
        if len(plies_with_lines) < 6:
            complain("hint lines only for plies %s of 6-11" % plies_with_lines)
        saved_games.append(model)

    async def scenario():
        try:
            await pump(1)
            win = gamewidget.getWidgets()["main_window"]
            win.resize(1380, 980)
            win.move(0, 0)
            for e in discoverer.getEngines():
                say("engine %s: protocol %s, analyser %s" % (
                    e["name"], e.get("protocol"), discoverer.is_analyzer(e)))
            for i in range(GAMES):
                white, black = ("Kelvo", "fairymax") if i % 2 == 0 else ("fairymax", "Kelvo")
                await play(white, black, i + 1)
            await hints("Kelvo")
            if UCI_ON:
                await play("Kelvo-UCI", "fairymax", GAMES + 1)
                await hints("Kelvo-UCI")
            for i, model in enumerate(saved_games):  # pgn.save closes the file
                pgn.save(open(os.path.join(out, "game%d.pgn" % (i + 1)), "w"), model)
        except Exception as err:
            import traceback
            traceback.print_exc()
            complain("scenario stopped: %r" % err)
        finally:
            for model in saved_games:
                try:
                    model.end(const.ABORTED, const.ABORTED_AGREEMENT)
                except Exception:
                    pass
            loop.call_later(1, loop.stop)

    def on_discovered(_discoverer):
        if not getattr(on_discovered, "done", False):
            on_discovered.done = True
            create_task(scenario())

    discoverer.connect_after("all_engines_discovered", on_discovered)

    app = PyChess(False, False, None, None, None, loop, Gtk.Window(), False)

    async def start():
        await asyncio.sleep(0)
        app.register()
        app.activate()

    def glib_update(context):
        while context.pending():
            context.iteration(False)
        loop.call_later(0.01, glib_update, context)

    create_task(start())
    glib_update(GLib.MainContext.default())
    loop.call_later(GAMES * GAME_TIMEOUT + 600, loop.stop)
    loop.run_forever()


def write_engines(home, kelvo, fairymax):
    config = os.path.join(home, ".config", "pychess")
    os.makedirs(config, exist_ok=True)
    common = {"country": "unknown", "comment": "", "level": 20, "recheck": True}
    engines = [dict(common, name="Kelvo", protocol="xboard", command=kelvo,
                    workingDirectory=os.path.dirname(kelvo)),
               dict(common, name="fairymax", protocol="xboard", command=fairymax,
                    workingDirectory=os.path.dirname(fairymax))]
    if UCI_ON:
        engines.append(dict(common, name="Kelvo-UCI", protocol="uci", command=kelvo + "-uci",
                            workingDirectory=os.path.dirname(kelvo)))
    with open(os.path.join(config, "engines.json"), "w") as fh:
        json.dump(engines, fh, indent=1)


def scan_log(out):
    """Kelvo's side of pychess's log: what it refused and what pychess refused."""
    path = os.path.join(out, "pychess.log")
    if not os.path.exists(path):
        complain("pychess wrote no log")
        return
    seen = {}
    keys = ("Illegal", "illegal", "unknown command", "Error", "ParsingError",
            "can't validate", "Discarding", "rejected", "Traceback")
    with open(path, errors="replace") as fh:
        for line in fh:
            if " Kelvo" not in line:
                continue
            # pychess shows no dialog for a refusal of the empty board it sends
            # to stop an analysis, when the text names that board.
            if "tellusererror" in line and "8/8/8/8/8/8/8/8" in line:
                continue
            if any(k in line for k in keys):
                text = line.split(" ", 3)[-1].strip()[:160]
                seen[text] = seen.get(text, 0) + 1
    for text, n in sorted(seen.items()):
        complain("pychess log: %s (x%d)" % (text, n))


def scan_stderr(out):
    """pychess's own Python errors (its bugs or its reading of Kelvo's output)."""
    errors = {}
    last = None
    with open(os.path.join(out, "pychess.stderr"), errors="replace") as fh:
        lines = fh.read().splitlines()
    for i, line in enumerate(lines):
        if line.startswith("Traceback"):
            last = i
        elif last is not None and line and not line.startswith((" ", "Traceback")):
            where = [x.strip() for x in lines[last:i] if x.strip().startswith("File")]
            key = "%s at %s" % (line.strip(), where[-1] if where else "?")
            errors[key] = errors.get(key, 0) + 1
            last = None
    for text, n in sorted(errors.items()):
        say("  pychess raised: %s (x%d)" % (text, n))


def answers_uci(kelvo):
    try:
        reply = subprocess.run([kelvo], input="uci\nquit\n", capture_output=True, text=True,
                               timeout=10, cwd=os.path.dirname(kelvo)).stdout
    except subprocess.TimeoutExpired:
        return False
    return any(line.startswith("uciok") for line in reply.splitlines())


def main():
    build = os.path.abspath(os.path.join(REPO, sys.argv[1] if len(sys.argv) > 1 else "build"))
    ensure_packages()
    build_kelvo(build)
    if len(sys.argv) > 2:
        out = os.path.abspath(sys.argv[2])
        os.makedirs(out, exist_ok=True)
    else:
        out = tempfile.mkdtemp(prefix="kelvo-pychess.", dir="/tmp")
    say("output in " + out)
    home = os.path.join(out, "home")
    os.makedirs(home, exist_ok=True)
    for var, sub in (("HOME", ""), ("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                     ("XDG_CACHE_HOME", ".cache")):
        os.environ[var] = os.path.join(home, sub) if sub else home
    os.environ["PATH"] += ":/usr/games"
    os.environ["NO_AT_BRIDGE"] = "1"

    kelvo = engine_dir(build, os.path.join(out, "engine"))
    global UCI_ON
    UCI_ON = UCI == "1" or (UCI == "auto" and answers_uci(kelvo))
    say("UCI part: %s" % ("on" if UCI_ON else "off"))
    if UCI_ON:
        # A name of its own, so pychess keeps the two registrations apart.
        os.symlink("kelvo", kelvo + "-uci")
        shutil.copy(os.path.join(os.path.dirname(kelvo), "kelvo.ini"), kelvo + "-uci.ini")
    # Debian's fairymax 5.0b crashes at random with address-space randomisation on.
    fairymax = os.path.join(out, "bin", "fairymax")
    os.makedirs(os.path.dirname(fairymax), exist_ok=True)
    with open(fairymax, "w") as fh:
        fh.write('#!/bin/sh\nexec setarch %s -R /usr/games/fairymax "$@"\n' % os.uname().machine)
    os.chmod(fairymax, 0o755)
    write_engines(home, kelvo, fairymax)

    xvfb = start_display(out)
    sys.stdout.flush()
    saved_stderr = os.dup(2)
    err = open(os.path.join(out, "pychess.stderr"), "w")
    os.dup2(err.fileno(), 2)
    try:
        run_pychess(out, kelvo, fairymax)
    finally:
        sys.stderr.flush()
        os.dup2(saved_stderr, 2)
        xvfb.terminate()
        xvfb.wait()
    scan_log(out)
    scan_stderr(out)
    pngs = sorted(f for f in os.listdir(out) if f.endswith(".png"))
    say("== screenshots: %d in %s" % (len(pngs), out))
    if complaints:
        say("== complaints: %d" % len(complaints))
        for c in complaints:
            say("  - " + c)
        return 1
    say("== complaints: none")
    return 0


if __name__ == "__main__":
    sys.exit(main())
