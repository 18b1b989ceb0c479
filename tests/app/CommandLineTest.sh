#!/bin/sh
# The executable's options as a user types them: what each refusal prints and its exit code.
# Usage: CommandLineTest.sh <quillfen> <sample game folder>
set -u
quillfen="$1"
sample="$2"
failures=0

# The engine makes the user's folder and preference file: keep them in a home of the test's own.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
unset XDG_DOCUMENTS_DIR XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR

# expect <exit code> <text the output must hold> <arguments...>
expect() {
    code="$1"
    text="$2"
    shift 2
    output=$("$quillfen" "$@" 2>&1)
    status=$?
    if [ "$status" -ne "$code" ]; then
        echo "FAIL: quillfen $*: exit $status, expected $code"
        failures=$((failures + 1))
    fi
    case "$output" in
    *"$text"*) ;;
    *)
        echo "FAIL: quillfen $*: the output lacks \"$text\":"
        echo "$output"
        failures=$((failures + 1))
        ;;
    esac
}

# expect_not <text the output must not hold> <arguments...>
expect_not() {
    text="$1"
    shift
    output=$("$quillfen" "$@" 2>&1)
    case "$output" in
    *"$text"*)
        echo "FAIL: quillfen $*: the output holds \"$text\":"
        echo "$output"
        failures=$((failures + 1))
        ;;
    esac
}

# An empty folder would quietly mean the current one.
expect 2 "quillfen: empty folder after: --data" --data ""
expect 2 "quillfen: empty folder after: --data" --data=
expect 2 "quillfen: missing folder after: --data" --data
expect 2 "quillfen: unknown option: --bogus" --bogus
expect 0 "--verbose" --help
# -h is help too; a dash argument that is no option is refused wherever it stands, and options
# after a start-up command stay options.
expect 0 "Usage: quillfen" -h
expect_not "Welcome to the Quillfen demo" -h --headless --data "$sample"
expect 2 "quillfen: unknown option: -x" -x
expect 2 "quillfen: unknown option: -" --data "$sample" Run -
expect 2 "quillfen: unknown option: --bogus" --data "$sample" Run --bogus
expect 0 "each frame lasts" --help
expect 0 "--fixed-step SECONDS" --help
for frames in 0 -3 1.5 x ""; do
    expect 2 "quillfen: not a positive whole number of frames after --frames: $frames" --frames "$frames"
done
expect 2 "quillfen: not a positive whole number of frames after --frames: 99999999999" --frames=99999999999
expect 2 "quillfen: missing number after: --frames" --data "$sample" --frames
for step in 0 -0.1 2 nan inf x ""; do
    expect 2 "quillfen: not seconds above 0 and at most 1 after --fixed-step: $step" --fixed-step "$step"
done
expect 2 "quillfen: missing seconds after: --fixed-step" --fixed-step

# The sample is a game that runs until the player quits: the frame limit ends each run here
# (through the normal quit path); the folders leaving the search list at exit are detail for
# --verbose only.
expect 0 "[ScriptOutput] Welcome to the Quillfen demo" --data "$sample" --headless --frames 5
expect 0 "Found \"_boot.lua\"" --data "$sample" --headless --fixed-step 0.02 --frames 5
expect_not "Removing -:" --data "$sample" --headless --frames 5
expect 0 "[FileSystem] FileSysBase::RemoveDirectoryA: Removing -: " --data "$sample" --headless --verbose --frames 5
# The frame limit ends a run before the game goes on: the room opens in the second frame.
expect 0 "[ScriptOutput] Welcome to the Quillfen demo" --data "$sample" --headless --frames 1
expect_not "Entered the reading room" --data "$sample" --headless --frames 1 --fixed-step=0.02
# Without a fixed step each frame of a limited run still carries the minimum frame's game time,
# so the game's idle hint (after six seconds of game time) comes within 400 frames, not 200.
expect 0 "[ScriptOutput] Hint: click the lamp" --data "$sample" --headless --frames 400
expect_not "[ScriptOutput] Hint: click the lamp" --data "$sample" --headless --frames 200
# Every engine step is built: even --verbose names none missing.
expect_not "Engine steps not built yet" --data "$sample" --headless --frames 1 --verbose

# Without --headless the game runs in a window (SDL's dummy driver needs no display); without
# a display it says so and runs headless.
export SDL_VIDEODRIVER=dummy
expect 0 "[ScriptOutput] Entered the reading room" --data "$sample" --frames 5
expect_not "running headless" --data "$sample" --frames 3
export SDL_VIDEODRIVER=no-such-driver
expect 0 "running headless" --data "$sample" --frames 3
unset SDL_VIDEODRIVER
# Without a display SDL would draw off screen where nobody sees it: the engine runs headless
# and says why in one line.
(
    unset DISPLAY WAYLAND_DISPLAY
    expect 0 "quillfen: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): running headless" \
        --data "$sample" --frames 3
    [ "$failures" -eq 0 ]
) || failures=$((failures + 1))

# SDL's and the sound library's own lines are detail: a machine without a sound card runs
# quietly, and --verbose says which drivers run.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa
expect_not "ALSA" --data "$sample" --frames 3
expect_not "XDG_RUNTIME_DIR" --data "$sample" --frames 3
expect 0 "Drivers: video dummy, renderer " --data "$sample" --frames 3 --verbose
unset SDL_VIDEODRIVER SDL_AUDIODRIVER

# A good run says nothing that reads as an error, and names paths with '/'.
output=$("$quillfen" --data "$sample" --headless --frames 400 2>&1)
for bad in "Unable to open" "WARNING" "Error" '\'; do
    case "$output" in
    *"$bad"*)
        echo "FAIL: the sample's run holds \"$bad\":"
        echo "$output" | grep -F -- "$bad"
        failures=$((failures + 1))
        ;;
    esac
done

# A data folder without a boot script, and one that does not exist.
empty=$(mktemp -d)
expect 3 "Error: no mounted folder, archive or zip file holds \"_boot.lenc\" or \"_boot.lua\"; there is nothing to boot" \
    --data "$empty" --headless
expect 1 "quillfen: the game data folder \"$empty/missing\" given with --data does not exist or is not a folder" \
    --data "$empty/missing" --headless
# Neither a folder without a game nor a missing one leaves a user folder behind.
for name in "$(basename "$empty")" missing; do
    [ ! -e "$home/Documents/Quillfen Games/$name" ] || {
        echo "FAIL: a start with nothing to boot made the user folder \"$name\""
        failures=$((failures + 1))
    }
done
rmdir "$empty"

# The user's preferences are made once, in the documents folder, and count every start.
[ -f "$home/Documents/Quillfen Games/demo/prefs.prop" ] || {
    echo "FAIL: no prefs.prop in the user folder"
    failures=$((failures + 1))
}
expect_not "Creating preferences!" --data "$sample" --headless --frames 3

# Start-up commands: the arguments after the options, each quoted as the command text needs.
expect 0 "LoadScript SCRIPT" --help
expect 0 "The start-up command \"LoadScript other.lua\" is not run: every start boots \"_boot.lua\"" \
    --data "$sample" --headless --frames 3 LoadScript other.lua
expect 0 "The start-up command \"SetLanguageDatabase \"my database\"\"" \
    --data "$sample" --headless --frames 3 SetLanguageDatabase "my database"
expect 0 "The start-up command \"LoadScript\" is not run" --data "$sample" --headless --frames 3 LoadScript --verbose
expect 0 "Drivers: video headless, renderer headless, audio null" --data "$sample" --headless --frames 3 LoadScript --verbose
expect 2 "quillfen: a start-up command cannot carry the argument:  padded" --data "$sample" LoadScript " padded"

# The README's paragraph on the options names every option --help lists.
paragraph=$(sed -n '/^`quillfen --help` lists the options/,/^$/p' "$sample/../../README.md")
options=$("$quillfen" --help | sed -n '/^Options:/,/^$/p' | grep -E '^  -' | grep -oE -- '-{1,2}[a-z][a-z-]*')
[ -n "$options" ] || { echo "FAIL: quillfen --help lists no options"; failures=$((failures + 1)); }
for option in $options; do
    case "$paragraph" in
    *"\`$option"*) ;;
    *)
        echo "FAIL: the README's paragraph on the options does not name $option"
        failures=$((failures + 1))
        ;;
    esac
done

[ "$failures" -eq 0 ]
