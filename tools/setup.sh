#!/usr/bin/env bash
# Installs what building and testing need and a fresh Debian machine may
# lack; does nothing when everything is there. Extra package names may be
# given as arguments.
set -euo pipefail

needed=(cmake make g++ libgtest-dev valgrind "$@")
missing=()
for pkg in "${needed[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
((${#missing[@]})) || exit 0

echo "installing: ${missing[*]}"
run_as_root=()
if [ "$(id -u)" != 0 ]; then
  if command -v sudo >/dev/null; then
    run_as_root=(sudo)
  else
    echo "not root and no sudo: please install ${missing[*]}" >&2
    exit 1
  fi
fi
"${run_as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${run_as_root[@]}" apt-get install -y -qq "${missing[@]}"
