#!/usr/bin/env bash
# Regenerates the site icons in public/ from the host's logo (rsvg-convert and icotool from
# Debian). The results are committed; the build does not run this.
set -euo pipefail
web="$(cd "$(dirname "$0")/.." && pwd)"
logo="$web/../host/icons/logo.svg"
public="$web/public"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

png() { rsvg-convert -w "$1" -h "$1" "$logo" -o "$2"; }

cp "$logo" "$public/favicon.svg"
for size in 16 32 48; do png "$size" "$tmp/$size.png"; done
icotool -c -o "$public/favicon.ico" "$tmp/16.png" "$tmp/32.png" "$tmp/48.png"
png 64 "$public/favicon.png"
for size in 48 96 192 512; do png "$size" "$public/favicon-${size}x${size}.png"; done
png 180 "$public/apple-touch-icon.png"
