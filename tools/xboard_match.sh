#!/bin/sh
# Kelvo against fairymax in xboard's own match mode, on a clock, under a
# virtual X display. Not part of the tests; needs root for the packages.
#
#   tools/xboard_match.sh [build-dir]      (default: build)
#   GAMES=4 TC=0:30 INC=1 tools/xboard_match.sh
#
# Leaves in <build-dir>/xboard-match: match.pgn, xboard.debug (xboard's own
# protocol trace) and engine/kelvo.log (Kelvo's debug log of the last game),
# and prints the result and every complaint xboard wrote.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$repo" && mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
games=${GAMES:-2}
tc=${TC:-0:30}
inc=${INC:-1}
out="$build/xboard-match"
xboard=/usr/games/xboard
fairymax=/usr/games/fairymax

if ! command -v xvfb-run >/dev/null 2>&1 || [ ! -x "$xboard" ] || [ ! -x "$fairymax" ]; then
  apt-get update
  apt-get install -y xboard xvfb fairymax
fi

if [ ! -x "$build/kelvo" ]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" -j4 --target kelvo
fi

# The engine in a directory of its own, with its book and a debug log.
rm -rf "$out"
mkdir -p "$out/engine"
cp "$build/kelvo" "$repo/kelvo.book" "$out/engine/"
sed 's/^DebugFile=.*/DebugFile=kelvo.log/' "$repo/kelvo.ini" > "$out/engine/kelvo.ini"

set -x
timeout 1800 xvfb-run -a "$xboard" \
  -fcp ./kelvo -fd "$out/engine" \
  -scp "$fairymax" -sd "$out" \
  -matchGames "$games" -tc "$tc" -inc "$inc" \
  -testClaims true -popupExitMessage false -popupMoveErrors false \
  -saveGameFile "$out/match.pgn" \
  -saveSettingsOnExit false -debug -nameOfDebugFile "$out/xboard.debug" || echo "xboard ended with status $?"
set +x

echo "== results"
grep -E '^\[(White|Black|Result) ' "$out/match.pgn" || echo "no games saved"
grep -E '^\{|\{[^}]*\} *(1-0|0-1|1/2-1/2|\*)' "$out/match.pgn" | tail -n 8 || true
echo "== complaints in xboard.debug"
grep -n -i -E 'illegal|protocol|error|unknown|not understood|false claim|forfeit' "$out/xboard.debug" || echo "none"
echo "== kelvo lines xboard read"
grep -c -E '^[0-9]+ <first *: ' "$out/xboard.debug" || true
