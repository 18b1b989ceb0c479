-- The game's side of the pointer test (pointer_test.py), which copies it into a copy of the game
-- as its demo_playthrough.lua: the player's pointer is moved and clicked by the X server, not by
-- the engine's own queue. This script only says where things are and waits for the test's key
-- presses (P) between steps:
--   "Pointer test: ready W H": the picture is W x H and settled; "Pointer target: NAME X Y" lines
--   follow, X and Y in screen units (0..1 of the picture), NAME a thing or "floor";
--   after a P: the cursor is put at (0.25, 0.75) with CursorSetPos ("Pointer test: placed"), so
--   the test can see the user's pointer moved there;
--   after another P: the picture's size is waited for to change (the test resized the window),
--   and everything is said again.
-- Escape ends the game as it always does.
local Game = ...

local kKeyP = 0x50
-- A point of the reading room's floor, clear of the things in it.
local kFloor = {x = -0.5, y = 0, z = 0.2}

local function WaitFor(test, seconds)
    local waited = 0
    while not test() do
        if waited >= seconds then
            return false
        end
        Sleep(0.05)
        waited = waited + 0.05
    end
    return true
end

local function Size()
    local size = GetDeviceDimensions()
    return size.x, size.y
end

local function SayTargets()
    local width, height = Size()
    Print(string.format("Pointer test: ready %d %d", width, height))
    for _, name in ipairs({"Lamp", "Chair", "Door"}) do
        local screen = AgentGetSelectionScreenPos(name)
        if screen ~= nil then
            Print(string.format("Pointer target: %s %.5f %.5f", name, screen.x, screen.y))
        end
    end
    local screen = CameraGetScreenPosFromWorldPos(SceneGetCamera(Game.room), kFloor)
    if screen ~= nil then
        Print(string.format("Pointer target: floor %.5f %.5f", screen.x, screen.y))
    end
end

local function WaitForKey()
    -- A press is remembered until it is asked for: one press, one step.
    WaitFor(function() return InputPCIsVKeyPressed(kKeyP) end, 100000)
end

local function Run()
    FullScreen(FileExists("pointer_full_screen.txt"))
    Print("Pointer test: full screen " .. tostring(IsFullScreen()))
    WaitFor(function() return Game.room == "demo_room" and not Game.busy end, 60)
    -- The new display mode and the room's camera settle.
    Sleep(1)
    while true do
        SayTargets()
        WaitForKey()
        CursorSetPos({x = 0.25, y = 0.75})
        Sleep(0.5)
        Print("Pointer test: placed 0.25 0.75")
        WaitForKey()
        local width, height = Size()
        WaitFor(function()
            local w, h = Size()
            return w ~= width or h ~= height
        end, 20)
        Sleep(1)
    end
end

ThreadStart(Run)
