#!/usr/bin/env bash
# Makes sure a CUPS scheduler runs and offers the PDF test printer that the
# printing tests print to. Safe to run any number of times.
#   queue:  PixTestPDF (cups-pdf instance "pixtest", its own configuration)
#   output: /var/spool/pixtest-pdf/<user>/<job title>.pdf
set -euo pipefail

queue=PixTestPDF
instance=pixtest
outdir=/var/spool/pixtest-pdf
conf=/etc/cups/cups-pdf-$instance.conf
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# cups-pdf reads /etc/cups/cups-pdf-<instance>.conf for a device URI
# cups-pdf:/<instance>, so the system's own PDF printer stays untouched.
# (No comment lines in it: cups-pdf takes them for settings.)
wanted_conf="Out $outdir/\${USER}
AnonDirName $outdir/ANONYMOUS
Label 0
UserUMask 0022
Grp lpadmin
DecodeHexStrings 1"
if [ "$(cat "$conf" 2>/dev/null)" != "$wanted_conf" ]; then
    printf '%s\n' "$wanted_conf" | $sudo tee "$conf" >/dev/null
fi
$sudo mkdir -p "$outdir"
$sudo chmod 0755 "$outdir"

running() { lpstat -r 2>/dev/null | grep -q 'is running'; }
if ! running; then
    # No service manager in containers and CI: start the scheduler as a daemon.
    $sudo mkdir -p /run/cups
    $sudo cupsd
    for _ in $(seq 1 100); do
        running && break
        sleep 0.1
    done
    running || { echo "start-test-cups: cupsd did not start" >&2; exit 1; }
fi

if ! lpstat -v "$queue" >/dev/null 2>&1; then
    $sudo lpadmin -p "$queue" -v "cups-pdf:/$instance" -P "$ppd" -E
fi
$sudo cupsenable "$queue"
$sudo cupsaccept "$queue"
