-- The sample game's boot script: the first script the engine runs. It greets, restarts the
-- engine once through the reset exit (the window and the render device stay), and on the
-- second boot starts a script thread that sleeps a quarter of a second of game time, then quits.

local greeting = "Hello from the quillfen sample game"

local function Greet(name)
    print(greeting .. ", " .. name .. "!")
end

-- Runs as a script thread: Sleep suspends it, and a later frame's thread pass resumes it.
local function Nap(seconds)
    Print("A script thread sleeps for " .. seconds .. " seconds")
    Sleep(seconds)
    Print("The script thread woke after its sleep; quitting")
    EngineQuit()
end

-- The clock and the dice: the engine's generator replays from its seed, for RandomInt and
-- Lua's math.random alike.
local function RollDice()
    RandomSeed(1)
    local rolls = {}
    for i = 1, 6 do
        rolls[i] = RandomInt(1, 6)
    end
    Print("Dice after seed 1: " .. table.concat(rolls, ","))
    math.randomseed(1)
    Print("math.random agrees: " .. math.random(1, 6) .. ", then RandomInt " .. RandomInt(1, 6))
    Print("Frame " .. GetFrameNumber() .. " advanced game time by " .. GetFrameTime() .. " s")
end

GameSetName("quillfen demo")
Greet("player")
if GetResetUserBit(0) then
    Print("Booted again after the restart (reset code " .. GetResetCode() .. ") as \"" ..
          GameGetFriendlyName() .. "\"")
    RollDice()
    local nap = ThreadStart(Nap, 0.25)
    Print("The thread is a " .. TypeName(nap))
else
    print("First boot of \"" .. GameGetFriendlyName() .. "\": restarting the engine once")
    SetResetUserBit(0, true)
    ResetSystemHardware()
end
