#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt that are missing,
# each one checked on its own, so a machine that lacks only one gets it.
# Recommended packages are left out: what the project uses is named in the
# list, so a machine set up here has what every other one has, whatever its
# apt configuration.
# apt's own output goes to build/install-deps.log; the terminal gets one line
# per phase, and the log's name with apt's error lines when a phase fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t wanted < <(grep -v '^\s*#' "$here/debian-packages.txt" | sed '/^\s*$/d')

missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# sudo's env_reset drops variables set in front of it; env passes this one on.
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get)

mkdir -p "$here/../build"
log="$(cd "$here/../build" && pwd)/install-deps.log"
: > "$log"
phase() { # text command...
    local text="$1"
    shift
    echo "$text" >&2
    echo "==> $text" >> "$log"
    if ! "$@" >> "$log" 2>&1 < /dev/null; then
        echo "install-deps: that failed; apt's output is in $log" >&2
        grep -E '^(E|Err):' "$log" | tail -n 5 | sed 's/^/  /' >&2 || true
        exit 1
    fi
}
phase "Updating the package lists (apt-get update)" "${apt[@]}" update -q
phase "Installing ${#missing[@]} packages: ${missing[*]}" \
    "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
echo "Installed; apt's output is in $log" >&2
