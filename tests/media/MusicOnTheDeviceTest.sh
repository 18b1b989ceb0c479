#!/bin/sh
# A game whose boot script plays a MIDI file, run by the executable with a window system but
# SDL's disk audio driver as its sound device: what reached the device is measured. The file's
# one note lasts 0.5 s and its track 1 s; the sound's controller ends with it.
# Usage: MusicOnTheDeviceTest.sh <quillfen>
set -u
quillfen="$1"
home=$(mktemp -d)
game=$(mktemp -d)
trap 'rm -rf "$home" "$game"' EXIT
export HOME="$home"
unset XDG_DOCUMENTS_DIR XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR DISPLAY WAYLAND_DISPLAY
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$home/device.raw"
# Without --headless the window system starts too, and libraries it loads and unloads (SDL's
# drivers, the GL stack) leave blocks that LeakSanitizer reports at exit with or without a sound
# played; this run measures the sound.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

# Format 0, 96 ticks a beat at 120 beats a minute: a piano's middle C from tick 0 to 96 (0.5 s),
# the track's end at 192 (1 s).
python3 - "$game/theme.mid" <<'PY'
import struct, sys
track = bytes([0x00, 0xC0, 0x00, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x60, 0xFF, 0x2F, 0x00])
with open(sys.argv[1], "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(track)) + track)
PY
cat >"$game/_boot.lua" <<'LUA'
local function Finish()
    Sleep(2.5)
    EngineQuit()
end
local controller = SoundPlay("theme.wav")
Print("Playing theme.mid: " .. tostring(controller ~= nil) .. ", " .. ControllerGetLength(controller) .. " seconds")
ThreadStart(Finish)
LUA

output=$("$quillfen" --data "$game" 2>&1)
status=$?
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}
[ "$status" -eq 0 ] || fail "exit $status: $output"
case "$output" in
*"Playing theme.mid: true, 1 seconds"*) ;;
*) fail "the script did not start the MIDI file: $output" ;;
esac
case "$output" in
*AddressSanitizer* | *"runtime error"* | *"cannot play the MIDI sound"*) fail "the run broke: $output" ;;
esac

# 16-bit stereo at 44100 Hz: where the sound is above the noise floor, and how loud.
python3 - "$home/device.raw" <<'PY' || failures=$((failures + 1))
import array, sys
samples = array.array("h")
with open(sys.argv[1], "rb") as f:
    samples.frombytes(f.read())
left = samples[0::2]
loud = [i for i, v in enumerate(left) if abs(v) > 100]
if not loud:
    print("FAIL: the device heard only silence (%d frames)" % len(left))
    sys.exit(1)
peak = max(abs(v) for v in left)
seconds = (loud[-1] - loud[0]) / 44100.0
print("device: %d frames, sound for %.2f s, peak %d" % (len(left), seconds, peak))
if peak < 1000 or not 0.3 <= seconds <= 1.1:
    print("FAIL: expected up to 1 s of the note, heard %.2f s at peak %d" % (seconds, peak))
    sys.exit(1)
PY
[ "$failures" -eq 0 ] || exit 1
echo "MIDI on the device: pass"
