#!/bin/sh
# Kelvo against fairymax in xboard's own match mode, on a clock, under a
# virtual X display. Not part of the tests; needs root for the packages.
#
#   tools/xboard_match.sh [build-dir]      (default: build)
#   GAMES=4 TC=0:30 INC=1 tools/xboard_match.sh build
#   OPPONENT=stockfish GAMES=1 tools/xboard_match.sh build   (UCI, through polyglot)
#
# xboard does not judge mates itself (-checkMates false) but tests every
# result claim (-testClaims true), so the games end on Kelvo's and the
# opponent's own claims and resignations. Leaves in <build-dir>/xboard-match
# (or OUT): match.pgn, xboard.debug (xboard's protocol trace) and
# engine/kelvo.log (Kelvo's debug log of the last game), and prints the
# result and every complaint xboard wrote.
set -eu
PATH=$PATH:/usr/games  # xboard runs polyglot by name; Debian puts it there

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$repo" && mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
games=${GAMES:-2}
tc=${TC:-0:30}
inc=${INC:-1}
opponent=${OPPONENT:-fairymax}
out=${OUT:-$build/xboard-match}
xboard=/usr/games/xboard

packages="xboard xvfb fairymax"
[ "$opponent" = stockfish ] && packages="$packages stockfish polyglot"
missing=no
command -v xvfb-run >/dev/null 2>&1 || missing=yes
[ -x "$xboard" ] && [ -x /usr/games/fairymax ] || missing=yes
if [ "$opponent" = stockfish ]; then
  [ -x /usr/games/stockfish ] && [ -x /usr/games/polyglot ] || missing=yes
fi
if [ "$missing" = yes ]; then
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y $packages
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

# Debian's fairymax 5.0b crashes at random with address-space randomisation
# on (about half its starts here); it runs steadily without it.
if [ "$opponent" = stockfish ]; then
  scp=/usr/games/stockfish
  uci=-sUCI  # a bare flag: a value after it would be read as a file to load
else
  scp=/usr/games/fairymax
  setarch "$(uname -m)" -R true 2>/dev/null && scp="setarch $(uname -m) -R $scp"
  uci=
fi

set -x
timeout 3600 xvfb-run -a "$xboard" \
  -fcp ./kelvo -fd "$out/engine" \
  -scp "$scp" $uci -sd "$out" \
  -matchGames "$games" -tc "$tc" -inc "$inc" \
  -testClaims true -checkMates false -popupExitMessage false -popupMoveErrors false \
  -saveGameFile "$out/match.pgn" -saveSettingsOnExit false \
  -debug -nameOfDebugFile "$out/xboard.debug" || echo "xboard ended with status $?"
set +x

echo "== results"
grep -E '^\[(White|Black|Result) ' "$out/match.pgn" || echo "no games saved"
grep -o -E '\{[^{}]*\} *(1-0|0-1|1/2-1/2|\*) *$' "$out/match.pgn" || true
echo "== kelvo's move lines, result claims and resignations as xboard read them"
grep -c -E '<first : [0-9]+\. \.\.\. ' "$out/xboard.debug" || true
grep -E '<first : (1-0|0-1|1/2-1/2|resign|offer draw|Hint|tellics)' "$out/xboard.debug" || echo "none"
echo "== complaints in xboard.debug"
[ -f "$out/xboard.debug" ] || echo "xboard wrote no debug file"
grep -n -i -E 'illegal|protocol|error|unknown|not understood|false|forfeit' "$out/xboard.debug" || echo "none"
if ! grep -q -E '<first : feature ' "$out/xboard.debug"; then
  echo "Kelvo's feature line did not start a line: xboard waited for its time-out and used protocol 1 defaults"
  grep -m 1 -E '<first : .*feature ' "$out/xboard.debug" || true
fi
