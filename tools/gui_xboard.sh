#!/usr/bin/env bash
# Kelvo in xboard as a user meets it, on a virtual display of its own:
#   1. match mode: GAMES games (default 2) against fairymax on xboard's clocks;
#   2. a game against the user (typed moves): a draw offer while Kelvo
#      thinks, then Pause and Resume while it thinks; it must go on playing.
#      Then Two Machines hands the user's side to fairymax to the end.
# Then every game's final position is loaded back into xboard for a picture.
#
#   tools/gui_xboard.sh [build-dir] [out-dir]
#   GAMES=2 TC=0:20 INC=0.5 tools/gui_xboard.sh build /tmp/xb-run
#
# Leaves in out-dir: PNGs of the board and of the Engine Output window,
# match.pgn and interactive.pgn, xboard's protocol traces (*.debug) and Kelvo's
# debug logs; prints the games, results and every complaint. Not part of the
# tests; needs root for the packages.
set -u
gui_name=xboard
source "$(dirname "$0")/gui_common.sh"

games=${GAMES:-2}
tc=${TC:-0:20}
inc=${INC:-0.5}
tc_user=${TC_USER:-2}      # minutes for the game against the user
inc_user=${INC_USER:-3}
game_timeout=${GAME_TIMEOUT:-900}

gui_packages xboard:/usr/games/xboard fairymax:/usr/games/fairymax xvfb:Xvfb \
  xdotool:xdotool imagemagick:import
gui_setup "${1:-build}" "${2:-}"
echo "output in $out"
gui_display 1400x1000
export HOME=$out/home  # xboard reads and writes ~/.xboardrc
mkdir -p "$HOME"

# Debian's fairymax 5.0b crashes at random with address-space randomisation
# on; a starter of that name keeps xboard's name for it until it tells its own.
mkdir -p "$out/bin"
fairymax=$out/bin/fairymax
if setarch "$(uname -m)" -R true 2>/dev/null; then
  printf '#!/bin/sh\nexec setarch %s -R /usr/games/fairymax "$@"\n' "$(uname -m)" > "$fairymax"
else
  printf '#!/bin/sh\nexec /usr/games/fairymax "$@"\n' > "$fairymax"
fi
chmod +x "$fairymax"

xboard_common=(-fcp ./kelvo -scp "$fairymax" -sd "$out"
  -engineOutputUp true -engineOutputW 600 -engineOutputH 400
  -soundProgram "" -testClaims true -checkMates false
  -popupExitMessage false -popupMoveErrors false -saveSettingsOnExit false -debug)

kelvo_moves='<first : ([0-9]+\. \.\.\. |move )'
count() {
  local n
  n=$(grep -c -E "$2" "$1" 2>/dev/null)
  echo "${n:-0}"
}

# Waits until file $1 holds more than $3 lines matching $2; at most $4 seconds.
wait_more() {
  local end=$((SECONDS + $4))
  while [ $SECONDS -lt $end ]; do
    [ "$(count "$1" "$2")" -gt "$3" ] && return 0
    sleep 0.2
  done
  return 1
}

board_window() {
  local id name
  for id in $(xdotool search --onlyvisible --classname xboard 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null)
    [ "$name" = "Engine Output" ] || [ "$name" = xboard ] || { echo "$id"; return 0; }
  done
  return 1
}

# With no window manager every window opens at 0,0: put the engine output
# beside the board.
place_windows() {
  local eo
  eo=$(xdotool search --onlyvisible --name '^Engine Output$' 2>/dev/null | head -n 1)
  [ -n "$eo" ] && xdotool windowmove "$eo" 440 0 2>/dev/null
}

shots() {  # board and engine output, each on its own
  place_windows
  sleep 0.2
  local b eo
  b=$(board_window)
  eo=$(xdotool search --onlyvisible --name '^Engine Output$' 2>/dev/null | head -n 1)
  [ -n "$b" ] && gui_shot "$1-board" "$b"
  [ -n "$eo" ] && gui_shot "$1-engine-output" "$eo"
  [ -z "$b" ] && [ -z "$eo" ] && gui_shot "$1-screen"
  return 0
}

keys() {  # keys to the board window
  local b
  b=$(board_window) || return 1
  xdotool windowfocus --sync "$b" 2>/dev/null || xdotool windowfocus "$b"
  sleep 0.2
  xdotool key "$@"
}

type_move() {
  local b
  b=$(board_window) || return 1
  xdotool windowfocus "$b"
  sleep 0.2
  xdotool type --delay 80 "$1"
  sleep 0.3
  xdotool key Return
}

# What xboard's trace shows: features it rejected, refused moves, commands
# an engine did not know. Kelvo's lines are complaints, fairymax's are listed.
trace_complaints() {
  local f=$1 label=$2 line
  local pattern='rejected|illegal move|unknown command|not understood|forfeit'
  while IFS= read -r line; do
    gui_complain "$label: $line"
  done < <(grep -i -E "$pattern" "$f" | grep -v -E '^[0-9]+ [<>]second' |
           sed -E 's/^[0-9]+ //' | sort | uniq -c | sed -E 's/^ *([0-9]+) (.*)/\2 (x\1)/')
  grep -i -E "$pattern" "$f" | grep -E '^[0-9]+ [<>]second' | sed -E 's/^[0-9]+ //' |
    sort | uniq -c | sed -E 's/^ *([0-9]+) (.*)/  fairymax: \2 (x\1)/'
}

results() {  # PGN file -> one line per game
  awk '/^\[White /{w=$0} /^\[Black /{b=$0} /^\[Result /{print "  " w " " b " " $0}' "$1" |
    sed 's/\[White "\([^"]*\)"\]/\1 -/; s/\[Black "\([^"]*\)"\]/\1:/; s/\[Result "\([^"]*\)"\]/\1/'
  grep -o -E '\{[^{}]*\} *(1-0|0-1|1/2-1/2|\*) *$' "$1" | sed 's/^/    /'
}

################ 1. match mode
echo "== 1. match: $games games at $tc + $inc s"
gui_engine_dir "$out/engine-match"
xboard "${xboard_common[@]}" -fd "$out/engine-match" \
  -matchGames "$games" -tc "$tc" -inc "$inc" -saveGameFile "$out/match.pgn" \
  -nameOfDebugFile "$out/match.debug" >"$out/match.stderr" 2>&1 &
xb=$!
gui_keep $xb
ends=0
next_shot=$((SECONDS + 5))
deadline=$((SECONDS + games * game_timeout))
while kill -0 $xb 2>/dev/null && [ $SECONDS -lt $deadline ]; do
  now_ends=$(count "$out/match.debug" '^GameEnds\([0-9]+, [^(]')
  if [ "$now_ends" -gt "$ends" ]; then
    ends=$now_ends
    shots "match-end$ends"
  elif [ $SECONDS -ge $next_shot ]; then
    shots "match-play"
    next_shot=$((SECONDS + ${SHOT_EVERY:-30}))
  fi
  sleep 0.3
done
if kill -0 $xb 2>/dev/null; then
  gui_complain "match: xboard still running after $((games * game_timeout)) s"
  kill $xb
fi
wait $xb 2>/dev/null
cp "$out/engine-match/kelvo.log" "$out/match-kelvo-last-game.log" 2>/dev/null
played=$(count "$out/match.pgn" "^\\[Result ")
echo "games saved: $played"
[ -f "$out/match.pgn" ] && results "$out/match.pgn"
[ "$played" -ge "$games" ] || gui_complain "match: $played of $games games saved"
grep -q -E '^\[Result "\*"\]' "$out/match.pgn" 2>/dev/null && gui_complain "match: an unfinished game"
trace_complaints "$out/match.debug" "match trace"

################ 2. against the user: Pause/Resume, draw offer, then Two Machines
echo "== 2. user game at $tc_user min + $inc_user s: a draw offer and Pause/Resume while Kelvo thinks"
gui_engine_dir "$out/engine-user"
dbg=$out/interactive.debug
xboard "${xboard_common[@]}" -fd "$out/engine-user" -tc "$tc_user" -inc "$inc_user" \
  -saveGameFile "$out/interactive.pgn" -nameOfDebugFile "$dbg" >"$out/interactive.stderr" 2>&1 &
xb=$!
gui_keep $xb
gui_window '^xboard: ' 30 >/dev/null || gui_complain "user game: no xboard window"
wait_more "$dbg" '<first : feature .*done=1' 0 15 || gui_complain "user game: no feature line"
sleep 1
place_windows

# Kelvo plays White (its first move from the book), the user Black with
# moves no book line holds, so Kelvo thinks on each.
keys ctrl+w
wait_more "$dbg" "$kelvo_moves" 0 20 || gui_complain "user game: Kelvo made no first move"

# Waits for Kelvo's reply to the user's move; "Move Now" once if it hangs.
kelvo_replies() {  # $1: moves before, $2: what happened
  local limit=$((inc_user + 60 * tc_user / 40 + 5))
  if wait_more "$dbg" "$kelvo_moves" "$1" "$limit"; then
    echo "Kelvo moved after the $2"
    return 0
  fi
  gui_complain "user game: no move from Kelvo within $limit s after the $2"
  shots "no-move-after-${2// /-}"
  keys ctrl+m
  if wait_more "$dbg" "$kelvo_moves" "$1" 20; then
    gui_complain "user game: Kelvo moved only after Move Now (\"?\")"
    return 0
  fi
  gui_complain "user game: no move even after Move Now"
  return 1
}

# Which came first after the user's move $1 reached Kelvo: Kelvo's move
# ("move") or the line $2 ("action"); empty when neither yet.
first_after() {
  KELVO_RE=$kelvo_moves USER_RE=">first : $1\$" MARK=$2 awk '
    BEGIN { kelvo = ENVIRON["KELVO_RE"]; user = ENVIRON["USER_RE"]; mark = ENVIRON["MARK"] }
    !seen && $0 ~ user { seen = 1; next }
    seen && $0 ~ kelvo { print "move"; exit }
    seen && index($0, mark) { print "action"; exit }' "$dbg"
}

# The user's move $1 (xboard's text $2 for it), then, while Kelvo thinks on
# it, the action $3 ("draw" or "pause"). Returns 2 when Kelvo moved before
# the action reached it (the action is then tried on the next move).
user_move_and() {
  local n mark
  n=$(count "$dbg" "$kelvo_moves")
  type_move "$1"
  if ! wait_more "$dbg" ">first : $2" 0 10; then
    gui_complain "user game: the typed move $1 did not reach Kelvo"
    return 1
  fi
  sleep 0.2
  if [ "$3" = draw ]; then
    keys F6  # Action > Draw
    mark='>first : draw'
  else
    keys Pause  # Mode > Pause
    mark='PauseEvent(): pausing 0'
  fi
  sleep 0.3
  if [ "$(first_after "$2" "$mark")" != action ]; then
    echo "Kelvo answered $1 before the $3 reached it; trying on the next move"
    [ "$3" = pause ] && keys Pause
    wait_more "$dbg" "$kelvo_moves" "$n" 20
    return 2
  fi
  if [ "$3" = draw ]; then
    echo "draw offered while Kelvo thinks on $1"
    kelvo_replies "$n" "draw offer" || return 1
    grep -q -E '<first : offer draw' "$dbg" && echo "Kelvo accepted the draw"
  else
    echo "paused while Kelvo thinks on $1"
    shots "paused"
    sleep "${PAUSE_SECS:-4}"
    keys Pause
    echo "resumed"
    kelvo_replies "$n" "Pause and Resume" || return 1
  fi
  shots "after-$3"
  return 0
}

# 1...a6, 2...a5 and, when an action needs another try, 3...Ra6: legal after
# any White moves from the book's first moves, bar a check on the third.
user_ok=yes
actions=(draw pause)
for pair in a6:a7a6 a5:a6a5 Ra6:a8a6; do
  [ ${#actions[@]} -eq 0 ] && break
  grep -q -E '^GameEnds\([0-9]+, [^(]' "$dbg" && break
  user_move_and "${pair%%:*}" "${pair#*:}" "${actions[0]}"
  case $? in
    0) actions=("${actions[@]:1}") ;;
    1) user_ok=no; break ;;
  esac
done
for a in "${actions[@]}"; do
  gui_complain "user game: Kelvo always moved before the $a reached it; not tried"
done
if [ $user_ok = yes ] && ! grep -q -E '^GameEnds\([0-9]+, [^(]' "$dbg"; then
  user_move_and a5 a6a5 pause || user_ok=no
fi
if [ $user_ok = yes ] && ! grep -q -E '^GameEnds\([0-9]+, [^(]' "$dbg"; then
  keys ctrl+t
  echo "Two Machines: fairymax takes Black"
  end=$((SECONDS + game_timeout))
  next_shot=$((SECONDS + 10))
  while [ $SECONDS -lt $end ] && ! grep -q -E '^GameEnds\([0-9]+, [^(]' "$dbg"; do
    if [ $SECONDS -ge $next_shot ]; then
      shots "two-machines"
      next_shot=$((SECONDS + ${SHOT_EVERY:-30}))
    fi
    sleep 0.3
  done
  grep -q -E '^GameEnds\([0-9]+, [^(]' "$dbg" || gui_complain "user game: not finished in $game_timeout s"
fi
sleep 1
shots "user-game-end"
grep -m 1 -E '^GameEnds\([0-9]+, [^(]' "$dbg" | sed 's/^/game end: /'
grep -E '<first : (offer draw|resign|1-0|0-1|1/2-1/2)' "$dbg" | sed 's/^/  Kelvo: /'
keys ctrl+q
sleep 2
kill $xb 2>/dev/null
wait $xb 2>/dev/null
cp "$out/engine-user/kelvo.log" "$out/interactive-kelvo.log" 2>/dev/null
[ -s "$out/interactive.pgn" ] && results "$out/interactive.pgn"
trace_complaints "$dbg" "user game trace"

################ 3. each saved game's final position, loaded back
for pgn in "$out/match.pgn" "$out/interactive.pgn"; do
  [ -s "$pgn" ] || continue
  total=$(count "$pgn" "^\\[Result ")
  for ((i = 1; i <= total; i++)); do
    xboard -ncp -lgf "$pgn" -lgi "$i" -soundProgram "" -saveSettingsOnExit false \
      -popupExitMessage false >/dev/null 2>&1 &
    xb=$!
    gui_keep $xb
    sleep 3
    keys alt+End 2>/dev/null  # to the last move
    sleep 1
    b=$(board_window) && gui_shot "final-$(basename "$pgn" .pgn)-$i" "$b"
    kill $xb 2>/dev/null
    wait $xb 2>/dev/null
  done
done

gui_summary
