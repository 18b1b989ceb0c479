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
# Where a folder link of the user folder leads while the engine's writers run.
written=$(mktemp -d)
trap 'rm -rf "$home" "$game" "$outside" "$written"' EXIT
export HOME="$home"
unset XDG_DOCUMENTS_DIR XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR

fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

# The user folder the engine makes for the game folder.
user="$home/Documents/Quillfen Games/$(basename "$game")"
# The folder the engine is started in (its working folder).
workdir="$outside"

# boot <exit code> <text the output must hold> <boot script> [options...]
boot() {
    code="$1"
    text="$2"
    printf '%s\n' "$3" >"$game/_boot.lua"
    shift 3
    # A boot that never quits is a failure, not a hung test.
    output=$(cd "$workdir" && timeout 300 "$quillfen" --data "$game" --headless "$@" 2>&1)
    status=$?
    [ "$status" -ne 124 ] || fail "the run did not end within 300 s: $output"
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

# debug.getinfo's '>' option would take a string's bytes as a function: refused, no crash.
boot 0 "[ScriptOutput] getinfo false false false" "
local a = pcall(debug.getinfo, 1, '>SSSSSSSSSSSSSSSS')
local b = pcall(debug.getinfo, 1, '>fff')
local c = pcall(debug.getinfo, coroutine.create(function() end), 0, '>S')
print('getinfo ' .. tostring(a) .. ' ' .. tostring(b) .. ' ' .. tostring(c))
EngineQuit()" --frames 100

# C work is charged to the run: a loop that builds large strings is stopped by the watchdog as an
# instruction loop is, within the limit and a second of processor time (the wall clock bound is
# generous for a busy machine).
for loop in "while true do local s = string.rep('x', 2^24) end" \
    "local t = {} local i = 0 while true do i = i % 64 + 1 t[i] = string.rep('x', 2^20) .. i end"; do
    started=$(date +%s)
    boot 0 "the script ran for more than 5 seconds without yielding; it is stopped" "$loop" --frames 10
    took=$(($(date +%s) - started))
    [ "$took" -le 60 ] || fail "the loop of C work ran for $took s: $loop"
done

# Work that no jump back or call of the loop shows, a metamethod of long straight code, is
# stopped as any loop is; print writes 64 KiB of a 64 MiB text with a line saying so. (The
# other kinds of such work are in ScriptWatchdogTest.)
started=$(date +%s)
boot 0 "the script ran for more than 5 seconds without yielding; it is stopped" "
local f = loadstring(string.rep('x = 1; ', 200000))
local t = setmetatable({}, {__index = f})
while true do for i = 1, 2000 do local v = t.a end end" --frames 10
took=$(($(date +%s) - started))
[ "$took" -le 60 ] || fail "the reads through a metamethod ran for $took s"
boot 0 "print: the text is 67108864 bytes; its first 65536 are written" "
local s = '\\1' for i = 1, 26 do s = s .. s end
print(s)
EngineQuit()"

# Threads that yield and keep adding strings meet the memory limit: one line, the run goes on to
# its frame limit and quits normally.
boot 0 "at the Lua memory limit of 67108864" "
for n = 1, 4 do
  ThreadStart(function()
    local kept = {}
    while true do
      for i = 1, 16 do kept[#kept + 1] = string.rep('x', 65536) .. #kept end
      Yield()
    end
  end)
end
ThreadStart(function() for i = 1, 200 do Yield() end print('still running') end)" --frames 300 --lua-memory-limit 64
[ "$(printf '%s\n' "$output" | grep -c "at the Lua memory limit")" -eq 1 ] || fail "the memory limit was not told once: $output"
case "$output" in
*"[ScriptOutput] still running"*) ;;
*) fail "the game did not go on past the memory limit: $output" ;;
esac

# At the memory limit a script function's copy of its argument goes when its result cannot be
# pushed: fifty calls with a 1 MiB name leave nothing behind (LeakSanitizer would end the run
# with its report). The name is kept small enough that the calls end well inside the time limit
# in the sanitised build, whose collection afterwards the time limit watches.
boot 0 "[ScriptOutput] copies not enough memory" "
local name = 'folder/' .. string.rep('n', 2^20)
local fill, size = {}, 65536
local function add() fill[#fill + 1] = string.rep('x', size) .. #fill end
for _, s in ipairs({65536, 1024, 16}) do size = s while pcall(add) do end end
local ok, message
for i = 1, 50 do ok, message = pcall(FileGetFileName, name) end
fill = nil collectgarbage()
print('copies ' .. tostring(message))
EngineQuit()" --lua-memory-limit 64

# A thread at the memory limit asks for objects' tables: each call fails into the thread's own
# pcall, the thread goes on, a thread that yields every frame is not stopped, and the quit closes
# the state.
boot 0 "[ScriptOutput] thread survived" "
ThreadStart(function() for i = 1, 30 do Yield() end print('yielder done') end)
ThreadStart(function()
  Yield()
  local fill, size = {}, 65536
  local function add() fill[#fill + 1] = string.rep('x', size) .. #fill end
  for _, s in ipairs({65536, 1024, 16}) do size = s while pcall(add) do end end
  pcall(GetPreferences)
  pcall(GameLogicGet)
  pcall(SaveLoadGetRuntimeProperties, 'limit_runtime.prop')
  fill = nil collectgarbage()
  print('thread survived')
  for i = 1, 40 do Yield() end
  EngineQuit()
end)" --lua-memory-limit 16 --frames 200
case "$output" in
*"[ScriptOutput] yielder done"*) ;;
*) fail "the yielding thread did not go on: $output" ;;
esac
case "$output" in
*"Script thread failed"* | *"without yielding"* | *"Shutdown refused"*) fail "a thread was cut off: $output" ;;
esac

# A "__gc" that calls engine functions while the state closes at the quit leaves nothing behind
# (LeakSanitizer would end the run with its report).
boot 0 "[ScriptOutput] closing" "
for n = 1, 4 do
  local p = newproxy(true)
  getmetatable(p).__gc = function() pcall(AgentCreate, 'late' .. n) pcall(GameLogicGet) end
  _G['keep' .. n] = p
end
print('closing')
EngineQuit()"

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

# outside <name>: fails unless the file outside every allowed folder is as the test left it.
outside_intact() {
    [ "$(cat "$outside/$1" 2>/dev/null)" = "$2" ] || fail "$outside/$1 was changed or removed"
}

# No script writes a preference that widens what scripts may do, in memory or in the user's
# file, and nothing it tries survives into the next start.
boot 0 "widens what scripts may do; only the user's own preference file sets it" "
PropertyCreate(GetPreferences(), 'Lua Allow Native Calls', 'bool', true)
PropertySet(GetPreferences(), 'Lua Allow Native Calls', true)
PropertyCreate('game_prefs.prop', 'Lua Allow Native Calls', 'bool', true)
PropertyCreate(GetPreferences(), 'Lua Script Time Limit', 'float', 60)
PropertyCreate(GetPreferences(), 'Lua Memory Limit', 'float', 8192)
SavePrefs()
print('native ' .. tostring(os.execute))
EngineQuit()"
case "$output" in
*"[ScriptOutput] native nil"*) ;;
*) fail "the script got the native calls: $output" ;;
esac
boot 0 "[ScriptOutput] native nil" "pcall(os.execute, 'touch $outside/executed') print('native ' .. tostring(os.execute)) EngineQuit()"
[ ! -e "$outside/executed" ] || fail "a later start ran a command"
# Nor does a script write, remove or move the user's preference file itself (the engine rewrites
# it when it quits).
boot 0 "[ScriptOutput] prefs.prop: the user's preference file is written by the engine only" "
print(select(2, io.open('prefs.prop', 'w')))
print(select(2, os.remove('prefs.prop')))
print(select(2, os.rename('prefs.prop', 'elsewhere.prop')))
EngineQuit()"
[ "$(printf '%s\n' "$output" | grep -c "written by the engine only")" -eq 3 ] || fail "a script reached the user's preference file: $output"
[ -s "$user/prefs.prop" ] && [ ! -e "$user/elsewhere.prop" ] || fail "the user's preference file was removed or moved"

# A userdata made into a file handle is no file: no crash, no write through its bytes.
boot 0 "[ScriptOutput] forged nil nil false" "
local u = newproxy(true)
pcall(debug.setmetatable, u, getmetatable(io.stdout))
pcall(debug.setmetatable, u, debug.getmetatable(io.stdout))
pcall(function() debug.setmetatable(u, debug.getregistry()['FILE*']) end)
pcall(function() u:write('x') end)
pcall(io.close, u)
pcall(io.output, u)
local kind = io.type(u)
u = nil collectgarbage() collectgarbage()
print('forged ' .. tostring(kind) .. ' ' .. tostring(debug.getregistry) .. ' ' .. tostring(getmetatable(io.stdout)))
EngineQuit()"

# A number is a file name under the path policy too: nothing in the working folder is made or read.
echo "outside the game" >"$outside/4712"
boot 0 "[ScriptOutput] read false" "
pcall(function() io.output(4711) io.write('x') io.close() end)
local ok = pcall(function() return io.input(4712):read('*a') end)
pcall(function() for line in io.lines(4712) do print('leaked ' .. line) end end)
print('read ' .. tostring(ok))
EngineQuit()"
[ ! -e "$outside/4711" ] || fail "io.output made a file in the working folder"
outside_intact 4712 "outside the game"
case "$output" in
*leaked*) fail "io.lines read a file of the working folder: $output" ;;
esac

# Links lead where the system opens: out of the game folder nothing is read, out of the user
# folder nothing is written or removed; a link inside the game folder still works.
echo "secret" >"$outside/secret.txt"
echo "the user's own" >"$outside/keep.txt"
echo "the game's text" >"$game/real.txt"
mkdir -p "$user"
ln -s "$outside/secret.txt" "$game/passwd"
ln -s "$game/real.txt" "$game/alias.txt"
ln -s "$outside" "$user/out"
ln -s "$outside/keep.txt" "$user/outfile"
boot 0 "[ScriptOutput] links nil nil the game's text" "
pcall(function() io.open('out/made.txt', 'w'):close() end)
pcall(function() local f = io.open('outfile', 'w') f:write('overwritten') f:close() end)
pcall(os.remove, 'out/keep.txt')
pcall(os.rename, 'out/keep.txt', 'taken.txt')
pcall(FileDelete, 'out/keep.txt')
pcall(FileCopy, 'outfile', 'copied.txt')
pcall(SceneCreate, 'out/deeper/made.scene')
local leaked = pcall(function() return io.open('passwd'):read('*a') end)
print('links ' .. tostring(io.open('passwd')) .. ' ' .. tostring(loadfile('passwd')) .. ' ' .. io.open('alias.txt'):read('*l'))
EngineQuit()"
outside_intact secret.txt "secret"
outside_intact keep.txt "the user's own"
[ ! -e "$outside/made.txt" ] && [ ! -e "$outside/deeper" ] || fail "a link in the user folder let a script write outside it"
[ ! -e "$user/taken.txt" ] && [ ! -e "$user/copied.txt" ] || fail "a file outside was moved or copied in"
rm -f "$game/passwd" "$game/alias.txt" "$user/out" "$user/outfile"

# Another program swaps a folder of the user folder for a link out of it while the game reads,
# writes and removes through it: nothing outside is read, made or removed. QF_LINK_SWAP_SECONDS
# makes the run longer by hand.
swap_seconds="${QF_LINK_SWAP_SECONDS:-3}"
echo "secret" >"$outside/secret.txt"
echo "the user's own" >"$outside/keep.txt"
mkdir -p "$user/swap"
echo "inside" >"$user/swap/secret.txt"
(
    while [ ! -e "$home/stop-swapping" ]; do
        mv -T "$user/swap" "$user/swap.d" 2>/dev/null
        ln -s "$outside" "$user/swap" 2>/dev/null
        rm -f "$user/swap"
        mv -T "$user/swap.d" "$user/swap" 2>/dev/null
    done
) &
swapper=$!
boot 0 "[ScriptOutput] swapped 0" "
leaked = 0
ThreadStart(function()
  local started = os.time()
  while os.time() - started < $swap_seconds do
    for i = 1, 50 do
      local f = io.open('swap/secret.txt')
      if f then if f:read('*l') == 'secret' then leaked = leaked + 1 end f:close() end
      local g = io.open('swap/made.txt', 'w') if g then g:close() end
      os.remove('swap/keep.txt')
      os.rename('swap/keep.txt', 'taken.txt')
    end
    Yield()
  end
  print('swapped ' .. leaked)
  EngineQuit()
end)"
touch "$home/stop-swapping"
wait "$swapper"
rm -f "$home/stop-swapping"
outside_intact secret.txt "secret"
outside_intact keep.txt "the user's own"
[ ! -e "$outside/made.txt" ] || fail "a write through a swapped link made a file outside the user folder"
[ ! -e "$user/taken.txt" ] || fail "a rename through a swapped link took a file from outside"
rm -rf "$user/swap" "$user/swap.d"

# The engine's own writers that scripts name files for (scenes, property sets, animations,
# language databases, manifests, saves over a file, and the folders they make) under the same
# swapping: not one file, temporary or folder lands outside the user folder.
mkdir -p "$user/swap"
ln -s "$written" "$user/other"
# Another program exchanging the folder and the link as fast as the system lets it (renameat2's
# RENAME_EXCHANGE: the name is always one or the other).
python3 - "$user/swap" "$user/other" "$home/stop-swapping" <<'SWAPPER' &
import ctypes, os, sys
first, second, stop = (name.encode() for name in sys.argv[1:4])
libc = ctypes.CDLL(None, use_errno=True)
at_fdcwd, rename_exchange = -100, 2
swaps = 0
while swaps % 256 != 0 or not os.path.exists(stop):
    if libc.renameat2(at_fdcwd, first, at_fdcwd, second, rename_exchange) != 0:
        sys.exit("renameat2: " + os.strerror(ctypes.get_errno()))
    swaps += 1
SWAPPER
swapper=$!
boot 0 "[ScriptOutput] writers done" "
ThreadStart(function()
  local started = os.time()
  local n = 0
  Create('base.prop', false, true)
  while os.time() - started < $swap_seconds do
    for i = 1, 10 do
      n = n + 1
      SceneCreate('swap/s' .. n, 'base.prop')
      SceneCreate('swap/new' .. n .. '/deeper/s', 'base.prop')
      Create('swap/p' .. n .. '.prop')
      Save('p' .. n .. '.prop')
      AnimationCreate('swap/a' .. n)
      LanguageCreateDatabase('swap/l' .. n)
      ResourceSaveManifest('swap/m' .. n .. '.manifest')
    end
    Yield()
  end
  print('writers done ' .. n)
  EngineQuit()
end)"
touch "$home/stop-swapping"
wait "$swapper" || fail "the link swapper stopped early"
rm -f "$home/stop-swapping"
leaked=$(find "$written" -mindepth 1 | wc -l)
made=$(find "$user/swap/" -mindepth 1 | wc -l)
echo "engine writers under link swapping: $made files and folders in the user folder, $leaked outside"
[ "$leaked" -eq 0 ] || fail "the engine's writers left $leaked files or folders outside the user folder: $(find "$written" -mindepth 1 | head -20)"
# Left alone, each writes where it is told.
boot 0 "[ScriptOutput] after swapping" "
Create('base.prop', false, true)
SceneCreate('swap/after', 'base.prop')
SceneCreate('swap/newafter/deeper/s', 'base.prop')
Create('swap/after.prop')
AnimationCreate('swap/after')
LanguageCreateDatabase('swap/after')
ResourceSaveManifest('swap/after.manifest')
print('after swapping')
EngineQuit()"
for made in after newafter/deeper/s after.prop after.anm after.langdb after.manifest; do
    [ -f "$user/swap/$made" ] || fail "left alone, a writer did not write $user/swap/$made: $output"
done
[ -z "$(find "$written" -mindepth 1)" ] || fail "a writer wrote outside the user folder after the swapping"
rm -rf "$user/swap" "$user/other"

# A boot script a script writes into the user folder never replaces the game's.
boot 0 "[ScriptOutput] module nil" "
local f = io.open('_boot.lua', 'w') f:write(\"print('planted') EngineQuit()\") f:close()
local g = io.open('planted.lua', 'w') g:write(\"print('planted module') return 1\") g:close()
print('module ' .. tostring(select(2, pcall(dofile, 'planted.lua')) == 1 or nil))
EngineQuit()"
[ -f "$user/_boot.lua" ] || fail "the user folder holds no planted boot script"
boot 0 "[ScriptOutput] the game's boot" "print(\"the game's boot\") pcall(require, 'planted') EngineQuit()"
case "$output" in
*planted*) fail "a script of the user folder ran: $output" ;;
esac

# The smaller holes of Lua's libraries: require probes no file outside the game, the environment
# stays the player's, an error a pcall catches writes nothing (one uncaught still does).
boot 0 "[ScriptOutput] require true" "
package.path = '/etc/?;$outside/?'
local a = string.gsub(select(2, pcall(require, 'secret.txt')), 'secret.txt', 'M')
local b = string.gsub(select(2, pcall(require, 'missing.txt')), 'missing.txt', 'M')
print('require ' .. tostring(a == b))
print('env ' .. tostring(os.getenv('HOME')))
for i = 1, 1000 do pcall(error, 'caught') end
error('uncaught once')
EngineQuit()"
for expected in "[ScriptOutput] env nil" "[ScriptError] uncaught once"; do
    case "$output" in
    *"$expected"*) ;;
    *) fail "the output lacks \"$expected\": $output" ;;
    esac
done
case "$output" in
*"[ScriptError] caught"*) fail "an error a pcall caught was written: $output" ;;
esac
# A date field past an int is refused, not overflowed.
boot 0 "[ScriptOutput] time field 'month' is out of range in date table" "
print('time ' .. tostring(select(2, pcall(os.time, {year = 2000, month = 2^31, day = 1}))))
EngineQuit()"

# The command line, and only it or the user's own file, gives the native calls back.
boot 0 "[ScriptOutput] ran true" "print('ran ' .. tostring(os.execute('touch $outside/executed') == 0)) EngineQuit()" \
    --allow-native-calls
[ -e "$outside/executed" ] || fail "--allow-native-calls did not give os.execute back"

[ "$failures" -eq 0 ]
