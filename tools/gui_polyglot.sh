#!/usr/bin/env bash
# Kelvo in UCI mode behind polyglot (the UCI-to-xboard adapter) in xboard's
# match mode against fairymax, on a virtual display of its own. Kelvo turns
# into a UCI engine on the first line polyglot sends, "uci".
#
#   tools/gui_polyglot.sh [build-dir] [out-dir]
#   GAMES=4 TC=0:20 INC=0.5 tools/gui_polyglot.sh build /tmp/polyglot-run
#
# Leaves in out-dir: PNGs of the board and of the Engine Output window,
# match.pgn, xboard's trace (match.debug), polyglot's log (polyglot.log: every
# UCI line both ways) and Kelvo's debug log of the last game; prints games,
# results and complaints. Not part of the tests; needs root for the packages.
set -u
gui_name=polyglot
source "$(dirname "$0")/gui_common.sh"

games=${GAMES:-4}
tc=${TC:-0:20}
inc=${INC:-0.5}
game_timeout=${GAME_TIMEOUT:-900}

gui_packages xboard:/usr/games/xboard fairymax:/usr/games/fairymax polyglot:/usr/games/polyglot \
  xvfb:Xvfb xdotool:xdotool imagemagick:import
gui_setup "${1:-build}" "${2:-}"
echo "output in $out"
export HOME=$out/home  # xboard reads and writes ~/.xboardrc
mkdir -p "$HOME"
source "$(dirname "$0")/gui_xboard_lib.sh"
xb_fairymax

gui_engine_dir "$out/engine"

# Kelvo must answer "uci" before polyglot tells xboard anything; without UCI
# mode polyglot would wait for ever, so ask first.
reply=$(cd "$out/engine" && printf 'uci\nisready\nquit\n' | timeout 10 ./kelvo 2>&1)
if ! printf '%s\n' "$reply" | grep -q '^uciok'; then
  gui_complain "Kelvo does not answer \"uci\" with uciok; its reply: $(printf '%s' "$reply" | tr '\n' '|' | cut -c1-200)"
  gui_summary
  exit 1
fi
printf '%s\n' "$reply" | grep -E '^id ' | sed 's/^/  /'
echo "  $(printf '%s\n' "$reply" | grep -c '^option ') options"

cat > "$out/kelvo-uci.ini" <<EOF
[PolyGlot]
EngineName = Kelvo (UCI)
EngineDir = $out/engine
EngineCommand = ./kelvo
Log = true
LogFile = $out/polyglot.log
Book = false
Resign = false
EOF

gui_display 1400x1000
echo "== match through polyglot: $games games at $tc + $inc s"
xb_match match "$games" "$tc" "$inc" -fcp "/usr/games/polyglot $out/kelvo-uci.ini" -fd "$out/engine"
cp "$out/engine/kelvo.log" "$out/kelvo-last-game.log" 2>/dev/null

# What polyglot saw from Kelvo: anything but the UCI lines, and its own complaints.
if [ -f "$out/polyglot.log" ]; then
  while IFS= read -r line; do
    gui_complain "Kelvo wrote a line that is not UCI: $line"
  done < <(grep -E 'Engine->Adapter' "$out/polyglot.log" | sed -E 's/.*Engine->Adapter: ?//' |
           grep -v -E '^(id |option |uciok|readyok|info |bestmove |EOF$|$)' | sort | uniq -c | sort -rn |
           head -20 | sed -E 's/^ *([0-9]+) (.*)/\2 (x\1)/')
  while IFS= read -r line; do
    gui_complain "polyglot log: $line"
  done < <(grep -i -E 'illegal|error|unknown|not a legal|desync' "$out/polyglot.log" |
           grep -v -E 'Engine->Adapter: info' | sed -E 's/^[0-9.]+ +//' | sort | uniq -c | sort -rn |
           head -20 | sed -E 's/^ *([0-9]+) (.*)/\2 (x\1)/')
  gos=$(count "$out/polyglot.log" 'Adapter->Engine: go( |$)')
  bests=$(count "$out/polyglot.log" 'Engine->Adapter: bestmove ')
  echo "go commands: $gos, bestmove answers: $bests"
  [ "$gos" -eq "$bests" ] || gui_complain "$gos go commands but $bests bestmove answers"
else
  gui_complain "polyglot wrote no log"
fi
xb_final_positions "$out/match.pgn"
gui_summary
