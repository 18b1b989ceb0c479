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

# A data folder without a boot script, and one that does not exist.
empty=$(mktemp -d)
expect 3 "Error: no mounted folder, archive or zip file holds \"_boot.lenc\" or \"_boot.lua\"; there is nothing to boot" \
    --data "$empty" --headless
expect 1 "does not exist or is not a folder" --data "$empty/missing" --headless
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
expect 0 "The start-up command \"LoadScript --verbose\"" --data "$sample" --headless --frames 3 LoadScript --verbose
expect 2 "quillfen: a start-up command cannot carry the argument:  padded" --data "$sample" LoadScript " padded"

[ "$failures" -eq 0 ]
