#!/usr/bin/env bash
# build.sh release|asan|bench|fuzz : configures and builds into build/<kind>.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-release}"
dir="$root/build/$kind"
case "$kind" in
    release) flags=(-DCMAKE_BUILD_TYPE=Release -DPIX_BUILD_TESTS=OFF) ;;
    bench) flags=(-DCMAKE_BUILD_TYPE=Release -DPIX_BUILD_TESTS=OFF -DPIX_BUILD_BENCH=ON) ;;
    asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DPIX_SANITIZE=ON -DPIX_BUILD_TESTS=ON -DPIX_WERROR=ON) ;;
    # libFuzzer comes with clang; the fuzz targets alone, under ASan and UBSan.
    fuzz) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++) ;;
    *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
# A compiler cache, when installed, lets several checkouts of the tree share their object files.
if command -v ccache >/dev/null; then
    flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1
fi
# A build folder configured before PIX_WERROR existed is configured again.
if [ ! -f "$dir/build.ninja" ] || { [ "$kind" = asan ] && ! grep -q '^PIX_WERROR:BOOL=ON$' "$dir/CMakeCache.txt"; }; then
    cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >&2
fi
cmake --build "$dir" -j"$(nproc)" >&2
