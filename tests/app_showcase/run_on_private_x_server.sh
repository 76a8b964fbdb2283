#!/bin/bash
# Runs a program on an X server of its own: Xvfb picks a free display and reports it through a
# pipe once it accepts connections, so parallel runs never collide and nothing waits on a timer.
set -euo pipefail

dir=$(mktemp -d)
xvfb=
cleanup() {
    if [[ -n "$xvfb" ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT

mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -auth /dev/null 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
if ! read -r number <"$dir/display" || [[ -z "$number" ]]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$@"
