#!/usr/bin/env bash
# Session recall in Ardour, headless: for each format, a session with Orvell2 on a MIDI track,
# a program from the host's preset list and three changed parameters is saved, then reopened
# by a fresh process that compares. For LV2 a session also gets a state that another writer
# could have left in its file; reopened and saved twice, it must give the same chunk both
# times. Exits 77 (skipped) when Ardour cannot run here.
#   ardour_recall.sh ARDOUR_LUA VST3_FOLDER LV2_FOLDER [FORMAT...]
set -uo pipefail

ardour_lua=$1
vst3_folder=$2
lv2_folder=$3
shift 3
formats=("$@")
[ ${#formats[@]} -gt 0 ] || formats=(VST3 LV2)

driver="$(cd "$(dirname "$0")" && pwd)/ArdourRecall.lua"
scanner=$(ls /usr/lib/ardour*/ardour-vst3-scanner 2>/dev/null | head -n 1)
ardour_libs=$(dirname "${scanner:-/usr/lib/ardour7/x}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A home of its own: the user's configuration, plug-in caches and ~/.vst3 play no part.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export VST3_PATH="$vst3_folder" LV2_PATH="$lv2_folder"
mkdir -p "$HOME"

run_lua() {
    timeout 120 "$ardour_lua" "$driver" "$@" > "$work/out.txt" 2>&1
    local status=$?
    grep '^RECALL' "$work/out.txt"
    if [ $status -eq 124 ]; then
        echo "ardour7-lua did not finish within 120 s"
    fi
    grep -q '^RECALL OK' "$work/out.txt" && ! grep -q '^RECALL FAIL' "$work/out.txt"
}

# Ardour must start and open its dummy audio backend; otherwise this machine cannot host.
probe="$work/probe.lua"
echo 'if AudioEngine:set_backend ("None (Dummy)", "", "") then print ("BACKEND OK") end quit()' > "$probe"
if ! timeout 60 "$ardour_lua" "$probe" 2>&1 | grep -q '^BACKEND OK'; then
    echo "SKIP: ardour7-lua cannot start with the \"None (Dummy)\" audio backend here"
    exit 77
fi

failed=0
for format in "${formats[@]}"; do
    echo "== $format"
    if [ "$format" = VST3 ]; then
        if [ -z "$scanner" ]; then
            echo "SKIP: ardour-vst3-scanner is missing, so Ardour cannot list VST3 plug-ins"
            exit 77
        fi
        # Ardour lists a VST3 only from the scanner's cache.
        if ! LD_LIBRARY_PATH="$ardour_libs" "$scanner" -q -f "$vst3_folder/Orvell2.vst3"; then
            echo "FAIL: ardour-vst3-scanner rejects the bundle"
            failed=1
            continue
        fi
    fi

    session="$work/session-$format"
    if run_lua save "$format" "$session" && run_lua check "$format" "$session"; then
        echo "PASS: $format"
    else
        echo "FAIL: $format"
        failed=1
    fi

    if [ "$format" = LV2 ]; then
        planted="$work/planted-$format"
        if run_lua save "$format" "$planted" && run_lua plant "$format" "$planted" \
            && run_lua resave "$format" "$planted" "$work/first.chunk" \
            && run_lua resave "$format" "$planted" "$work/second.chunk" \
            && grep -aq '<Orvell2 [^>]*program="5"' "$work/first.chunk" \
            && cmp "$work/first.chunk" "$work/second.chunk"; then
            echo "PASS: $format, another writer's state reopens and saves in the same bytes"
        else
            echo "FAIL: $format, another writer's state did not save as it reopens"
            failed=1
        fi
    fi
done
exit $failed
