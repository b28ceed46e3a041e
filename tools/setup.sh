#!/usr/bin/env bash
# Installs what a job needs and a fresh Debian machine may lack; does
# nothing when everything is there. Building needs cmake, make and g++; any
# further package a job needs (the tests' GoogleTest and valgrind, say) is
# given as an argument.
set -euo pipefail

needed=(cmake make g++ "$@")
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
