#!/usr/bin/env bash
# Runs end-to-end scenarios of the real binary (see e2e.py) inside a private D-Bus session: the
# tray library looks for a status-notifier host there and, finding none, falls back to an XEmbed
# icon that a plain X tray can show.
# usage: run-e2e.sh BINARY SCENARIO...
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec timeout -k 10 110 dbus-run-session -- python3 "$here/e2e.py" "$@"
