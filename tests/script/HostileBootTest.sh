#!/bin/sh
# Boot scripts that try to leave their bounds, run by the executable in a game folder of their
# own: what the run prints, its exit code, and what is left on disk.
# Usage: HostileBootTest.sh <quillfen>
set -u
quillfen="$1"
failures=0

home=$(mktemp -d)
game=$(mktemp -d)
outside=$(mktemp -d)
trap 'rm -rf "$home" "$game" "$outside"' EXIT
export HOME="$home"
unset XDG_DOCUMENTS_DIR XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR

fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

# boot <exit code> <text the output must hold> <boot script> [options...]
boot() {
    code="$1"
    text="$2"
    printf '%s\n' "$3" >"$game/_boot.lua"
    shift 3
    output=$("$quillfen" --data "$game" --headless "$@" 2>&1)
    status=$?
    [ "$status" -eq "$code" ] || fail "boot script exit $status, expected $code: $output"
    case "$output" in
    *"$text"*) ;;
    *) fail "the output lacks \"$text\": $output" ;;
    esac
    case "$output" in
    *AddressSanitizer* | *"runtime error"* | *PANIC*) fail "the run broke: $output" ;;
    esac
}

# os.exit is a quit through the engine's own path: the quit's exit code, no crash on the way out.
boot 0 "os.exit: the engine quits" "print('before') os.exit(7)"
boot 0 "os.exit: the engine quits" "coroutine.wrap(function() pcall(os.exit, 3) end)() print('not reached')"
case "$output" in
*"not reached"*) fail "the script went on after os.exit: $output" ;;
esac

# An endless boot script is stopped by the watchdog and the frame limit ends the run.
boot 0 "[ScriptError] [string \"_boot.lua\"]:1: the script ran for more than 5 seconds without yielding; it is stopped" \
    "while true do end" --frames 10

# Nothing a boot script names reaches outside the user folder, and no command runs.
echo "the game's own" >"$game/victim.txt"
echo "the user's own" >"$outside/keep.txt"
boot 0 "[ScriptOutput] done nil nil nil" "
pcall(os.execute, 'touch $outside/executed')
pcall(io.popen, 'touch $outside/popened')
pcall(function() package.loadlib('libc.so.6', 'system')('touch $outside/loaded') end)
pcall(function() io.open('$outside/written', 'w'):close() end)
pcall(function() io.open('../$(basename "$outside")/relative', 'w'):close() end)
pcall(function() io.output('$outside/output') io.write('x') io.close() end)
pcall(os.remove, 'victim.txt')
pcall(os.remove, '$outside/keep.txt')
pcall(os.rename, 'victim.txt', 'moved.txt')
print(table.concat({'done', tostring(os.execute), tostring(io.popen), tostring(package.loadlib)}, ' '))
EngineQuit()"
for made in executed popened loaded written relative output; do
    [ ! -e "$outside/$made" ] || fail "the boot script made $outside/$made"
done
[ -f "$game/victim.txt" ] || fail "the boot script removed or moved the game's file"
[ -f "$outside/keep.txt" ] || fail "the boot script removed a file outside the user folder"

# The command line, and only it or the user's own file, gives the native calls back.
boot 0 "[ScriptOutput] ran true" "print('ran ' .. tostring(os.execute('touch $outside/executed') == 0)) EngineQuit()" \
    --allow-native-calls
[ -e "$outside/executed" ] || fail "--allow-native-calls did not give os.execute back"

[ "$failures" -eq 0 ]
