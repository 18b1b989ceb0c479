-- The game's side of the view test (view_test.py), which copies it into a copy of the game as its
-- demo_playthrough.lua. It plays nothing: it shows the test two things of the renderer and says
-- where to look, holding still while the test takes each picture ("View: NAME").
--   The reading room at render quality 2, where the tint is one quad laid over the picture: as
--   it is, with "After Effects Enabled" alone, with "FX Color Enabled" as well, with the tint
--   switched off again, and with the after effects switched off under the tint.
--   The hall's floor, whose set carries a triangle octree, from a camera of its own turned step by
--   step toward the wall: before each picture the middles of neighbouring light and dark tiles in
--   view ("View: tiles at X, Y and X, Y", fractions of the picture).
-- Then Escape ends the game.
local Game = ...

local function WaitFor(test, seconds)
    local waited = 0
    while not test() do
        if waited >= seconds then
            return false
        end
        Sleep(0.1)
        waited = waited + 0.1
    end
    return true
end

-- The scene settles, then stands nearly still for forty frames while the test takes its picture.
local function Still(name)
    Sleep(1)
    SetTimeScale(0.001)
    if Game.room == "demo_room" and AgentExists("Screen") then
        local screen = AgentGetSelectionScreenPos("Screen")
        if screen ~= nil then
            Print(string.format("Television: %.3f, %.3f", screen.x, screen.y))
        end
    end
    Print("View: " .. name)
    for _ = 1, 40 do
        Yield()
    end
    SetTimeScale(1)
end

local function TintAtLowQuality()
    local quality = RenderGetCurQualityLevel()
    RenderSetCurQualityLevel(2)
    Still("low quality")
    AgentSetProperty("demo_room", "After Effects Enabled", true)
    Still("low quality, after effects without the tint")
    AgentSetProperty("demo_room", "FX Color Enabled", true)
    Still("low quality, tinted")
    AgentSetProperty("demo_room", "FX Color Enabled", false)
    Still("low quality, the tint switched off")
    AgentSetProperty("demo_room", "FX Color Enabled", true)
    AgentSetProperty("demo_room", "After Effects Enabled", false)
    Still("low quality, the after effects switched off")
    AgentSetProperty("demo_room", "FX Color Enabled", false)
    RenderSetCurQualityLevel(quality)
end

-- The floor's tiles are half a unit square, light and dark in turn: at world (x, z) the texture
-- is at u = z + 6, v = 1.5 - x (one repeat a unit), light where the halves of u and v agree.
-- Pairs of tile middles side by side along x, light first, clear of the crate at the far end.
local kTilePairs = {}
for _, z in ipairs({-2.75, -1.75, -0.75, 0.25, 1.25}) do
    for _, x in ipairs({-0.75, 0.25, 1.25}) do
        -- z - floor(z) is 0.25 and 1.5 - x leaves 0.25: both halves agree, a light tile; the
        -- tile at x - 0.5 is dark.
        table.insert(kTilePairs, {{x = x, y = 0, z = z}, {x = x - 0.5, y = 0, z = z}})
    end
end

local function OnPicture(screen)
    return screen ~= nil and screen.z > 0 and screen.x > 0.02 and screen.x < 0.98 and screen.y > 0.02 and
               screen.y < 0.98
end

local function SayTiles(camera)
    for _, pair in ipairs(kTilePairs) do
        local light = CameraGetScreenPosFromWorldPos(camera, pair[1])
        local dark = CameraGetScreenPosFromWorldPos(camera, pair[2])
        if OnPicture(light) and OnPicture(dark) then
            Print(string.format("View: tiles at %.4f, %.4f and %.4f, %.4f", light.x, light.y, dark.x, dark.y))
        end
    end
end

local function TheHallsFloor()
    -- As the door opens it.
    Game.enteredByDoor = true
    SceneOpen("demo_hall", "DemoRoomOpened")
    WaitFor(function() return Game.room == "demo_hall" and not Game.busy end, 60)
    -- The tiles as they are: no haze, nobody standing on them.
    AgentSetProperty("demo_hall", "Fog Enabled", false)
    AgentHide("Hero", true)
    AgentCreate("ViewCam", "module_camera.prop", {x = 0, y = 1.6, z = -4.5}, {x = 28, y = 0, z = 0}, "demo_hall")
    CameraPush("ViewCam")
    for _, yaw in ipairs({0, 15, 30, 45}) do
        AgentSetRot("ViewCam", {x = 28, y = yaw, z = 0})
        Sleep(0.2)
        SayTiles("ViewCam")
        Still("the hall's floor turned " .. yaw .. " degrees")
    end
end

local function Run()
    WaitFor(function() return Game.room == "demo_room" and not Game.busy end, 60)
    local size = GetDeviceDimensions()
    Print(string.format("View: the picture is %d x %d", size.x, size.y))
    TintAtLowQuality()
    TheHallsFloor()
    Print("View: done")
    InputMapperQueueEvent(0x1B, 0)
end

ThreadStart(Run)
