#!/usr/bin/env bash
# Runs a command in a fresh minimal Debian 12 ("bookworm") holding a clean clone of this project,
# the way a newcomer's machine sees it: nothing installed but what the project's scripts install.
#
#   tools/fresh-debian.sh [--display] [--rebuild] CMD [ARG...]
#
# The first call makes the root with `debootstrap --variant=minbase bookworm` from the Debian
# mirror this machine's apt sources name, and keeps it as a tarball for the next calls. Each call
# unpacks a fresh copy, clones the current commit of this repository into /root/mrtviewer (only
# committed work: uncommitted changes and untracked files are NOT in the root), mounts /proc,
# /dev and /dev/shm there and runs CMD as root in /root/mrtviewer with a clean environment
# (PATH, HOME, LANG=C.UTF-8, TERM). Afterwards, however the command ends (its own exit, a
# failure, Ctrl-C, TERM), everything it started is stopped, the mounts are undone and the copy
# is deleted. The exit status is CMD's (128 + the signal's number after a signal).
#
#   --display  passes DISPLAY on and bind-mounts /tmp/.X11-unix (read-only), so that CMD can
#              reach an X server running outside the root
#   --rebuild  makes the tarball anew even when one is kept
#
# Environment:
#   MRTVIEWER_FRESH_CACHE   where the tarball is kept (default /var/cache/mrtviewer-fresh-debian)
#   MRTVIEWER_FRESH_WORK    where the fresh copies are unpacked (default /var/tmp)
#   MRTVIEWER_FRESH_MIRROR  a Debian mirror URL to use instead of the one in the apt sources
#
# Needs root, the right to make mount and PID namespaces and to mount in them (in a container:
# a privileged one), and network access to the mirror. debootstrap is installed when missing.
# The command runs in its own mount and PID namespaces: its mounts are never visible outside,
# and nothing it starts outlives it.
set -euo pipefail

say() { echo "fresh-debian: $*" >&2; }
die() { say "$*"; exit 1; }

# ---------------------------------------------------------------------------------------------
# Inside the namespaces: mounts, the command, and the way out. Runs as process 1 of a new PID
# namespace, in a private mount namespace.
if [ "${1:-}" = "--inside" ]; then
    root="$2" display="$3"
    shift 3
    [ $$ -eq 1 ] || die "internal error: not the first process of a new PID namespace"

    # Whether a process other than this one is alive in the namespace (zombies hold nothing).
    others_alive() {
        local stat line
        for stat in "$root"/proc/[0-9]*/stat; do
            [ "$stat" != "$root/proc/1/stat" ] || continue
            read -r line 2>/dev/null <"$stat" || continue
            line="${line##*) }"
            [ "${line%% *}" = "Z" ] || return 0
        done
        return 1
    }

    leave() {
        local status=$1
        trap '' INT TERM HUP
        trap - EXIT
        # Stop whatever is still running in this namespace (kill -1 reaches exactly the
        # namespace's other processes), politely first.
        kill -s TERM -- -1 2>/dev/null || true
        local i
        for i in $(seq 50); do
            others_alive || break
            sleep 0.1
        done
        kill -s KILL -- -1 2>/dev/null || true
        wait 2>/dev/null || true
        local target
        for target in "$root/tmp/.X11-unix" "$root/dev" "$root/proc"; do
            if mountpoint -q "$target"; then
                umount -R "$target" || say "cannot unmount $target"
            fi
        done
        local mounted
        mounted="$(findmnt -rn -o TARGET | awk -v d="$root" 'index($0, d "/") == 1' || true)"
        if [ -n "$mounted" ]; then
            say "still mounted below $root:"
            printf '%s\n' "$mounted" >&2
            [ "$status" -ne 0 ] || status=1
        fi
        exit "$status"
    }
    trap 'leave $?' EXIT
    trap 'leave 143' TERM
    trap 'leave 129' HUP

    mount --make-rprivate /
    mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount -t tmpfs -o nosuid,nodev,mode=1777 shm "$root/dev/shm"
    environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
                 LANG=C.UTF-8 "TERM=${TERM:-dumb}")
    if [ -n "$display" ]; then
        mkdir -p "$root/tmp/.X11-unix"
        mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
        mount -o remount,bind,ro "$root/tmp/.X11-unix"
        environment+=("DISPLAY=$display")
    fi

    # In the background, so that a TERM is handled at once; stdin stays the caller's, and the
    # command gets the default handling of SIGINT and SIGQUIT back (a background job has them
    # ignored).
    exec 3<&0
    chroot "$root" /usr/bin/env --default-signal=INT,QUIT -i "${environment[@]}" \
        /bin/sh -c 'cd /root/mrtviewer && exec "$@"' sh "$@" <&3 3<&- &
    exec 3<&-
    status=0
    wait $! || status=$?
    leave "$status"
fi

# ---------------------------------------------------------------------------------------------
# Outside: checks, the kept root, the fresh copy, the clone.
display=""
rebuild=0
while [ $# -gt 0 ]; do
    case "$1" in
        --display) display="${DISPLAY:?--display needs DISPLAY to be set}"; shift ;;
        --rebuild) rebuild=1; shift ;;
        --) shift; break ;;
        -*) die "unknown option $1" ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || die "usage: tools/fresh-debian.sh [--display] [--rebuild] CMD [ARG...]"

[ "$(id -u)" -eq 0 ] ||
    die "needs root: it unpacks a Debian root, mounts /proc and /dev in it and runs the command there with chroot (try sudo)"
if ! unshare --mount --pid --fork --propagation private true 2>/dev/null; then
    die "cannot make mount and PID namespaces (unshare --mount --pid failed): this needs root with CAP_SYS_ADMIN; in a container, a privileged one"
fi

self="$(realpath "$0")"
top="$(git -C "$(dirname "$self")" rev-parse --show-toplevel 2>/dev/null)" ||
    die "$(dirname "$self")/.. is not a git work tree: the root gets a clone of the current commit"
commit="$(git -C "$top" rev-parse HEAD)"
cache="${MRTVIEWER_FRESH_CACHE:-/var/cache/mrtviewer-fresh-debian}"
work="${MRTVIEWER_FRESH_WORK:-/var/tmp}"
mkdir -p "$cache" "$work"
cache="$(realpath "$cache")"
work="$(realpath "$work")"
# Mount points are compared as findmnt prints them, which escapes blanks and backslashes.
case "$work" in *[[:space:]\\]*) die "MRTVIEWER_FRESH_WORK must be a path without blanks or backslashes" ;; esac

if ! mountdir="$(mktemp -d "$work/mrtviewer-mount-probe.XXXXXX")"; then
    die "cannot make a directory in $work"
fi
if ! unshare --mount --propagation private mount -t tmpfs probe "$mountdir" 2>/dev/null; then
    rmdir "$mountdir"
    die "cannot mount (mount -t tmpfs failed in a private mount namespace): this needs root with CAP_SYS_ADMIN; in a container, a privileged one"
fi
rmdir "$mountdir"

# "URI SUITE" for every binary source in this machine's apt sources, one-line and deb822 style.
apt_sources() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -e 's/#.*//' "$f" | awk '$1 == "deb" {
            i = 2
            if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
            if (i + 1 <= NF) print $i, $(i + 1)
        }'
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
        {
            types = uris = suites = ""; enabled = "yes"; key = ""
            for (i = 1; i <= NF; i++) {
                line = $i
                if (line ~ /^#/) continue
                if (line ~ /^[ \t]/) value = line
                else { key = tolower(substr(line, 1, index(line, ":") - 1)); value = substr(line, index(line, ":") + 1) }
                if (key == "types") types = types " " value
                else if (key == "uris") uris = uris " " value
                else if (key == "suites") suites = suites " " value
                else if (key == "enabled") enabled = value
            }
            if (tolower(enabled) ~ /no/ || (" " types " ") !~ /[ \t]deb[ \t]/) next
            n = split(uris, u, " "); m = split(suites, s, " ")
            for (a = 1; a <= n; a++) for (b = 1; b <= m; b++) print u[a], s[b]
        }' "$f"
    done
}

# The mirror for bookworm, and the root's own sources (bookworm, -updates, -security).
if [ -n "${MRTVIEWER_FRESH_MIRROR:-}" ]; then
    mirror="$MRTVIEWER_FRESH_MIRROR"
    root_sources="deb $mirror bookworm main
deb $mirror bookworm-updates main"
else
    sources="$(apt_sources)"
    mirror="$(awk '$2 == "bookworm" { print $1; exit }' <<<"$sources")"
    [ -n "$mirror" ] ||
        die "no apt source of this machine serves bookworm (looked in /etc/apt/sources.list and sources.list.d/*.list, *.sources); set MRTVIEWER_FRESH_MIRROR to a Debian mirror"
    root_sources="$(awk '$2 ~ /^bookworm(-updates|-security)?$/ && !seen[$0]++ { print "deb " $1 " " $2 " main" }' <<<"$sources")"
fi

# Deletes a directory tree we made, unless anything is mounted at or below it (then it is left
# in place and said so: deleting would reach into the mounted file system).
remove_tree() {
    local dir="$1" mounted
    [ -n "$dir" ] && [ -d "$dir" ] || return 0
    mounted="$(findmnt -rn -o TARGET | awk -v d="$dir" '$0 == d || index($0, d "/") == 1' || true)"
    if [ -n "$mounted" ]; then
        say "something is still mounted below $dir; it is left in place:"
        printf '%s\n' "$mounted" >&2
        return 1
    fi
    rm -rf --one-file-system -- "$dir"
}

ns_pid=""        # the unshare process that runs the command
signalled=""     # the signal's number when one asked us to stop
root=""          # the fresh copy
building=""      # the debootstrap directory while the tarball is made
build_pid=""     # debootstrap while it runs

# Process 1 of the PID namespace that the unshare process $1 made, as this machine sees it.
namespace_init() {
    cat "/proc/$1/task/$1/children" 2>/dev/null | awk '{ print $1 }'
}

# Whether our child process $1 has ended (it may wait, a zombie, to be collected).
ended() {
    ! kill -0 "$1" 2>/dev/null || [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" = "Z" ]
}

# Ends the PID namespace that the unshare process $1 made, with signal $2 to its first process
# and, if it still runs 30 s later, with KILL (unshare's child dies with unshare). The kernel
# ends every other process of a namespace before its first one, so once unshare has ended
# nothing of the namespace runs any more.
end_namespace() {
    local ns="$1" init i
    init="$(namespace_init "$ns")"
    [ -z "$init" ] || kill -s "$2" "$init" 2>/dev/null || true
    for i in $(seq 300); do
        ended "$ns" && break
        sleep 0.1
    done
    if ! ended "$ns"; then
        say "the command did not stop within 30 s; killing it"
        init="$(namespace_init "$ns")"
        [ -z "$init" ] || kill -KILL "$init" 2>/dev/null || true
        kill -KILL "$ns" 2>/dev/null || true
    fi
    wait "$ns" 2>/dev/null || true
}

finish() {
    local status=$?
    trap '' INT TERM HUP
    trap - EXIT
    # The command's namespace ends every process in it on TERM; debootstrap is simply killed
    # (its half-made root is deleted anyway).
    [ -z "$ns_pid" ] || end_namespace "$ns_pid" TERM
    [ -z "$build_pid" ] || end_namespace "$build_pid" KILL
    if [ -n "$root" ]; then
        local removing=$SECONDS
        if remove_tree "$root"; then say "fresh root removed ($((SECONDS - removing)) s)"; else status=1; fi
    fi
    remove_tree "$building" || status=1
    [ -z "$signalled" ] || status=$((128 + signalled))
    exit "$status"
}
trap finish EXIT
on_signal() {
    signalled=$1
    say "stopping on signal $1"
    exit $((128 + $1))
}
trap 'on_signal 2' INT
trap 'on_signal 15' TERM
trap 'on_signal 1' HUP

arch="$(dpkg --print-architecture)"
tarball="$cache/bookworm-minbase-$arch.tar.gz"
exec 9>"$cache/lock"
flock 9   # one maker of the tarball at a time; the others wait for it
if [ "$rebuild" -eq 1 ] || [ ! -s "$tarball" ]; then
    if ! command -v debootstrap >/dev/null; then
        say "installing debootstrap"
        apt-get -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3 update -qq
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3 install -y -qq --no-install-recommends debootstrap
    fi
    started=$SECONDS
    say "making a minimal bookworm root from $mirror"
    building="$(mktemp -d "$work/mrtviewer-debootstrap.XXXXXX")"
    include=()
    case "$mirror" in https:*) include=(--include=ca-certificates) ;; esac
    # debootstrap mounts /proc and /sys in the root while it works: in namespaces of its own
    # they go away with it, whatever happens, and so does every process it started. In the
    # background, so that a signal stops it at once.
    unshare --mount --pid --fork --propagation private --kill-child \
        debootstrap --variant=minbase "${include[@]}" bookworm "$building" "$mirror" >"$cache/debootstrap.log" 2>&1 &
    build_pid=$!
    status=0
    wait "$build_pid" || status=$?
    build_pid=""
    [ "$status" -eq 0 ] ||
        { tail -n 30 "$cache/debootstrap.log" >&2; die "debootstrap failed (its log: $cache/debootstrap.log)"; }
    tar -C "$building" --numeric-owner -czf "$tarball.part" .
    mv "$tarball.part" "$tarball"
    remove_tree "$building"
    building=""
    say "root made and kept as $tarball ($((SECONDS - started)) s)"
fi
flock -u 9

started=$SECONDS
root="$(mktemp -d "$work/mrtviewer-root.XXXXXX")"
tar -C "$root" --numeric-owner -xpzf "$tarball"
# After unpacking: the archive's top entry carries the mode of the folder debootstrap filled
# (mktemp's 700), and a root that only root may enter locks every other user out of /.
chmod 755 "$root"
# The clone lives in root's home: ordinary users may pass through it (not list it), so that the
# tests that start the viewer as another user (an unreadable model, say) can reach the build.
chmod 711 "$root/root"
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
printf '%s\n' "$root_sources" >"$root/etc/apt/sources.list"
git init -q "$root/root/mrtviewer"
git -C "$root/root/mrtviewer" fetch -q "$top" HEAD
git -C "$root/root/mrtviewer" checkout -q --detach FETCH_HEAD
[ "$(git -C "$root/root/mrtviewer" rev-parse HEAD)" = "$commit" ] || die "the clone is not at $commit"
changes="$(git -C "$top" status --porcelain | wc -l)"
[ "$changes" -eq 0 ] ||
    say "note: $changes uncommitted change(s) in $top are not in the root, which holds commit ${commit:0:12}"
say "fresh root at $root with commit ${commit:0:12} ($((SECONDS - started)) s)"

started=$SECONDS
exec 3<&0
unshare --mount --pid --fork --propagation private --kill-child \
    "$self" --inside "$root" "$display" "$@" <&3 3<&- &
ns_pid=$!
exec 3<&-
status=0
wait "$ns_pid" || status=$?
ns_pid=""
say "command ended with $status ($((SECONDS - started)) s)"
exit "$status"
