#!/bin/sh
# Inside a fresh Debian 12 root (.ci/run-package.sh): the viewer's package installed as a user
# installs it, started as a user starts it, and removed again.
#   .ci/package-root.sh PACKAGE.deb
# Installs the package with apt-get (its dependencies, and what it recommends, from the mirror),
# then from the folder /root/caller runs, one after the other,
#   mrtviewer missing.stl                   expects 255 (the message box, dismissed outside)
#   mrtviewer models/model.stl              expects 0   (the window, closed outside)
#   mrtviewer "$HOME/a folder/model.stl"    expects 0
#   mrtviewer                               expects 0   (the sample model)
# while .ci/run-package.sh watches the X server outside the root; then purges the package and
# checks that nothing it installed is left (a directory another package owns may stay). The
# exit status is 0 only when everything held. Only /bin/sh and Debian's essential tools: the
# root holds nothing but what the package brings.
set -u
deb="$1"
failed=0
say() { echo "package-root: $*"; }

apt-get -o Acquire::Retries=3 update -qq || exit 1
DEBIAN_FRONTEND=noninteractive apt-get -o Acquire::Retries=3 install -y -qq "$deb" || exit 1
say "installed: $(dpkg-query -W -f='${Package} ${Version} ${Status}' mrtviewer)"
dpkg -L mrtviewer >/tmp/mrtviewer.list
command -v mrtviewer >/dev/null || { say "no mrtviewer command on PATH"; exit 1; }

mkdir -p /root/caller/models "$HOME/a folder"
cp /usr/share/mrtviewer/Saba2.stl /root/caller/models/model.stl
cp /usr/share/mrtviewer/Saba2.stl "$HOME/a folder/model.stl"
cd /root/caller

# expect NAME STATUS ARG...: runs the installed command with the arguments.
expect() {
    name="$1" expected="$2"
    shift 2
    say "starting: $name"
    status=0
    mrtviewer "$@" || status=$?
    if [ "$status" -eq "$expected" ]; then
        say "$name: ended with $status as expected"
    else
        say "FAILED: $name: ended with $status, expected $expected"
        failed=1
    fi
    # The watcher outside tells one run's window from the next one's only by the time between
    # them, when no window of the title exists: give it two seconds, whatever the start-up's.
    sleep 2
}
expect "a missing model" 255 missing.stl
expect "a relative path" 0 models/model.stl
expect "a path with a blank" 0 "$HOME/a folder/model.stl"
expect "no argument" 0

cd /
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq mrtviewer || { say "FAILED: apt-get purge"; exit 1; }
dpkg-query -W -f='${Status}' mrtviewer 2>/dev/null | grep -q installed &&
    { say "FAILED: still installed"; failed=1; }
left=0
while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    # A directory other packages own too (/usr/share/man/man1, say) stays.
    if [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then
        continue
    fi
    say "FAILED: left behind: $path"
    left=$((left + 1))
done </tmp/mrtviewer.list
[ "$left" -eq 0 ] || failed=1
say "removed: $(wc -l </tmp/mrtviewer.list) paths of the package checked, $left left behind"
exit "$failed"
