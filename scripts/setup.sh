#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine, then
# fetches the embedded font files into .cache/fonts (outside git).
# Idempotent: installs only what is missing; safe to run on every build.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build ccache mold pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libfmt-dev libspdlog-dev zlib1g-dev
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libglu1-mesa-dev xvfb xauth
  xdotool x11-apps x11-utils openbox
  libfreetype-dev libharfbuzz-dev libfribidi-dev libicu-dev libfontconfig-dev
  fonts-dejavu-core fonts-noto-color-emoji fonts-liberation fonts-jetbrains-mono
  libhunspell-dev hunspell-en-us
  libpugixml-dev libpng-dev libjpeg62-turbo-dev
  libcurl4-openssl-dev libboost-dev libssl-dev
  libmd4c-dev libhowardhinnant-date-dev tzdata
  glslang-tools librsvg2-bin graphviz
  sqlite3 libsqlite3-dev libsimdjson-dev
  clang-16 libclang-rt-16-dev
  python3 python3-yaml
)
# npm fetches the fonts; a machine that already has Node.js keeps its own.
command -v npm >/dev/null 2>&1 || packages+=(npm)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  if [ "$status" != "installed" ]; then missing+=("$p"); fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Embedded fonts: IBM Plex Sans (WOFF) and Geist / Geist Mono (TTF) from the
# npm registry; JetBrains Mono comes from the Debian package above.
fonts="$here/.cache/fonts"
stamp="$fonts/.complete-v1"
if [ ! -f "$stamp" ]; then
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$fonts"
  (cd "$tmp" && npm pack --silent @ibm/plex-sans@1.1.0 geist@1.10.0 >/dev/null)
  mkdir -p "$tmp/plex" "$tmp/geist"
  tar xzf "$tmp"/ibm-plex-sans-1.1.0.tgz -C "$tmp/plex"
  tar xzf "$tmp"/geist-1.10.0.tgz -C "$tmp/geist"
  cp "$tmp"/plex/package/fonts/complete/woff/IBMPlexSans-*.woff "$fonts/"
  cp "$tmp"/geist/package/dist/fonts/geist-sans/Geist-*.ttf "$fonts/"
  cp "$tmp"/geist/package/dist/fonts/geist-mono/GeistMono-*.ttf "$fonts/"
  cp /usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-*.ttf "$fonts/"
  touch "$stamp"
fi
