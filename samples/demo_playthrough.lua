-- An automated playthrough of the sample game. The boot script runs it when a copy of the game
-- folder holds it (the samples tests copy it in); it plays as a player would, through the
-- engine's own input queue: the cursor is moved over the screen and the left button clicked
-- (MouseClick), keys are queued to the input mapper. Run under --fixed-step, it replays the
-- same frames on any machine. "Key frame:" lines mark moments that hold still for a second,
-- where the window tests take their pictures.
--
-- In a window (the copy holds "playthrough_pointer.txt") the clicks go through the player's own
-- pointer instead: "Pointer: move to X, Y of W x H" asks the test to move it there (screen units
-- of the W x H picture), the playthrough waits until the cursor has followed, then "Pointer:
-- click" asks for a click of the left button, which it waits to reach the game.
--
-- The game boots three times: fresh (the lamp's Dialog 2.0 conversation, the hall, a save, the
-- way back, the load), from that save (F2: the classic dialog system, which starts the engine
-- again and loads), and in the classic system (the chair's dialog, Escape). The stage it
-- reached is kept in the game-logic properties, which the saves carry.
local Game = ...

local function Step(text)
    Print("Playthrough: " .. text)
end

-- Sleeps in steps of game time until test() holds; false after the limit.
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

local function Idle()
    return not Game.busy and Game.choices == nil and not (AgentExists("Hero") and PathAgentIsPathing("Hero"))
end

local kThroughPointer = FileExists("playthrough_pointer.txt")
-- The clicks that reached the game.
local clicks = 0
if kThroughPointer then
    local click = DemoClick
    DemoClick = function(event)
        clicks = clicks + 1
        return click(event)
    end
end

-- Whether the cursor is within two pixels of a point of the screen.
local function CursorAt(screen)
    local size = GetDeviceDimensions()
    local at = CursorGetPos()
    return math.abs(at.x - screen.x) * size.x <= 2 and math.abs(at.y - screen.y) * size.y <= 2
end

-- The cursor onto a point of the screen: through the player's pointer in a window.
local function MoveTo(screen)
    if not kThroughPointer then
        CursorSetPos({x = screen.x, y = screen.y})
        return
    end
    local size = GetDeviceDimensions()
    Print(string.format("Pointer: move to %.5f, %.5f of %d x %d", screen.x, screen.y, size.x, size.y))
    if not WaitFor(function() return CursorAt(screen) end, 120) then
        local at = CursorGetPos()
        Print(string.format("Playthrough: the cursor did not follow the pointer (at %.4f, %.4f)", at.x, at.y))
    end
end

-- The click reaches the game in a later frame, at wherever the cursor is then: wait for it.
local function Click()
    Sleep(0.1)
    if kThroughPointer then
        local before = clicks
        Print("Pointer: click")
        if not WaitFor(function() return clicks > before end, 120) then
            Print("Playthrough: the pointer's click did not reach the game")
        end
    else
        MouseClick()
    end
    Sleep(0.2)
end

-- A point of the room, as its camera shows it.
local function ClickPoint(point)
    local camera = SceneGetCamera(Game.room)
    local screen = CameraGetScreenPosFromWorldPos(camera, point)
    if screen ~= nil then
        MoveTo(screen)
    end
    Click()
end

-- The middle of the thing's selection box.
local function ClickAgent(name)
    local screen = AgentGetSelectionScreenPos(name)
    if screen ~= nil then
        MoveTo(screen)
    end
    Click()
end

-- The stage reached, in the game-logic properties (saved with the game).
local function Stage()
    local logic = GameLogicGet()
    return PropertyExists(logic, "Playthrough Stage") and PropertyGet(logic, "Playthrough Stage") or 1
end

local function SetStage(stage)
    local logic = GameLogicGet()
    if PropertyExists(logic, "Playthrough Stage") then
        PropertySet(logic, "Playthrough Stage", stage)
    else
        PropertyCreate(logic, "Playthrough Stage", "int", stage)
    end
end

local function Key(code)
    InputMapperQueueEvent(code, 0)
end

-- Points of the hall at several distances from its camera, on surfaces the character does not
-- stand before: the window test checks the haze there.
local kHazePoints = {
    {"the painting", {x = 0, y = 1.5, z = 2.97}},
    {"the back wall", {x = -1.0, y = 2.6, z = 2.99}},
    {"the wall above the door", {x = 1.49, y = 2.8, z = 1.8}},
    {"the crate", {x = -1.0, y = 0.3, z = 2.14}},
    {"the floor", {x = -0.5, y = 0, z = 1.2}},
    {"the near floor", {x = -0.9, y = 0, z = 0}},
}

-- Where each point is on the screen and how far it is from the camera's eye: "Haze: name at x,
-- y, d units away".
local function PrintHazePoints()
    local camera = SceneGetCamera("demo_hall")
    if camera == nil then
        return
    end
    local eye = AgentGetWorldPos(camera)
    for _, point in ipairs(kHazePoints) do
        local at = point[2]
        local screen = CameraGetScreenPosFromWorldPos(camera, at)
        if screen ~= nil then
            local distance = math.sqrt((at.x - eye.x) ^ 2 + (at.y - eye.y) ^ 2 + (at.z - eye.z) ^ 2)
            Print(string.format("Haze: %s at %.4f, %.4f, %.3f units away", point[1], screen.x, screen.y, distance))
        end
    end
end

-- Where the window's sky is on the screen, "Window: left, top, right, bottom" (its pane, 1.2 x 0.9
-- around the window's place: the ends of its middle row, the top and bottom of its corners),
-- and how far its clouds have drifted, "Sky: moved u" (the share of the sky's width its drift,
-- looping, has moved it).
local function PrintWindow()
    local camera = SceneGetCamera(Game.room)
    local at = AgentGetWorldPos("Window")
    if camera == nil or at == nil then
        return
    end
    local function Screen(dx, dy)
        return CameraGetScreenPosFromWorldPos(camera, {x = at.x + dx, y = at.y + dy, z = at.z})
    end
    local left, right = Screen(0.6, 0), Screen(-0.6, 0)
    local top, bottom = 1, 0
    for _, corner in ipairs({{-0.6, -0.45}, {0.6, -0.45}, {-0.6, 0.45}, {0.6, 0.45}}) do
        local screen = Screen(corner[1], corner[2])
        if screen == nil or left == nil or right == nil then
            return
        end
        top, bottom = math.min(top, screen.y), math.max(bottom, screen.y)
    end
    Print(string.format("Window: %.4f, %.4f, %.4f, %.4f", math.min(left.x, right.x), top, math.max(left.x, right.x),
        bottom))
    if Game.sky ~= nil then
        Print(string.format("Sky: moved %.4f", ControllerGetTime(Game.sky) / ControllerGetLength(Game.sky)))
    end
end

-- The scene settles for a second (a room just opened is drawn, the camera has turned), then
-- stands nearly still for forty frames: game time crawls, so whenever the picture is taken it
-- shows the same moment.
local function KeyFrame(name)
    Sleep(1)
    SetTimeScale(0.001)
    -- The television's film runs on the clock of the machine: the window test looks for it there
    -- and leaves it out of the comparison with the reference picture.
    if Game.room == "demo_room" and AgentExists("Screen") then
        local screen = AgentGetSelectionScreenPos("Screen")
        if screen ~= nil then
            Print(string.format("Television: %.3f, %.3f", screen.x, screen.y))
        end
    end
    -- Where the clouds are at a key frame hangs on how long the waits for the pointer took: the
    -- window test leaves the sky out of the comparison with the reference pictures and checks
    -- its drift between the sky's own two pictures.
    if Game.room == "demo_room" and AgentExists("Window") then
        PrintWindow()
    end
    if Game.room == "demo_hall" then
        PrintHazePoints()
    end
    Print("Key frame: " .. name)
    for _ = 1, 40 do
        Yield()
    end
    SetTimeScale(1)
end

local kKeyOne = 0x31
local kKeyF2 = 0x71
local kKeyF5 = 0x74
local kKeyF9 = 0x78
local kKeyEscape = 0x1B

local function FirstPart()
    WaitFor(function() return Game.room == "demo_room" and Idle() end, 5)
    KeyFrame("the reading room")
    -- The clouds drift across the window: the sky twice, three seconds of drift apart.
    KeyFrame("the sky in the window")
    Sleep(2)
    KeyFrame("the sky a little later")

    Step("click the floor")
    ClickPoint({x = -0.5, y = 0, z = 0.2})
    WaitFor(Idle, 10)

    Step("click the lamp")
    ClickAgent("Lamp")
    -- The greeting's three lines show one at a time: the picture is taken during the second.
    local function LampSpeaks()
        return Game.subtitle ~= nil and string.find(Game.subtitle, "Lamp: ", 1, true) == 1
    end
    if WaitFor(function() return LampSpeaks() or Game.choices ~= nil end, 20) and LampSpeaks() then
        KeyFrame("the lamp's greeting")
    end
    WaitFor(function() return Game.choices ~= nil or Idle() end, 20)
    if Game.choices ~= nil then
        KeyFrame("the lamp's choices")
        Step("click the first answer")
        local answers = AgentGetScreenPos("ChoiceText")
        MoveTo({x = answers.x, y = answers.y - 0.015})
        Click()
        WaitFor(Idle, 20)
        KeyFrame("the lamp is lit")
    end

    -- The character remarks on the television's old film, and the room is tinted sepia while
    -- the line plays: one picture during the line, one once it is over and the tint is gone.
    Step("click the television")
    ClickAgent("Screen")
    local function FilmRemark()
        return Game.subtitle ~= nil and string.find(Game.subtitle, "old film", 1, true) ~= nil
    end
    if WaitFor(FilmRemark, 20) then
        KeyFrame("the old film")
    end
    WaitFor(Idle, 20)
    KeyFrame("after the old film")

    Step("click the chair")
    ClickAgent("Chair")
    Sleep(0.5)
    WaitFor(function() return Game.choices ~= nil or Idle() end, 20)
    if Game.choices ~= nil then
        Step("choose the first answer")
        Key(kKeyOne)
        WaitFor(Idle, 20)
    end

    Step("walk through the door")
    ClickAgent("Door")
    WaitFor(function() return Game.room == "demo_hall" and Idle() end, 20)
    KeyFrame("the hall")
    -- The haze is checked against the hall as it looks without it: its fog is off for a moment.
    AgentSetProperty("demo_hall", "Fog Enabled", false)
    KeyFrame("the hall without its haze")
    AgentSetProperty("demo_hall", "Fog Enabled", true)

    Step("save")
    SetStage(2)
    Key(kKeyF5)
    Sleep(0.5)

    Step("back to the reading room")
    ClickAgent("HallDoor")
    WaitFor(function() return Game.room == "demo_room" and Idle() end, 20)

    Step("load the save")
    Key(kKeyF9)
end

-- After the load the game boots again: back in the hall with the lamp lit; then F2.
local function SecondPart()
    WaitFor(function() return Game.room ~= nil and Idle() end, 5)
    KeyFrame("after loading")
    Step("switch to the classic dialogs")
    SetStage(3)
    Key(kKeyF2)
end

-- The classic system, back in the hall from the switch's save: a remark about the crate, the
-- chair's dialog, then Escape.
local function ThirdPart()
    WaitFor(function() return Game.room ~= nil and Idle() end, 5)
    -- A line spoken in the hall rings on in its reverb: the playthrough keeps still after it.
    Step("click the crate in the hall")
    ClickAgent("HallCrate")
    Sleep(0.5)
    WaitFor(Idle, 20)
    Sleep(2)
    Step("back to the reading room")
    ClickAgent("HallDoor")
    WaitFor(function() return Game.room == "demo_room" and Idle() end, 20)
    -- The room's camera takes a moment to come to the character.
    Sleep(0.5)
    Step("click the chair")
    ClickAgent("Chair")
    Sleep(0.5)
    WaitFor(function() return Game.choices ~= nil or Idle() end, 20)
    if Game.choices ~= nil then
        KeyFrame("the chair's choices")
        Step("choose the first answer")
        Key(kKeyOne)
        WaitFor(Idle, 20)
    end
    Step("quit")
    Key(kKeyEscape)
end

-- A room's walk boxes answer in the frame the room sets them: on entering the reading room, the
-- floor's east edge (x = 3) for a walker half a unit wide.
local roomOpened = DemoRoomOpened
function DemoRoomOpened(...)
    roomOpened(...)
    if Game.room == "demo_room" then
        local at = WalkBoxesPosOnWalkBoxes({x = 2.9, y = 0, z = 0}, 0.5)
        Print(string.format("Playthrough: floor of the reading room ends at %.1f, %.1f, %.1f", at.x, at.y, at.z))
    end
end

local stages = {FirstPart, SecondPart, ThirdPart}
ThreadStart(stages[loaded and Stage() or 1] or FirstPart)
