# Shared by the benchmark scripts, which source it first: the project's
# root, a fresh work folder, and the processes a script starts, all cleaned
# up when the script ends however it ends.
#   root          the project's folder
#   work          a folder of this run's own, removed at the end
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
bench_children=()
bench_cleanup() {
    local pid
    # A stopped process (a frozen browser) takes its SIGTERM once let go.
    for pid in "${bench_children[@]}"; do
        kill "$pid" 2>/dev/null && kill -CONT "$pid" 2>/dev/null
    done
    for pid in "${bench_children[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap bench_cleanup EXIT

# own PID: the process is ended with the script.
own() { bench_children+=("$1"); }

# free_port: prints a TCP port free on 127.0.0.1.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# serve FOLDER PAGE [COMMAND...]: serves FOLDER on a free port of 127.0.0.1
# (with Python's HTTP server, or COMMAND FOLDER PORT), waits until PAGE
# answers and sets port.
serve() {
    local folder="$1" page="$2"
    shift 2
    port="$(free_port)"
    if [ $# -gt 0 ]; then
        "$@" "$folder" "$port" >/dev/null 2>&1 &
    else
        python3 -m http.server "$port" --bind 127.0.0.1 --directory "$folder" >/dev/null 2>&1 &
    fi
    own $!
    for _ in $(seq 100); do
        curl -s -o /dev/null "http://127.0.0.1:$port/$page" && return 0
        sleep 0.1
    done
    echo "the page server on port $port did not answer" >&2
    return 1
}

# build KIND: installs what the build needs and builds build/KIND.
build() {
    "$root/scripts/install-deps.sh"
    "$root/scripts/build.sh" "$1"
}

# release_pixcli: prints the Pixcli to time: $PIXCLI when set, otherwise the
# release build's, built first.
release_pixcli() {
    if [ -n "${PIXCLI:-}" ]; then
        echo "$PIXCLI"
    else
        build release >&2
        echo "$root/build/release/cli/Pixcli"
    fi
}
