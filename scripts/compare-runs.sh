#!/usr/bin/env bash
# Runs two builds of Pixcli on the same command lines against the same pages,
# served on 127.0.0.1, and tells every run whose result differs: exit code,
# standard output, standard error, or any file it wrote (pictures, thumbnails,
# message images, derived names), compared byte for byte; a PNG file is
# compared by its decoded pixels (and its size, bit depth and colour type),
# since the encoder may cut its compressed stream differently.
#
# Usage: scripts/compare-runs.sh OLD_PIXCLI NEW_PIXCLI [NAME_FILTER]
#   NAME_FILTER: a grep -E pattern; only the runs whose name matches.
# Exit code 0 when every run matched, 1 when any differed.
#
# Each program is copied into a folder of its own so that images named after
# the address ("My Web Images" beside the program) land apart. Runs with "/dt"
# that stamp the time may differ when the two runs straddle a minute.
# "--help" is left out: it is the one answer that may change.
set -uo pipefail
[ $# -ge 2 ] || { sed -n '2,12p' "$0" >&2; exit 2; }
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
old_pixcli="$(realpath "$1")"
new_pixcli="$(realpath "$2")"
# Two programs that cannot run would agree on every run.
for program in "$old_pixcli" "$new_pixcli"; do
    [ -f "$program" ] && [ -x "$program" ] || { echo "compare-runs: $program is not a Pixcli program" >&2; exit 2; }
done
filter="${3:-.}"
python=/usr/bin/python3

work="$(mktemp -d)"
server_pid=""
engine_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    [ -n "$engine_pid" ] && kill "$engine_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM HUP

# The pages.
site="$work/site"
mkdir -p "$site"
cp "$root/samples/"* "$site/"
cp "$root/bench/pages/"*.html "$site/"
cat > "$site/page.html" <<'HTML'
<!doctype html><html><body style="margin:0;background:#fff">
<div style="height:300px;background:#36c"></div>
<h1 style="font:bold 40px 'Liberation Sans'">Pixcli</h1>
<p style="font:16px 'Liberation Serif'">A page of some text, a block of colour and a gradient.</p>
<div style="height:700px;background:linear-gradient(#f80,#08f)"></div>
<div style="height:120px;width:2000px;background:#2a2"></div>
</body></html>
HTML
cat > "$site/frame-fails.html" <<'HTML'
<!doctype html><html><body><p>The page loads, its frame does not.</p>
<iframe src="/nothing-here.html"></iframe></body></html>
HTML
cat > "$site/waits-for-slow.html" <<'HTML'
<!doctype html><html><body><p>Waits for an image that comes late.</p>
<img src="/slow/image.png"></body></html>
HTML
cat > "$site/tiny.html" <<'HTML'
<!doctype html><html><body style="margin:0"><div style="width:20px;height:20px;background:red"></div></body></html>
HTML

# A file server that also answers late ("/slow/...", after 20 s).
cat > "$work/server.py" <<'PY'
import functools, http.server, sys, time
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/slow/"):
            time.sleep(20)
            self.send_response(200); self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", "2"); self.end_headers(); self.wfile.write(b"ok")
            return
        super().do_GET()
    def log_message(self, *args): pass
http.server.ThreadingHTTPServer.daemon_threads = True
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
print(server.server_address[1], flush=True)
server.serve_forever()
PY
exec {server_out}< <("$python" "$work/server.py" "$site" 2>/dev/null & echo "pid $!"; wait)
read -r _ server_pid <&"$server_out"
read -r port <&"$server_out"
base="http://127.0.0.1:$port"
for _ in $(seq 50); do curl -sf "$base/page.html" >/dev/null && break; sleep 0.1; done

# A browser of our own for "/cdp", when there is one to start.
engine=""
# The engine itself: /usr/bin's wrapper script runs it as a child, which
# would outlive a kill of the wrapper.
shell="$(command -v /usr/lib/chromium/chromium-headless-shell || command -v chromium-headless-shell || true)"
if [ -n "$shell" ]; then
    engine_port="$("$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
    sandbox=()
    [ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
    "$shell" "${sandbox[@]}" --remote-debugging-address=127.0.0.1 --remote-debugging-port="$engine_port" \
        --user-data-dir="$work/engine-profile" about:blank >/dev/null 2>&1 &
    engine_pid=$!
    for _ in $(seq 100); do curl -sf "http://127.0.0.1:$engine_port/json/version" >/dev/null && break; sleep 0.1; done
    engine="http://127.0.0.1:$engine_port"
fi

mkdir -p "$work/old/bin" "$work/new/bin"
cp "$old_pixcli" "$work/old/bin/Pixcli"
cp "$new_pixcli" "$work/new/bin/Pixcli"
# With the plugins it loads, where a build or an installation has them
# beside its programs' folder.
for side in old new; do
    program="$old_pixcli"
    [ "$side" = new ] && program="$new_pixcli"
    plugins="$(dirname "$program")/../lib/pixelpress"
    if [ -d "$plugins" ]; then
        mkdir -p "$work/$side/lib"
        cp -r "$plugins" "$work/$side/lib/"
    fi
done

runs=0
differing=0

# run_one SIDE NAME STDIN ARGS... : one run in its own folder; what it leaves
# is kept in $work/SIDE/NAME.
run_one() {
    local side="$1" name="$2" input="$3"
    shift 3
    local dir="$work/$side/$name"
    mkdir -p "$dir/files"
    (
        cd "$dir/files" || exit
        unset DISPLAY WAYLAND_DISPLAY
        if [ -n "$input" ]; then
            printf '%s' "$input" | timeout 120 "$work/$side/bin/Pixcli" "$@" >"$dir/stdout" 2>"$dir/stderr"
        else
            timeout 120 "$work/$side/bin/Pixcli" "$@" >"$dir/stdout" 2>"$dir/stderr" </dev/null
        fi
        echo $? >"$dir/exit"
    )
    # The folder beside the program holds the images named after the address.
    if [ -d "$work/$side/bin/My Web Images" ]; then
        mv "$work/$side/bin/My Web Images" "$dir/files/derived"
    fi
    # A list reports each page's time, which differs from run to run, and
    # the folder of each program.
    sed -i -E -e 's/"ms":[0-9]+/"ms":0/' -e "s|$work/$side/bin|BIN|g" "$dir/stdout" "$dir/stderr"
    # Pages of a list that run at once end in any order.
    case "$name" in
        *list*) sort -o "$dir/stdout" "$dir/stdout"; sort -o "$dir/stderr" "$dir/stderr" ;;
    esac
}

# same_but_png_bytes OLD_DIR NEW_DIR : true when the folders hold the same
# files, and every file that differs is a PNG file on both sides whose
# decoded pixels are the same (Pillow, independent of both builds).
same_but_png_bytes() {
    local old_dir="$1" new_dir="$2" line old_file new_file
    [ "$(cd "$old_dir" && find . | sort)" = "$(cd "$new_dir" && find . | sort)" ] || return 1
    while IFS= read -r line; do
        old_file="${line#Files }"
        old_file="${old_file% and *}"
        new_file="${line##* and }"
        new_file="${new_file% differ}"
        case "$old_file" in *.png|*.PNG) ;; *) return 1 ;; esac
        "$python" - "$old_file" "$new_file" <<'PY' || return 1
import sys
from PIL import Image
a, b = (Image.open(path) for path in sys.argv[1:3])
same = (a.format, a.mode, a.size, a.info.get("interlace")) == (b.format, b.mode, b.size, b.info.get("interlace"))
sys.exit(0 if same and a.tobytes() == b.tobytes() else 1)
PY
    done < <(diff -rq "$old_dir" "$new_dir")
    return 0
}

# compare NAME [--stdin TEXT] ARGS... : runs both programs and compares.
compare() {
    local name="$1" input=""
    shift
    if [ "${1:-}" = --stdin ]; then
        input="$2"
        shift 2
    fi
    echo "$name" | grep -Eq -- "$filter" || return 0
    local args=("$@")
    args=("${args[@]//@BASE@/$base}")
    args=("${args[@]//@ENGINE@/$engine}")
    args=("${args[@]//@SITE@/$site}")
    input="${input//@BASE@/$base}"
    run_one old "$name" "$input" "${args[@]}"
    run_one new "$name" "$input" "${args[@]}"
    runs=$((runs + 1))
    local why pixels_only=""
    why="$(diff -r "$work/old/$name" "$work/new/$name" 2>&1)"
    if [ -n "$why" ] && same_but_png_bytes "$work/old/$name" "$work/new/$name"; then
        why=""
        pixels_only=", PNG pixels"
    fi
    if [ -z "$why" ]; then
        printf 'same     %s (exit %s%s)\n' "$name" "$(cat "$work/new/$name/exit")" "$pixels_only"
    else
        differing=$((differing + 1))
        printf 'DIFFERS  %s\n%s\n' "$name" "$(echo "$why" | head -20 | sed 's/^/         /')"
    fi
}

u="/u=@BASE@/page.html"

# The usage box and the conventional answers.
compare no-arguments
compare version --version
compare help-beside-other-arguments --help "$u" /i=a.png

# Every check and its message, in order of reading.
compare check-1-no-address /i=a.png
compare check-1-empty-address /u= /i=a.png
compare check-2-width-alone "$u" /iw=800
compare check-2-unreadable-width "$u" /iw=abc /ih=600
compare check-2-before-check-3 "$u" /iw=800 /t=t.jpg
compare check-3-thumb-without-size "$u" /t=t.jpg
compare check-4-width "$u" /w=abc
compare check-5-height "$u" /t=t.jpg /h=abc
compare check-6-percent "$u" /t=t.jpg /p=abc
compare check-7-crop-full "$u" /cf=abc
compare check-7-crop-thumb "$u" /ct=x
compare check-time-limit "$u" /ti=-1
compare check-time-limit-high "$u" /ti=4294968
compare check-remote-endpoint "$u" /cdp=ftp://host:1
compare check-remote-local-file "/u=@SITE@/page.html" /cdp=http://127.0.0.1:9
compare unreadable-size-ignored "$u" /i=a.png /t=t.png /w=200 /h=abc

# Captures in every format, sizes, thumbnails, crops, stamp, colours.
compare png "$u" /i=a.png
compare jpg "$u" /i=a.jpg
compare bmp "$u" /i=a.bmp
compare gif "$u" /i=a.gif
compare wmf "$u" /i=a.wmf
compare emf "$u" /i=a.emf
compare upper-case-extension "$u" /I=a.PNG
compare true-colour "$u" /i=a.bmp /tc
compare true-colour-png "$u" /i=a.png /TC
compare derived-name "$u"
compare derived-name-empty-i "$u" /i=
compare derived-name-query "/u=@BASE@/page.html?x=1&y=2"
compare custom-size "$u" /i=a.png /iw=800 /ih=600
compare custom-size-negative "$u" /i=a.png /iw=100 /ih=-100
compare hex-sizes "$u" /i=a.png /iw=\$320 /ih=0x258
compare thumb-width "$u" /i=a.png /t=t.png /w=200
compare thumb-height "$u" /i=a.png /t=t.jpg /h=120
compare thumb-percent "$u" /i=a.png /t=t.bmp /p=12.5
compare thumb-crops "$u" /i=a.png /t=t.png /w=300 /cf=500 /ct=100
compare thumb-gif "$u" /i=a.gif /t=t.gif /w=100
compare first-of-two-wins "$u" /u=@BASE@/screen.html /i=a.png /i=b.png
compare unknown-arguments "$u" hello /zz=1 -style /i=a.png
compare stamp-date "$u" /i=a.png /dt=date /fc=red /fs=24
compare stamp-date-top "$u" /i=a.png "/dt=date top" /fc=blue
compare stamp-middle "$u" /i=a.png /dt=middledate /fs=-20
compare stamp-top-only "$u" /i=a.png /dt=top
compare stamp-time "$u" /i=a.png "/dt=time date" /fs=big
compare sample "/u=@SITE@/welcome.html" /i=w.png
compare sample-tall "/u=@BASE@/tall.html" /i=tall.png /t=tall-t.png /p=5
compare local-file "/u=@SITE@/page.html" /i=local.png
compare done-message "$u" /i=a.png /m

# Failures: navigation, frames, time limit, size, extension, writes.
compare navigation-error "/u=@BASE@/nothing-here.html" /i=e.png /bc=yellow /fc=blue
compare navigation-error-thumb "/u=@BASE@/nothing-here.html" /i=e.jpg /t=et.png /w=100
compare failing-frame "/u=@BASE@/frame-fails.html" /i=f.png
compare refused-connection "/u=http://127.0.0.1:9/" /i=r.png
compare timeout "/u=@BASE@/slow/page.html" /i=t.png /t=tt.png /w=120 /ti=2
compare timeout-waiting-resource "/u=@BASE@/waits-for-slow.html" /i=t.png /ti=2 /bc=black /fc=white
compare timeout-done-message "/u=@BASE@/slow/page.html" /i=t.png /ti=2 /m
compare too-small "/u=@BASE@/tiny.html" /i=s.png /iw=40 /ih=40
compare too-small-suppressed "/u=@BASE@/tiny.html" /i=s.png /iw=40 /ih=40 /s
compare unsupported-image "$u" /i=a.xyz /t=t.png /w=100
compare unsupported-thumb "$u" /i=a.png /t=t.xyz /w=100
compare missing-folder "$u" /i=no/such/folder/a.png
compare missing-folder-suppressed "$u" /i=no/such/folder/a.png /s
compare missing-thumb-folder-suppressed "$u" /i=a.png /t=no/such/t.png /w=50 /s
compare unreachable-local-file "/u=@SITE@/no-such-page.html" /i=n.png

# Lists: lines, defaults, unusable lines, standard input, the list's own checks.
list_text="/u=@BASE@/page.html /i=l1.png
/u=@BASE@/screen.html \"/i=l 2.jpg\" /t=l2t.png /w=100

/u=@BASE@/nothing-here.html /i=l3.png /bc=red
/i=l4.png
/u=@BASE@/page.html /i=l1.png
/u=@BASE@/page.html /i=l6.png /w=abc
/u=@BASE@/slow/x.html /i=l7.png /ti=2
/u=@BASE@/page.html
"
printf '%s' "${list_text//@BASE@/$base}" >"$work/list.txt"
compare list-file "/l=$work/list.txt" /j=1 /dt=date
compare list-file-two-at-once "/l=$work/list.txt" /j=2 /fc=green
compare list-stdin --stdin "$list_text" /l=- /j=1 /tc
compare list-missing-file /l=/no/such/list.txt
compare list-bad-jobs "/l=$work/list.txt" /j=0
compare list-bad-jobs-text "/l=$work/list.txt" /j=many
compare list-bad-default "/l=$work/list.txt" /w=abc
compare list-bad-default-remote "/l=$work/list.txt" /cdp=http://nohost

# A browser that already runs.
if [ -n "$engine" ]; then
    compare remote-page "$u" /i=a.png "/cdp=@ENGINE@"
    compare remote-error "/u=@BASE@/nothing-here.html" /i=e.png "/cdp=@ENGINE@"
    compare remote-list "/l=$work/list.txt" /j=1 "/cdp=@ENGINE@"
else
    echo "skipped  remote-* (no chromium-headless-shell to start)"
fi
compare remote-gone "$u" /i=a.png /cdp=http://127.0.0.1:9

echo
echo "$runs runs, $differing differing (PNG files compared by their decoded pixels, every other file byte for byte)."
[ "$differing" -eq 0 ]
