#!/usr/bin/env bash
# Kelvo as gnome-chess's computer opponent, on a virtual display of its own.
# Kelvo is added to /etc/gnome-chess/engines.conf (the file is restored at
# the end, also on failure); gnome-chess plays only a person against an
# engine, so the person's moves are fairymax's, clicked onto the board with
# xdotool. GAMES games (default 2), the person's colour alternating.
#
#   tools/gui_gnome_chess.sh [build-dir] [out-dir]
#   GAMES=2 DIFFICULTY=hard DURATION=600 MAX_PLIES=200 tools/gui_gnome_chess.sh
#
# DIFFICULTY picks the engines.conf options (easy: "sd 1", normal: "sd 2",
# hard: none); DURATION is gnome-chess's clock in seconds (0: none). gnome-chess
# never sends its clock: Kelvo plays on its own, five minutes a side. KELVO
# names another executable to register in place of the built one.
# Leaves in out-dir: PNGs of the board (and of Kelvo's output as gnome-chess
# read it: gnome-chess has no engine output window), gnome-chess's debug
# output per game (every line written to and read from Kelvo), the moves
# played (game*.moves) and Kelvo's debug logs;
# prints games, results and complaints. Not part of the tests; needs root.
set -u
gui_name=gnome-chess
source "$(dirname "$0")/gui_common.sh"

games=${GAMES:-2}
difficulty=${DIFFICULTY:-hard}
duration=${DURATION:-600}
max_plies=${MAX_PLIES:-200}
conf=/etc/gnome-chess/engines.conf

gui_packages gnome-chess:/usr/games/gnome-chess fairymax:/usr/games/fairymax xvfb:Xvfb \
  xdotool:xdotool imagemagick:import
gui_setup "${1:-build}" "${2:-}"
echo "output in $out"

gui_engine_dir "$out/engine"
kelvo=${KELVO:-$out/engine/kelvo}
[ -f "$conf" ] || { echo "no $conf" >&2; exit 2; }
cp -p "$conf" "$out/engines.conf.orig"
gui_restore="cp -p '$out/engines.conf.orig' '$conf' && echo 'engines.conf restored'"
cat >> "$conf" <<EOF

[Kelvo]
protocol=cecp
binary=$kelvo
option-easy-0=easy
option-easy-1=sd 1
option-normal-0=easy
option-normal-1=sd 2
option-hard-0=hard
EOF
echo "Kelvo added to $conf"

gui_display 1000x800
export GSETTINGS_BACKEND=keyfile GSK_RENDERER=cairo NO_AT_BRIDGE=1

# Debian's fairymax 5.0b crashes at random with address-space randomisation on.
fairymax=(/usr/games/fairymax)
setarch "$(uname -m)" -R true 2>/dev/null && fairymax=(setarch "$(uname -m)" -R /usr/games/fairymax)

for ((g = 1; g <= games; g++)); do
  if [ $((g % 2)) -eq 1 ]; then human=white; else human=black; fi
  home=$out/home$g
  mkdir -p "$home"
  echo "== game $g: the person (fairymax's moves) plays $human, Kelvo the other side; difficulty $difficulty"
  (
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
    gsettings set org.gnome.Chess opponent 'Kelvo'
    gsettings set org.gnome.Chess difficulty "$difficulty"
    gsettings set org.gnome.Chess play-as "$human"
    gsettings set org.gnome.Chess board-side 'white'
    gsettings set org.gnome.Chess duration "$duration"
    gsettings set org.gnome.Chess show-move-hints false
  )
  # Its debug messages carry every line written to and read from the engine.
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share G_MESSAGES_DEBUG=all \
    /usr/games/gnome-chess >"$out/game$g.gnome-chess.log" 2>&1 &
  gc=$!
  gui_keep $gc
  cp /dev/null "$out/game$g.summary"
  GAME=$g HUMAN=$human MAX_PLIES=$max_plies OUT=$out LOG=$out/game$g.gnome-chess.log \
    GC_PID=$gc python3 - "${fairymax[@]}" <<'EOF' &
# Plays one gnome-chess game: fairymax chooses the person's moves, xdotool
# clicks them; Kelvo's moves are read from gnome-chess's debug output.
import os, re, subprocess, sys, time

game, human, out, log = os.environ["GAME"], os.environ["HUMAN"], os.environ["OUT"], os.environ["LOG"]
max_plies = int(os.environ["MAX_PLIES"])
summary = open(os.path.join(out, "game%s.summary" % game), "w")
shot_no = [len([f for f in os.listdir(out) if f.endswith(".png")])]

def note(text, complaint=False):
    print(("COMPLAINT: " if complaint else "") + text, flush=True)
    summary.write(("C " if complaint else "N ") + text + "\n")
    summary.flush()

def sh(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout.strip()

def windows():
    """gnome-chess's visible windows, largest first: (id, width, height)."""
    found = []
    for i in sh("xdotool", "search", "--onlyvisible", "--class", "gnome-chess").split():
        m = re.search(r"Geometry: (\d+)x(\d+)", sh("xdotool", "getwindowgeometry", i))
        if m and int(m.group(1)) > 100:
            found.append((i, int(m.group(1)), int(m.group(2))))
    return sorted(found, key=lambda w: -w[1] * w[2])

def window():
    w = windows()
    return w[0][0] if w else None

def promote(piece):
    """Clicks the piece in the promotion chooser (Queen, Knight, Rook, Bishop)."""
    end = time.time() + 5
    while time.time() < end:
        for i, width, height in windows():
            if sh("xdotool", "getwindowname", i) == "Select Promotion Type":
                x = (("qnrb".index(piece) + 0.5) * width) / 4
                subprocess.run(["xdotool", "mousemove", "--window", i, str(int(x)), str(height // 2),
                                "click", "1"])
                return True
        time.sleep(0.2)
    return False

def title():
    w = window()
    return sh("xdotool", "getwindowname", w) if w else ""

def shot(name):
    shot_no[0] += 1
    path = os.path.join(out, "%03d-game%s-%s.png" % (shot_no[0], game, name))
    w = window()
    subprocess.run(["timeout", "10", "import", "-window", w or "root", path], stderr=subprocess.DEVNULL)

def output_shot(name):
    """gnome-chess shows no engine output: a picture of what it read from Kelvo."""
    lines = [m.group(1) for m in re.finditer(r"Read from engine: '(.*)'", read_log())]
    with open(os.path.join(out, "game%s-kelvo-output.txt" % game), "w") as fh:
        fh.write("\n".join(lines) + "\n")
    shot_no[0] += 1
    path = os.path.join(out, "%03d-game%s-%s.png" % (shot_no[0], game, name))
    shown = ["gnome-chess read from Kelvo (last 40 lines):"] + [l[:110] for l in lines[-40:]]
    args = []
    for i, line in enumerate(shown):
        args += ["-annotate", "+10+%d" % (20 + 16 * i), line.replace("%", "%%")]
    subprocess.run(["convert", "-size", "1000x%d" % (30 + 16 * len(shown)), "xc:white", "-fill", "black",
                    "-font", "DejaVu-Sans-Mono", "-pointsize", "13"] + args + [path],
                   stderr=subprocess.DEVNULL)

def read_log():
    with open(log, errors="replace") as fh:
        return fh.read()

def board_geometry():
    """Board frame from a screenshot: gnome-chess draws 8 squares in a dark
    frame half a square wide, so the frame is 9 squares across."""
    w = window()
    tmp = os.path.join(out, ".geometry.png")
    subprocess.run(["timeout", "10", "import", "-window", w, tmp], stderr=subprocess.DEVNULL)
    size = sh("identify", "-format", "%w %h", tmp).split()
    width, height = int(size[0]), int(size[1])
    def dark_run(geometry):
        txt = sh("convert", tmp, "-crop", geometry, "txt:")
        dark = []
        for line in txt.splitlines()[1:]:
            m = re.match(r"(\d+),(\d+): \((\d+),(\d+),(\d+)", line)
            if m and max(int(m.group(3)), int(m.group(4)), int(m.group(5))) < 70:
                dark.append((int(m.group(1)), int(m.group(2))))
        return dark
    row = dark_run("%dx1+0+%d" % (width, height // 2))
    xs = [x for x, _ in row]
    left, right = min(xs), max(xs)
    col = dark_run("1x%d+%d+0" % (height, (left + right) // 2))
    ys = [y for _, y in col if y > 60]
    top, bottom = min(ys), max(ys)
    os.remove(tmp)
    square = (right - left + 1) / 9.0
    return left, top, square, (bottom - top + 1) / 9.0

def click_square(geo, sq):
    left, top, size, _ = geo
    f, r = ord(sq[0]) - ord("a"), int(sq[1]) - 1
    x = left + size / 2 + (f + 0.5) * size
    y = top + size / 2 + (7 - r + 0.5) * size
    w = window()
    subprocess.run(["xdotool", "mousemove", "--window", w, str(int(x)), str(int(y)), "click", "1"])

played = []  # the game's moves in coordinate notation


class Oracle:
    def __init__(self, cmd):
        self.p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.last = "no answer"
        self.send("xboard\nprotover 2\nnew\nforce\nst 1")
    def send(self, text, move=False):
        if move:
            played.append(text)
        self.p.stdin.write(text + "\n")
        self.p.stdin.flush()
    def think(self):
        self.send("go")
        while True:
            line = self.p.stdout.readline()
            if not line:
                return None
            parts = line.split()
            if len(parts) >= 2 and parts[0] == "move":
                self.send("force")
                played.append(parts[1])
                return parts[1]
            if re.match(r"^(1-0|0-1|1/2-1/2|resign)", line.strip()):
                self.last = line.strip()
                return None

def to_move(t):
    """The side to move from the window title ("White to Move", "Black is Thinking…")."""
    m = re.match(r"^(White|Black) (to Move|is Thinking|is in Check)", t)
    return m.group(1).lower() if m else None

oracle = Oracle(sys.argv[1:])
start = time.time()
while not window() and time.time() - start < 30:
    time.sleep(0.3)
if not window():
    note("gnome-chess opened no window", True)
    sys.exit(1)
time.sleep(2)
subprocess.run(["xdotool", "windowsize", window(), "800", "700"])
time.sleep(1.5)
geo = board_geometry()
note("board frame at %d,%d, square %.1f px" % (geo[0], geo[1], geo[2]))
shot("start")

kelvo_re = re.compile(r"Engine moves (\S+)")
plies, seen_kelvo, end, next_shot = 0, 0, None, 40
while plies < max_plies:
    t = title()
    side = to_move(t)
    if side is None:
        time.sleep(1)
        t = title()
        if to_move(t) is None:
            end = t
            break
        continue
    if side == human:
        moves = kelvo_re.findall(read_log())  # Kelvo may have moved before the title was read
        for m in moves[seen_kelvo:]:
            oracle.send(m, move=True)
            plies += 1
        seen_kelvo = len(moves)
        move = oracle.think()
        if move is None:
            time.sleep(1)  # gnome-chess shows "in Check" before the result
            end = "%s (the person's engine: %s)" % (title(), oracle.last)
            break
        click_square(geo, move[:2])
        time.sleep(0.3)
        click_square(geo, move[2:4])
        if len(move) > 4 and not promote(move[4]):
            note("ply %d: no promotion chooser for %s" % (plies + 1, move), True)
        waited = time.time()
        while to_move(title()) == human and time.time() - waited < 5:
            time.sleep(0.1)
        if to_move(title()) == human:
            others = [sh("xdotool", "getwindowname", w[0]) for w in windows()[1:]]
            shot_no[0] += 1
            subprocess.run(["timeout", "10", "import", "-window", "root", os.path.join(
                out, "%03d-game%s-click-not-taken-screen.png" % (shot_no[0], game))])
            if others:  # gnome-chess asks something (a draw claim on a repetition, ...)
                end = "gnome-chess asked %s after %s" % (others, move)
            else:
                note("ply %d: the clicked move %s was not taken (%s)" % (plies + 1, move, title()), True)
                end = "stopped: a click was not taken"
            break
        plies += 1
    else:
        waited = time.time()
        moves = []
        while time.time() - waited < 45:
            if len(kelvo_re.findall(read_log())) > seen_kelvo or to_move(title()) != side:
                break
            time.sleep(0.2)
        time.sleep(0.2)
        moves = kelvo_re.findall(read_log())
        if len(moves) <= seen_kelvo:
            time.sleep(1)
            if to_move(title()) is None:  # the person's move ended the game
                end = title()
                break
            text = read_log()
            if "did not move for 30 seconds" in text:
                note("gnome-chess: \"Engine did not move for 30 seconds! Game over.\"", True)
            last = re.findall(r"Read from engine: '(.*)'", text)[-3:]
            note("no move from Kelvo that gnome-chess understood at ply %d; its last lines: %s"
                 % (plies + 1, last), True)
            end = title()
            break
        for m in moves[seen_kelvo:]:
            oracle.send(m, move=True)
            plies += 1
        seen_kelvo = len(moves)
    if plies >= next_shot:
        shot("ply%d" % plies)
        next_shot += 40
time.sleep(1)
shot("end")
output_shot("kelvo-output")
text = read_log()
for key, label in (("is illegal! Engine desync", "gnome-chess found a Kelvo move illegal"),
                   ("confused", "gnome-chess: the computer player is confused"),
                   ("stopped unexpectedly", "Kelvo stopped unexpectedly")):
    if key in text:
        note(label, True)
if end is None:
    end = "stopped after %d plies (MAX_PLIES)" % plies
note("result: %s after %d plies (%d Kelvo moves read)" % (end, plies, seen_kelvo))
with open(os.path.join(out, "game%s.moves" % game), "w") as fh:
    fh.write(" ".join(played) + "\n")
oracle.send("quit")
EOF
  driver=$!  # in the background, so that a signal ends the run (and restores the file) at once
  gui_keep $driver
  wait $driver || gui_complain "game $g: the game driver stopped with an error"
  shot_count=$(ls "$out"/*.png 2>/dev/null | wc -l)
  gui_shot_no=$shot_count
  # Quit as a user would (Ctrl+Q), then make sure it has gone.
  w=$(xdotool search --onlyvisible --class gnome-chess 2>/dev/null | tail -n 1)
  [ -n "$w" ] && xdotool windowfocus "$w" 2>/dev/null && sleep 0.3 && xdotool key ctrl+q
  for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$gc" 2>/dev/null || break; sleep 0.5; done
  kill "$gc" 2>/dev/null
  wait "$gc" 2>/dev/null
  cp "$out/engine/kelvo.log" "$out/game$g-kelvo.log" 2>/dev/null
  grep '^C ' "$out/game$g.summary" | sed 's/^C //' | while IFS= read -r c; do echo "$c"; done \
    > "$out/game$g.complaints"
  while IFS= read -r c; do gui_complaints+=("game $g: $c"); done < "$out/game$g.complaints"
  grep '^N result' "$out/game$g.summary" | sed "s/^N /game $g: /"
done

gui_cleanup
gui_restore=
cmp -s "$out/engines.conf.orig" "$conf" && echo "engines.conf is back as it was" ||
  gui_complain "engines.conf differs from its backup"
gui_summary
