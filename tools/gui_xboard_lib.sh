# Shared by the xboard scripts (sourced after gui_common.sh): fairymax's
# starter, waiting on xboard's protocol trace, windows, keys, screenshots,
# a match in match mode and the final positions of saved games.

# Debian's fairymax 5.0b crashes at random with address-space randomisation
# on; a starter of that name keeps xboard's name for it until it tells its own.
xb_fairymax() {
  mkdir -p "$out/bin"
  fairymax=$out/bin/fairymax
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    printf '#!/bin/sh\nexec setarch %s -R /usr/games/fairymax "$@"\n' "$(uname -m)" > "$fairymax"
  else
    printf '#!/bin/sh\nexec /usr/games/fairymax "$@"\n' > "$fairymax"
  fi
  chmod +x "$fairymax"
}

xboard_common=(-engineOutputUp true -engineOutputW 600 -engineOutputH 400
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

# xb_match NAME GAMES TC INC FIRST-ENGINE-ARGS...: xboard's match mode
# against fairymax; NAME.pgn, NAME.debug, screenshots while it plays and at
# each game's end. Returns when xboard has ended.
xb_match() {
  local name=$1 games=$2 tc=$3 inc=$4
  shift 4
  local dbg=$out/$name.debug xb ends=0 now_ends next_shot deadline played
  xboard "$@" -scp "$fairymax" -sd "$out" "${xboard_common[@]}" \
    -matchGames "$games" -tc "$tc" -inc "$inc" -saveGameFile "$out/$name.pgn" \
    -nameOfDebugFile "$dbg" >"$out/$name.stderr" 2>&1 &
  xb=$!
  gui_keep $xb
  next_shot=$((SECONDS + 5))
  deadline=$((SECONDS + games * game_timeout))
  while kill -0 $xb 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    now_ends=$(count "$dbg" '^GameEnds\([0-9]+, [^(]')
    if [ "$now_ends" -gt "$ends" ]; then
      ends=$now_ends
      shots "$name-end$ends"
    elif [ $SECONDS -ge $next_shot ]; then
      shots "$name-play"
      next_shot=$((SECONDS + ${SHOT_EVERY:-30}))
    fi
    sleep 0.3
  done
  if kill -0 $xb 2>/dev/null; then
    gui_complain "$name: xboard still running after $((games * game_timeout)) s"
    kill $xb
  fi
  wait $xb 2>/dev/null
  played=$(count "$out/$name.pgn" "^\\[Result ")
  echo "games saved: $played"
  [ -f "$out/$name.pgn" ] && results "$out/$name.pgn"
  [ "$played" -ge "$games" ] || gui_complain "$name: $played of $games games saved"
  grep -q -E '^\[Result "\*"\]' "$out/$name.pgn" 2>/dev/null && gui_complain "$name: an unfinished game"
  trace_complaints "$dbg" "$name trace"
  return 0
}

# xb_final_positions PGN...: each saved game's last position, loaded back.
xb_final_positions() {
  local pgn total i xb b
  for pgn in "$@"; do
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
      b=$(board_window) && xdotool windowraise "$b" && sleep 0.3 &&
        gui_shot "final-$(basename "$pgn" .pgn)-$i" "$b"
      kill $xb 2>/dev/null
      wait $xb 2>/dev/null
    done
  done
  return 0
}
