#!/bin/sh
# Installs FINOS Perspective (the pinned Node build) into a scratch folder
# outside the repository, for run_table_pair.py. Prints the folder; pass it
# to run_table_pair.py as --perspective DIR (or PERSPECTIVE_DIR).
#   install_perspective.sh [DIR]     default: $TMPDIR/tavrin-perspective
set -eu
VERSION=3.8.0
DIR=${1:-${TMPDIR:-/tmp}/tavrin-perspective}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
mkdir -p "$DIR"
DIR=$(cd "$DIR" && pwd)
case "$DIR/" in
  "$ROOT"/*) echo "install_perspective.sh: $DIR is inside the repository; choose a scratch folder outside it" >&2; exit 1 ;;
esac
cd "$DIR"
[ -f package.json ] || npm init -y >/dev/null
npm install --no-audit --no-fund --save-exact "@finos/perspective@$VERSION" >&2
installed=$(node -p 'require("./node_modules/@finos/perspective/package.json").version')
if [ "$installed" != "$VERSION" ]; then
  echo "install_perspective.sh: installed $installed, wanted $VERSION" >&2
  exit 1
fi
echo "$DIR"
