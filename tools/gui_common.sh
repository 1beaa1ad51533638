# Shared by the tools/gui_*.sh scripts (sourced, bash): packages, the engine
# directory, a virtual display of the script's own, screenshots, clean-up.
#
# The sourcing script sets gui_name before sourcing; afterwards it has
#   repo build out   the repository, build directory and run output folder
#   gui_complain TEXT  records a complaint for the summary
#   gui_summary        prints the complaints (exit status 1 when there are any)

PATH=$PATH:/usr/games
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
gui_pids=()
gui_complaints=()
gui_shot_no=0

# gui_packages "pkg:path-or-command ..." installs the packages whose file is missing.
gui_packages() {
  local want=() item pkg probe
  for item in "$@"; do
    pkg=${item%%:*}
    probe=${item#*:}
    if [ "${probe#/}" != "$probe" ]; then
      [ -e "$probe" ] && continue
    else
      command -v "$probe" >/dev/null 2>&1 && continue
    fi
    want+=("$pkg")
  done
  [ ${#want[@]} -eq 0 ] && return 0
  echo "installing ${want[*]}"
  apt-get update >/dev/null
  local try
  for try in 1 2 3 4 5 6; do  # another process may hold the dpkg lock
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${want[@]}" >/dev/null && return 0
    sleep 20
  done
  echo "could not install ${want[*]}" >&2
  exit 2
}

# gui_setup BUILD-DIR [OUT-DIR]: builds Kelvo when needed and makes the output folder.
gui_setup() {
  build=$(cd "$repo" && mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
  if [ ! -x "$build/kelvo" ]; then
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j4 --target kelvo >/dev/null
  fi
  if [ -n "${2:-}" ]; then
    out=$(mkdir -p "$2" && cd "$2" && pwd)
  else
    out=$(mktemp -d "/tmp/kelvo-$gui_name.XXXXXX")
  fi
  trap gui_cleanup EXIT
  trap 'exit 130' INT TERM
}

# gui_engine_dir DIR: Kelvo with its book and a settings file that writes kelvo.log.
gui_engine_dir() {
  mkdir -p "$1"
  cp "$build/kelvo" "$repo/kelvo.book" "$1/"
  sed 's/^DebugFile=.*/DebugFile=kelvo.log/' "$repo/kelvo.ini" > "$1/kelvo.ini"
}

# gui_keep PID: a process to end at clean-up.
gui_keep() { gui_pids+=("$1"); }

gui_cleanup() {
  local i
  for ((i = ${#gui_pids[@]} - 1; i >= 0; i--)); do
    kill "${gui_pids[i]}" 2>/dev/null || true
  done
  sleep 0.5
  for ((i = ${#gui_pids[@]} - 1; i >= 0; i--)); do
    kill -9 "${gui_pids[i]}" 2>/dev/null || true
  done
  [ -n "${gui_restore:-}" ] && eval "$gui_restore"
  return 0
}

# gui_display [WxH]: an Xvfb of our own on a free display number.
gui_display() {
  local fifo
  fifo=$(mktemp -u /tmp/kelvo-xvfb.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1:-1400x1000}x24" -nolisten tcp 3>"$fifo" 2>"$out/xvfb.log" &
  gui_keep $!
  local n
  read -r n < "$fifo"
  rm -f "$fifo"
  export DISPLAY=":$n"
  echo "display $DISPLAY"
}

# gui_window NAME-REGEX [SECONDS]: the id of the first visible window whose name matches.
gui_window() {
  local end=$((SECONDS + ${2:-30})) id
  while [ $SECONDS -lt $end ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.3
  done
  return 1
}

# gui_shot NAME [WINDOW]: a PNG of the whole screen or of one window.
gui_shot() {
  gui_shot_no=$((gui_shot_no + 1))
  local file
  file=$(printf '%s/%03d-%s.png' "$out" "$gui_shot_no" "$1")
  if [ -n "${2:-}" ]; then
    timeout 10 import -window "$2" "$file" 2>/dev/null || timeout 10 import -window root "$file"
  else
    timeout 10 import -window root "$file"
  fi
}

gui_complain() {
  gui_complaints+=("$1")
  echo "COMPLAINT: $1"
}

gui_summary() {
  echo "== screenshots: $(ls "$out"/*.png 2>/dev/null | wc -l) in $out"
  if [ ${#gui_complaints[@]} -eq 0 ]; then
    echo "== complaints: none"
    return 0
  fi
  echo "== complaints: ${#gui_complaints[@]}"
  printf '  - %s\n' "${gui_complaints[@]}"
  return 1
}
