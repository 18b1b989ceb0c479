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

GameSetName("quillfen demo")
Greet("player")
if GetResetUserBit(0) then
    Print("Booted again after the restart (reset code " .. GetResetCode() .. ") as \"" ..
          GameGetFriendlyName() .. "\"")
    local nap = ThreadStart(Nap, 0.25)
    Print("The thread is a " .. TypeName(nap))
else
    print("First boot of \"" .. GameGetFriendlyName() .. "\": restarting the engine once")
    SetResetUserBit(0, true)
    ResetSystemHardware()
end

-- Scenes: the reading room opens at the start of the next frame's scene step, which then runs
-- its command: the room's live agents and every agent it names.
function DemoRoomOpened()
    Print("The reading room is open with " .. #SceneGetAgents("demo_room") .. " live agents: " ..
          table.concat(SceneGetAgentNames("demo_room"), ", "))
end
SceneOpen("demo_room", "DemoRoomOpened")
