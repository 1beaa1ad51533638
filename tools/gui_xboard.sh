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
tc_user=${TC_USER:-1}      # minutes for the game against the user
inc_user=${INC_USER:-2}
game_timeout=${GAME_TIMEOUT:-900}

gui_packages xboard:/usr/games/xboard fairymax:/usr/games/fairymax xvfb:Xvfb \
  xdotool:xdotool imagemagick:import
gui_setup "${1:-build}" "${2:-}"
echo "output in $out"
gui_display 1400x1000
export HOME=$out/home  # xboard reads and writes ~/.xboardrc
mkdir -p "$HOME"

source "$(dirname "$0")/gui_xboard_lib.sh"
xb_fairymax

################ 1. match mode
if [ "$games" -gt 0 ]; then
  echo "== 1. match: $games games at $tc + $inc s"
  gui_engine_dir "$out/engine-match"
  xb_match match "$games" "$tc" "$inc" -fcp ./kelvo -fd "$out/engine-match"
  cp "$out/engine-match/kelvo.log" "$out/match-kelvo-last-game.log" 2>/dev/null
fi

################ 2. against the user: Pause/Resume, draw offer, then Two Machines
echo "== 2. user game at $tc_user min + $inc_user s: a draw offer and Pause/Resume while Kelvo thinks"
gui_engine_dir "$out/engine-user"
dbg=$out/interactive.debug
xboard -fcp ./kelvo -fd "$out/engine-user" -scp "$fairymax" -sd "$out" "${xboard_common[@]}" \
  -tc "$tc_user" -inc "$inc_user" -saveGameFile "$out/interactive.pgn" -nameOfDebugFile "$dbg" >"$out/interactive.stderr" 2>&1 &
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
xb_final_positions "$out/match.pgn" "$out/interactive.pgn"

gui_summary
