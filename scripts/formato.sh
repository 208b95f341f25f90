#!/usr/bin/env bash
# The formatting check: every tracked C++ file as clang-format 19 lays it out.
# The version is pinned because clang-format's layout changes between
# versions, and one commit must get the same verdict on every release. Where
# clang-format-19 is missing, the check is skipped with a note, except under CI
# (CI=true), which always enforces it.
set -euo pipefail
cd "$(dirname "$0")/.."

formatador=$(command -v clang-format-19 || true)
if [ -z "$formatador" ]; then
  if [ "${CI:-}" = "true" ]; then
    echo "formatting: error: clang-format-19 is not installed" >&2
    exit 1
  fi
  echo "formatting: note: clang-format-19 is not installed, so the layout is not checked here" >&2
  exit 0
fi
git ls-files '*.cpp' '*.h' | xargs "$formatador" --dry-run --Werror
echo "formatting: clean ($("$formatador" --version | head -1))"
