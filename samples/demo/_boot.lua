-- The sample game: a reading room and a hall. The player clicks the floor to walk there, clicks
-- things to use them (the lamp talks through Dialog 2.0, the chair through the classic dialog
-- system, the crate, the television and the painting get a remark, the doors lead to the other
-- room), chooses answers with the mouse or the keys 1 and 2, saves with F5, loads the last save
-- with F9, switches the dialog system with F2 and quits with Escape. Every line spoken is shown
-- as a subtitle and written to the console, so a run can be followed in a terminal too.

GameSetName("Quillfen Demo")

local Game = {
    room = nil,        -- the scene the character is in
    busy = false,      -- the character is on its way to do something, or talking
    choices = nil,     -- the answers on screen: {texts..., pick = function(n)}
    ambience = nil,    -- the room's loop
    walk = nil,        -- the controller of the current walk
    subtitle = nil,    -- the line on screen
    subtitleId = nil,  -- its subtitle's id
    sky = nil,         -- the controller of the clouds' drift in the reading room's window
}

-- Where each room keeps its floor, its camera and its loop, and where the character stands
-- when it comes in through the door.
local Rooms = {
    demo_room = {name = "the reading room", walkBoxes = "demo_room.wbox", camera = "Camera",
                 loop = "demo_room_loop.wav", entry = {x = -1.4, y = 0, z = 0}},
    demo_hall = {name = "the hall", walkBoxes = "demo_hall.wbox", camera = "HallCamera",
                 loop = "demo_hall_loop.wav", entry = {x = 0.9, y = 0, z = 0}},
}

-- What the console calls each thing.
local Names = {
    Lamp = "lamp", Chair = "chair", Crate = "crate", HallCrate = "crate", Screen = "television",
    Painting = "painting", Door = "door", HallDoor = "door",
}

-- Where the character stands to use each thing.
local UseSpots = {
    Lamp = {x = 1.6, y = 0, z = 1.3},
    Chair = {x = -0.7, y = 0, z = 1.1},
    Crate = {x = 0.3, y = 0, z = 1.4},
    Screen = {x = 0.5, y = 0, z = 1.5},
    Door = {x = -1.5, y = 0, z = 0},
    HallDoor = {x = 1.0, y = 0, z = 0},
    Painting = {x = 0, y = 0, z = 2.2},
    HallCrate = {x = -0.6, y = 0, z = 1.8},
}

local function Say(text)
    Print(text)
end

-- The game's state lives in the game-logic properties, which save games keep.
local function Logic(key, default)
    local logic = GameLogicGet()
    if not PropertyExists(logic, key) then
        return default
    end
    return PropertyGet(logic, key)
end

local function SetLogic(key, kind, value)
    local logic = GameLogicGet()
    if not PropertyExists(logic, key) then
        PropertyCreate(logic, key, kind, value)
    else
        PropertySet(logic, key, value)
    end
end

-- A coordinate as the console shows it: one decimal.
local function Round(value)
    return string.format("%.1f", value)
end

-- The overlay: rollover text at the top, subtitles at the bottom, answers above them.
local function ShowText(agent, text)
    if AgentExists(agent) then
        TextSet(agent, text)
    end
end

local function ShowChoices(texts, pick)
    local lines = {}
    for i, text in ipairs(texts) do
        lines[i] = i .. ". " .. text
    end
    Game.choices = {texts = texts, pick = pick}
    ShowText("ChoiceText", table.concat(lines, "\n"))
    Say("Choices: " .. table.concat(lines, " / "))
end

local function Choose(n)
    local choices = Game.choices
    if choices == nil or choices.texts[n] == nil then
        return
    end
    Game.choices = nil
    ShowText("ChoiceText", "")
    Say("Chose " .. n .. ": " .. choices.texts[n])
    choices.pick(n)
end

function DemoChooseFirst()
    Choose(1)
end

function DemoChooseSecond()
    Choose(2)
end

-- Subtitles: every spoken line shows at the bottom while it plays. When one line gives way to
-- the next in the same frame, the next may come before the last one goes: only the line shown
-- is taken away.
function DemoSubtitleShown(id)
    local line = SubtitleGetPrefix(id) .. ": " .. SubtitleGetText(id)
    ShowText("SubtitleText", line)
    Game.subtitle = line
    Game.subtitleId = id
    Say("Subtitle: " .. line)
end

function DemoSubtitleGone(id)
    if id ~= Game.subtitleId then
        return
    end
    ShowText("SubtitleText", "")
    Game.subtitle = nil
    Game.subtitleId = nil
end

function DemoSkipLine()
    AdvanceActiveSubtitles()
end

-- Rollover: the cursor changes over things and their name shows at the top.
function DemoRolledOn(agent)
    local text = RolloverGetText(agent)
    if text ~= nil then
        ShowText("RolloverText", text)
        CursorSet("demo_cursor_use.prop")
        Say("Rollover: " .. AgentGetName(agent) .. ": " .. text)
    end
end

function DemoRolledOff(agent)
    ShowText("RolloverText", "")
    CursorSet("demo_cursor.prop")
end

-- Talking ----------------------------------------------------------------------------------

local function EndConversation()
    Game.busy = false
    Game.choices = nil
    ShowText("ChoiceText", "")
end

-- The lamp's Dialog 2.0 conversation: its choices come through the choices-available callback;
-- the first answer runs the dialog's script node, which switches the lamp on.
function DemoDlgChoices(id)
    local offered = DlgGetChoices(id)
    local texts = {}
    for i, choice in ipairs(offered) do
        texts[i] = choice["First Line"]
    end
    ShowChoices(texts, function(n)
        DlgSelectChoice(id, offered[n]["Choice ID"])
    end)
end

function DemoDlgEnded(id)
    if id == Game.lampTalk then
        Game.lampTalk = nil
        Say("The lamp's conversation is over")
        EndConversation()
    end
end

local function ApplyLamp(lit)
    if AgentExists("Lamp") then
        AgentSetProperty("Lamp", "Lamp On", lit)
    end
    if AgentExists("LampLight") then
        AgentSetProperty("LampLight", "Light Turned On", lit)
    end
    -- The bulb's shadow light: the character's shadow on the floor while the lamp is on.
    if AgentExists("LampShadow") then
        AgentSetProperty("LampShadow", "Light Turned On", lit)
    end
end

-- The chime rings in the room's reverb: a sound a script starts has no scene until it is given one.
local function Chime()
    local chime = SoundPlay("demo_chime.wav")
    if chime ~= nil and Game.room ~= nil then
        ControllerSetScene(chime, Game.room)
    end
end

function DemoLampLit()
    SetLogic("Demo Lamp Lit", "bool", true)
    ApplyLamp(true)
    Chime()
    Say("The lamp is lit")
end

-- The chair's classic dialog: its items are the answers.
function DemoDialogChoices(id)
    local texts = {}
    for i = 1, DialogGetNumChoices(id) do
        texts[i] = DialogGetChoiceDispText(id, i)
    end
    ShowChoices(texts, function(n)
        DialogSelectChoice(id, n)
    end)
end

function DemoDialogEnded(id)
    Say("The chair's conversation is over")
    EndConversation()
end

-- A remark of the character: in the Dialog 2.0 game a chain of the remarks dialog, in the
-- classic game a chore that speaks the line of the game's language database.
local function Remark(chain, chore)
    if DlgIs20SystemEnabled() then
        DlgRunAndWait("demo_remarks", chain)
    else
        ChorePlayAndWait(chore)
    end
    Game.busy = false
end

-- The television's old film brings back old times: the room takes a sepia tint while the
-- character remarks on it.
local function Remember(chain, chore)
    AgentSetProperty("demo_room", "After Effects Enabled", true)
    AgentSetProperty("demo_room", "FX Color Enabled", true)
    Remark(chain, chore)
    AgentSetProperty("demo_room", "FX Color Enabled", false)
    AgentSetProperty("demo_room", "After Effects Enabled", false)
end

local function TalkToLamp()
    if not DlgIs20SystemEnabled() then
        Remark(nil, "demo_say_10")
        return
    end
    Say("Talking to the lamp (Dialog 2.0)")
    Game.lampTalk = DlgRun("demo_lamp", "start")
    if Game.lampTalk == nil or Game.lampTalk < 0 then
        Say("The lamp's conversation did not start")
        EndConversation()
    end
end

local function TalkToChair()
    if DlgIs20SystemEnabled() then
        -- The classic manager does not update while Dialog 2.0 runs the game's dialogs.
        Remark("chair", nil)
        return
    end
    Say("Talking to the chair (classic dialog)")
    local talk = DialogRun("demo_chair", "chair_talk")
    if talk == nil or talk < 0 then
        Say("The chair's conversation did not start")
        EndConversation()
    end
end

-- Walking and using ---------------------------------------------------------------------------

local function Hero()
    return AgentFind("Hero")
end

-- Walks to the point and waits there; false when no path was found.
local function WalkTo(point)
    local hero = Hero()
    if hero == nil then
        return false
    end
    local walk = PathAgentTo(hero, point)
    if walk == nil then
        return false
    end
    Game.walk = walk
    ControllerWait(walk)
    Game.walk = nil
    return true
end

local OpenRoom

local Actions = {
    Lamp = TalkToLamp,
    Chair = TalkToChair,
    Crate = function() Remark("crate", "demo_say_7") end,
    HallCrate = function() Remark("crate", "demo_say_7") end,
    Screen = function() Remember("screen", "demo_say_8") end,
    Painting = function() Remark("painting", "demo_say_9") end,
    Door = function() OpenRoom("demo_hall", true) end,
    HallDoor = function() OpenRoom("demo_room", true) end,
}

local function Use(name)
    Game.busy = true
    Say("Walking to the " .. Names[name])
    local spot = UseSpots[name]
    if spot ~= nil then
        WalkTo(spot)
    end
    local hero = Hero()
    if hero ~= nil and AgentExists(name) then
        PathAgentFaceAgent(hero, name)
    end
    Actions[name]()
end

-- A player who has not clicked for a while gets a hint.
local function HintWhenIdle()
    Sleep(6)
    if not Game.clicked then
        Say("Hint: click the lamp to talk to it, or the door to see the hall")
    end
end

function DemoClick(event)
    Game.clicked = true
    if Game.choices ~= nil then
        -- Answers are clicked by their line: the text's anchor lies between the two.
        local anchor = AgentGetScreenPos("ChoiceText")
        Choose((anchor == nil or event.y < anchor.y) and 1 or 2)
        return
    end
    if Game.busy then
        return
    end
    local name = event.agentName
    if name ~= nil and Actions[name] ~= nil then
        ThreadStart(Use, name)
        return
    end
    local room = Rooms[Game.room]
    if room == nil then
        return
    end
    local point = WalkBoxesGetClickPos(room.walkBoxes)
    if point ~= nil and (point.x ~= 0 or point.y ~= 0 or point.z ~= 0) then
        Say("Walking to " .. Round(point.x) .. ", " .. Round(point.z))
        local hero = Hero()
        if hero ~= nil then
            Game.walk = PathAgentTo(hero, point)
        end
    end
end

function DemoLook(event)
    if event.agentName ~= nil then
        local text = RolloverGetText(event.agentName)
        if text ~= nil then
            Say("That is " .. string.lower(text))
        end
    end
end

-- Rooms ------------------------------------------------------------------------------------

-- Opening a room closes the other scenes; the overlay comes back on top of it.
OpenRoom = function(scene, throughDoor)
    Game.enteredByDoor = throughDoor
    Say("Opening " .. Rooms[scene].name)
    SceneOpen(scene, "DemoRoomOpened")
end

local function PlayAmbience(loop)
    if Game.ambience ~= nil then
        ControllerStop(Game.ambience)
    end
    Game.ambience = SoundPlay(loop)
    if Game.ambience ~= nil then
        ControllerSetLooping(Game.ambience, true)
    end
end

function DemoOverlayAdded()
    CameraPush("UICamera")
    ShowText("HintText", "Click: walk, use. 1, 2: answer. F5 save, F9 load, Esc quit.")
    ShowText("RolloverText", "")
    ShowText("SubtitleText", "")
    ShowText("ChoiceText", "")
end

function DemoRoomOpened()
    local scene = SceneGetActiveSceneNames()[1]
    local room = Rooms[scene]
    Game.room = scene
    Game.walk = nil
    CameraPush(room.camera)
    SceneSetWalkBoxes(scene, room.walkBoxes)
    local hero = Hero()
    if hero ~= nil then
        AgentSetProperty(hero, "Walk Animator - Walk Boxes", room.walkBoxes)
        if Game.enteredByDoor then
            AgentSetWorldPos(hero, room.entry)
        elseif Game.restoreAt ~= nil then
            AgentSetWorldPos(hero, Game.restoreAt)
            Game.restoreAt = nil
        end
    end
    SetLogic("Demo Room", "string", scene)
    if scene == "demo_room" then
        ApplyLamp(Logic("Demo Lamp Lit", false))
        AgentSetProperty("Screen", "Movie playing", true)
        -- The clouds drift across the window's sky, round and round.
        Game.sky = PlayAnimationLooping("Window", "demo_sky_drift.anm")
    end
    PlayAmbience(room.loop)
    SceneAdd("demo_ui", "DemoOverlayAdded")
    Game.busy = false
    local at = hero ~= nil and AgentGetWorldPos(hero) or {x = 0, z = 0}
    Say("Entered " .. room.name .. " at " .. Round(at.x) .. ", " .. Round(at.z) .. "; the lamp is lit: " ..
        tostring(Logic("Demo Lamp Lit", false)))
    if not Game.chimed then
        Game.chimed = true
        Chime()
    end
end

-- Saving and loading -------------------------------------------------------------------------

local function StoreHeroPlace()
    local hero = Hero()
    if hero ~= nil then
        local at = AgentGetWorldPos(hero)
        SetLogic("Demo Hero X", "float", at.x)
        SetLogic("Demo Hero Z", "float", at.z)
    end
end

local function DisplayPath(name)
    return (FileGetUserDirectory() .. "/" .. name):gsub("\\", "/"):gsub("//+", "/")
end

function DemoSave()
    if Game.busy or Game.choices ~= nil then
        Say("Not now: the game saves between conversations and walks")
        return
    end
    StoreHeroPlace()
    local saved = SaveGameIncremental("demo")
    if saved == "" then
        Say("The game could not be saved")
        return
    end
    RegistrySetValue("demo", "Last Save", saved)
    Say("Saved the game to " .. DisplayPath(saved))
    Chime()
end

function DemoLoad()
    local saved = RegistryGetValue("demo", "Last Save")
    if saved == nil or saved == "" or saved == 0 then
        Say("There is no save to load yet: F5 saves")
        return
    end
    Say("Loading " .. DisplayPath(saved))
    LoadGame(saved)
end

-- F2: the other dialog system. One start of the engine runs one of them (the classic manager
-- stands still while Dialog 2.0 is on, and Dialog 2.0's manager is made only at a start that has
-- it on), so the game saves, asks for the other in the preferences (which keep it for later
-- starts too), starts the engine again and loads the save.
function DemoSwitchDialogs()
    if Game.busy or Game.choices ~= nil then
        Say("Not now: the dialog system changes between conversations and walks")
        return
    end
    StoreHeroPlace()
    local toDialog2 = not DlgIs20SystemEnabled()
    local saved = SaveGame("demo_switch")
    if saved == nil then
        Say("The game could not be saved: the dialog system stays")
        return
    end
    RegistrySetValue("demo", "Switch Save", saved)
    PropertyCreate(GetPreferences(), "Enable Dialog System 2.0", "bool", toDialog2)
    SetResetUserBit(1, true)
    Say("Switching to " .. (toDialog2 and "Dialog 2.0" or "the classic dialogs") .. ": the engine starts again")
    ResetSystemHardware()
end

function DemoQuit()
    Say("Goodbye")
    EngineQuit()
end

-- Start ------------------------------------------------------------------------------------

InputMapperActivate("demo_keys.imap")
CursorSet("demo_cursor.prop")
CursorHide(false)
RolloverSetRolledOnCallback("DemoRolledOn")
RolloverSetRolledOffCallback("DemoRolledOff")
SubtitleSetCreateCallback("DemoSubtitleShown")
SubtitleSetDestroyCallback("DemoSubtitleGone")
DlgAddCallbackChoicesAvailable("DemoDlgChoices")
DlgAddCallbackDialogEnd("DemoDlgEnded")
DialogUISetNewChoiceCallback("DemoDialogChoices")
DialogUISetDlgEndCallback("DemoDialogEnded")

if GetResetUserBit(1) then
    -- Started again to switch the dialog system: the save made before it takes the game back.
    SetResetUserBit(1, false)
    local saved = RegistryGetValue("demo", "Switch Save")
    Say("Now with " .. (DlgIs20SystemEnabled() and "Dialog 2.0" or "the classic dialogs") .. "; loading " ..
        DisplayPath(saved))
    LoadGame(saved)
    return
end

if loaded then
    -- The engine booted again from a save: back to the room and the place it keeps.
    Game.restoreAt = {x = Logic("Demo Hero X", 0.5), y = 0, z = Logic("Demo Hero Z", -1)}
    Say("Loaded the save: back in " .. Rooms[Logic("Demo Room", "demo_room")].name)
else
    Say("Welcome to the Quillfen demo (" .. (DlgIs20SystemEnabled() and "Dialog 2.0" or "classic dialogs") ..
        "). Click to walk and use things; 1 and 2 answer; F5 saves, F9 loads, Escape quits.")
end
OpenRoom(Logic("Demo Room", "demo_room"), false)
if not loaded then
    ThreadStart(HintWhenIdle)
end

-- A copy of the game that holds a playthrough plays itself (the tests' automated run).
if FileExists("demo_playthrough.lua") then
    local playthrough = loadfile("demo_playthrough.lua")
    if playthrough ~= nil then
        playthrough(Game)
    end
end
