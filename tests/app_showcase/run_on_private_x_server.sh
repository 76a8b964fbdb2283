#!/bin/bash
# Runs a program on an X server of its own: Xvfb picks a free display and reports it through a
# pipe once it accepts connections, so parallel runs never collide and nothing waits on a timer.
# VIMO_X_SCREEN sets the screen (default 1600x1200x24).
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
Xvfb -displayfd 3 -screen 0 "${VIMO_X_SCREEN:-1600x1200x24}" -nolisten tcp -auth /dev/null 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
if ! read -r number <"$dir/display" || [[ -z "$number" ]]; then
    echo "missing service: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    # The tests' rule for a missing service: a skip (CTest's SKIP_RETURN_CODE), a failure in CI.
    [[ -n "${VIMO_TESTS_REQUIRE_SERVICES:-}" ]] && exit 1
    exit 77
fi
DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$@"
