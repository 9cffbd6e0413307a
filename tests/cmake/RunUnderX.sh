#!/usr/bin/env bash
# Runs a test program on a real X server with a window manager, the way a
# user's desktop runs the program: Xvfb on a free display (it picks the
# number itself, so several runs can go at once), openbox managing the
# windows, Qt's xcb platform. Both are stopped when the program ends.
#
#   RunUnderX.sh PROGRAM [ARGUMENTS...]
#
# Exits with the program's status; 77 (a skip for ctest) only when no X
# server can be started at all. A missing window manager is a failure: the
# tests are about what happens with one.
set -u

skip=77
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIPPED: Xvfb is not installed, so the tests that need a real X server cannot run"
  exit $skip
fi
if ! command -v openbox >/dev/null 2>&1; then
  echo "FAILED: openbox (the window manager of these tests) is not installed; scripts/packages.txt lists it"
  exit 1
fi

# How long the X server and the window manager are waited for: a busy
# machine may take minutes to start them; the waits end once they are ready.
ready_wait=300

work="$(mktemp -d "${TMPDIR:-/tmp}/tavolin-x.XXXXXX")" || exit 1
xpid=""
wmpid=""
stop() {
  [[ -n "$wmpid" ]] && kill "$wmpid" 2>/dev/null && wait "$wmpid" 2>/dev/null
  [[ -n "$xpid" ]] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

# Local connections only; the server writes its display number to fd 3
# once it accepts clients.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset \
  3>"$work/display" </dev/null >"$work/xvfb.log" 2>&1 &
xpid=$!
display=""
for _ in $(seq 1 $((ready_wait * 10))); do
  # The number is complete with its line end.
  if [[ "$(wc -l <"$work/display")" -ge 1 ]]; then
    display="$(tr -dc '0-9' <"$work/display")"
    break
  fi
  if ! kill -0 "$xpid" 2>/dev/null; then
    echo "SKIPPED: Xvfb could not start:"
    cat "$work/xvfb.log"
    xpid=""
    exit $skip
  fi
  sleep 0.1
done
if [[ -z "$display" ]]; then
  echo "SKIPPED: Xvfb did not report a display within $ready_wait s:"
  cat "$work/xvfb.log"
  exit $skip
fi
export DISPLAY=":$display"
unset WAYLAND_DISPLAY

# openbox runs its startup command once it manages the screen.
HOME="$work" XDG_CONFIG_HOME="$work/config" \
  openbox --sm-disable --startup "touch $work/wm-ready" </dev/null >"$work/wm.log" 2>&1 &
wmpid=$!
for _ in $(seq 1 $((ready_wait * 10))); do
  [[ -e "$work/wm-ready" ]] && break
  if ! kill -0 "$wmpid" 2>/dev/null; then
    echo "FAILED: the window manager did not start:"
    cat "$work/wm.log"
    wmpid=""
    exit 1
  fi
  sleep 0.1
done
if [[ ! -e "$work/wm-ready" ]]; then
  echo "FAILED: the window manager did not get ready within $ready_wait s:"
  cat "$work/wm.log"
  exit 1
fi

echo "Running on X display $DISPLAY with openbox"
QT_QPA_PLATFORM=xcb "$@" </dev/null
