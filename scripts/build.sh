#!/usr/bin/env bash
# Configures and builds one build tree: build.sh DIR [cmake options...]
# BUILD_TARGET="name..." builds those targets only (separated by spaces).
# UNITY_BUILD=ON compiles each target's sources in groups that share one
# translation unit (cmake/unity_groups.py): a cold build in about half the
# time, for CI; an edit then recompiles its whole group.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
launcher=()
# Lets ccache cache the compiles that use the tests' precompiled header.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# Paths relative to the checkout, and no build folder in the hash, so that
# another checkout of the tree (a worktree, a CI clone) reuses the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" -DCMAKE_UNITY_BUILD="${UNITY_BUILD:-OFF}" "$@" >/dev/null
targets=()
[ -n "${BUILD_TARGET:-}" ] && read -r -a targets <<<"$BUILD_TARGET"
cmake --build "$dir" ${targets[0]:+--target "${targets[@]}"} -- -j"${JOBS:-$(nproc)}"
