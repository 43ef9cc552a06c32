#!/usr/bin/env bash
# Builds the benchmarks (build/bench, release), runs them, and compares our
# PNG and JPEG writers with ImageMagick (libpng, level 7, Sub filter) and
# cjpeg (quality 90, float DCT) on the same picture in the same run.
#   bench/compare_writers.sh [HEIGHT]      (default 10000; the width is 1920)
# Prints each format's megapixels per second and the ratios
# their time / our time (above 1.0: ours is faster).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
height="${1:-10000}"
dir="$root/build/bench"
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIX_BUILD_TESTS=OFF -DPIX_BUILD_BENCH=ON >&2
fi
cmake --build "$dir" -j"$(nproc)" --target writer_bench >&2
bench="$dir/bench/writer_bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bench" --height="$height" --dump-rgb="$work/page.rgb"
{ printf 'P6\n1920 %s\n255\n' "$height"; cat "$work/page.rgb"; } > "$work/page.ppm"
"$bench" --height="$height" --benchmark_format=json --benchmark_out="$work/ours.json" \
    --benchmark_out_format=json >/dev/null

# Seconds per run of a command, best of three.
best_of_3() {
    /usr/bin/python3 - "$@" <<'PY'
import subprocess, sys, time
best = None
for _ in range(3):
    start = time.perf_counter()
    if subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        print("nan")  # e.g. ImageMagick's policy refuses pictures over 16000 pixels high
        sys.exit(0)
    spent = time.perf_counter() - start
    best = spent if best is None else min(best, spent)
print(best)
PY
}

raw=(convert -size "1920x$height" -depth 8 "rgb:$work/page.rgb")
magick_read=$(best_of_3 "${raw[@]}" null:)
magick_png=$(best_of_3 "${raw[@]}" -define png:compression-level=7 -define png:compression-filter=1 \
    -define png:compression-strategy=0 -define png:exclude-chunks=all "png24:$work/magick.png")
cjpeg_jpg=$(best_of_3 cjpeg -quality 90 -dct float -outfile "$work/cjpeg.jpg" "$work/page.ppm")

/usr/bin/python3 - "$work/ours.json" "$height" "$magick_read" "$magick_png" "$cjpeg_jpg" <<'PY'
import json, sys
ours = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
height = int(sys.argv[2])
magick_read, magick_png, cjpeg_jpg = map(float, sys.argv[3:6])
mp = 1920 * height / 1e6
print(f"picture 1920 x {height} ({mp:.1f} megapixels), 5-6-5")
for name in ["Bmp", "Jpeg", "Png", "Gif", "Wmf", "Emf"]:
    b = ours[name]
    print(f"  {name:5} {b['real_time']:8.1f} ms  {b['MP/s']:7.1f} MP/s  {int(b['bytes']):>10} bytes")
png_ours = ours["Png"]["real_time"] / 1000
jpg_ours = ours["Jpeg"]["real_time"] / 1000
magick_png_net = magick_png - magick_read
print(f"ImageMagick PNG (libpng level 7, Sub): {magick_png_net*1000:.1f} ms (reading the raw picture, "
      f"{magick_read*1000:.1f} ms, taken off); ratio {magick_png_net / png_ours:.2f}")
print(f"cjpeg quality 90 float DCT (from PPM): {cjpeg_jpg*1000:.1f} ms; ratio {cjpeg_jpg / jpg_ours:.2f}")
PY
