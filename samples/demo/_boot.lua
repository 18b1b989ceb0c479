-- The sample game's boot script: the first script the engine runs. It greets, restarts the
-- engine once through the reset exit (the window and the render device stay), and on the
-- second boot starts a script thread that plays a chore twice and one that sleeps half a second
-- of game time, then quits. Both boots open the reading room; on the second, an agent
-- is made in it, moved, turned and destroyed.

local greeting = "Hello from the quillfen sample game"

local function Greet(name)
    print(greeting .. ", " .. name .. "!")
end

-- Runs as a script thread: Sleep suspends it, and a later frame's thread pass resumes it.
local function Nap(seconds)
    Print("A script thread sleeps for " .. seconds .. " seconds")
    Sleep(seconds)
    Print("The script thread woke after its sleep; Tom is still there: " .. tostring(AgentExists("Tom")))
    ReportMovie()
    ReportNavCamera()
    Print("Quitting")
    EngineQuit()
end

-- Chores and their controllers: a script thread plays a chore, waits on its controller, then
-- plays it again and waits in the one call; each end wakes the thread in the frame it comes.
local function PlayDemoChore()
    local controller = ChorePlay("demo_nod")
    Print("A script thread plays the chore demo_nod (" .. ControllerGetLength(controller) ..
          " seconds, playing: " .. tostring(ControllerIsPlaying(controller)) .. ") and waits")
    ControllerWait(controller)
    ChorePlayAndWait("demo_nod", 50)
    Print("The chore demo_nod ended twice; the thread goes on")
end

-- Agents: Tom is made in the open reading room, moved, turned and handed to the room, which
-- deletes him in its next frame step.
local function ShowAgents()
    local tom = AgentCreate("Tom", "demo_lamp.prop", {x = 1, y = 0, z = 2}, nil, "demo_room")
    if tom == nil then
        return
    end
    AgentSetWorldPos(tom, {x = 2, y = 0, z = 2})
    local at = AgentGetWorldPos(tom)
    Print("Agent " .. AgentGetName(tom) .. " stands at " .. at.x .. ", " .. at.y .. ", " .. at.z)
    AgentIncYRot(tom, 90)
    Print("Tom turned to " .. math.floor(AgentGetRot(tom).y + 0.5) .. " degrees")
    AgentDestroy(tom)
    -- Until then the name still finds him.
    Print("Tom waits for deletion: " .. tostring(AgentExists("Tom")))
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

-- Game services: the online service is asked for once (where none runs, unlocks change
-- nothing), and a note category keeps the first of two names that differ only in case.
local function UseServices()
    StartExternalPlatforms()
    WriteAchievement("ACH_WIN_ONE_GAME")
    NoteAddCategory("Puzzles", {r = 1, g = 0.5, b = 0, a = 1})
    NoteAddCategory("PUZZLES", {r = 0, g = 0, b = 1, a = 1})
    Print("Asked for achievements and added the note category Puzzles")
end

-- Input: the mapper of demo_keys.imap calls these; events that scripts queue go out in the next
-- input step.
function DemoOnKeyA(event)
    Print("Input: key " .. InputGetInputCodeName(event.code) .. " down, controller " .. event.controller)
end
function DemoUseLamp(event)
    Print("Input: " .. InputGetInputCodeName(event.code) .. " on " .. event.agentName)
end
local function StartInput()
    InputMapperActivate("demo_keys.imap")
    Print("Input mapper on: " .. tostring(InputMapperIsActive("demo_keys.imap")))
    InputMapperQueueEvent(65, 0)
end

-- Cursor and rollover: the game draws its own cursor, hidden until a script shows it; the
-- rollover text is what a game shows for the agent under the cursor.
local function DescribeCursor()
    CursorSetSize(32)
    CursorHide(false)
    RolloverSetRolledOnCallback("DemoRolledOn")
    Print("Cursor shown: " .. tostring(not CursorHidden()) .. ", space bar is named " ..
          InputGetInputCodeName(32))
end
function DemoRolledOn(agent)
    Print("Rolled onto " .. AgentGetName(agent) .. ": " .. tostring(RolloverGetText(agent)))
end

-- Game logic: the global logic set keeps a score typed int, so a fraction written to it is cut.
local function KeepScore()
    local logic = GameLogicGet()
    PropertyCreate(logic, "Demo Score", "int", 2.5)
    PropertySet(logic, "Demo Score", PropertyGet(logic, "Demo Score") + 5.9)
    Print("Game logic keeps Demo Score " .. tostring(PropertyGet(logic, "Demo Score")))
end

GameSetName("quillfen demo")
Greet("player")

-- Words and vectors: the demo's word list finds the longest word hidden in a text, and a
-- vector is scaled to a length.
local function UseWordsAndVectors()
    DictionaryLoad("demo_words.dic")
    local v = VectorNormalize(Vector(3, 0, 4), 10)
    Print("Longest word in \"a concatenation\": " .. tostring(DictionaryMatchSubString("a concatenation", 3)) ..
          "; (3, 0, 4) at length 10 is " .. v.x .. ", " .. v.y .. ", " .. v.z)
end

-- Dialog 2.0: a copy of the game that starts with it (its dialog_system_info.prop) runs the
-- lamp's dlog instead: each text node as it begins, the first choice taken when offered, and
-- the engine quits when the dlog ends.
local function RunLampDlog()
    function DemoDlogLine(dlog, node, id, count)
        Print("Dlog " .. id .. " reaches \"" .. DlgGetTextNodeText(dlog, node) .. "\" in " .. dlog)
    end
    function DemoDlogChoices(id)
        local choices = DlgGetChoices(id)
        Print("Dlog " .. id .. " offers " .. #choices .. " choices; taking the first")
        DlgSelectChoice(id, choices[1]["Choice ID"])
    end
    function DemoDlogEnded(id)
        Print("Dlog " .. id .. " ended")
        EngineQuit()
    end
    DlgSetCallbackNodeBegin("DemoDlogLine", "text")
    DlgAddCallbackChoicesAvailable("DemoDlogChoices")
    DlgAddCallbackDialogEnd("DemoDlogEnded")
    Print("Dlog demo_lamp runs as " .. DlgRun("demo_lamp", "start"))
end
if DlgIs20SystemEnabled() then
    RunLampDlog()
    return
end

local secondBoot = GetResetUserBit(0)
if secondBoot then
    Print("Booted again after the restart (reset code " .. GetResetCode() .. ") as \"" ..
          GameGetFriendlyName() .. "\"")
    RollDice()
    UseServices()
    StartInput()
    DescribeCursor()
    KeepScore()
    ThreadStart(PlayDemoChore)
    local nap = ThreadStart(Nap, 0.5)
    Print("The thread is a " .. TypeName(nap))
    UseWordsAndVectors()
    -- Settings: a value of the scripts' own, kept for the user from one run to the next.
    RegistrySetValue("demo", "Visits", 3)
    Print("The user's settings keep Visits = " .. tostring(RegistryGetValue("demo", "Visits")))
else
    print("First boot of \"" .. GameGetFriendlyName() .. "\": restarting the engine once")
    SetResetUserBit(0, true)
    ResetSystemHardware()
end

-- Lines: the engine chose "english.langdb" at start to match the system language; the lamp's
-- silent line "1.langres" comes from it and plays as the one lane of the chore demo_line.
local function PlayDemoLine()
    local controller = ChorePlay("demo_line")
    Print("The lamp's line plays as the chore demo_line (" .. ControllerGetLength(controller) .. " seconds)")
end

-- Language: the game's database gives its lines by id, without their stage directions.
local function ShowLanguage()
    local database = LanguageGetDatabase()
    Print("The database " .. LanguageGetCurLanguage() .. " says \"" .. LanguageGetTextFromID(database, 1) ..
          "\" then \"" .. LanguageGetTextFromID(database, 2) .. "\"")
end

-- Meshes: the crate's class inherits the renderable module's file, so the engine gives the
-- agent a mesh object at its set-up, showing demo_crate.d3dmesh and following its keys.
local function ShowCrate()
    local crate = AgentCreate("Crate", "demo_crate.prop", {x = 0, y = 0, z = 1}, nil, "demo_room")
    if crate == nil then
        return
    end
    AgentSetProperty(crate, "Render Constant Alpha", 0.5)
    Print("The crate is renderable: " .. tostring(AgentIsParentProperty(crate, "module_renderable.prop")) ..
          ", constant alpha " .. AgentGetProperty(crate, "Render Constant Alpha"))
end

-- Mesh queries: a mesh resource answers scripts directly, whichever agent shows it.
local function ShowCrateMesh()
    local _, vertices = MeshGetVertCount("demo_crate")
    Print("The crate's mesh has " .. vertices .. " vertices")
end

-- Navigation camera: the eye's class inherits the camera's and the navigation camera's module
-- files and names the Lamp as its target; once it is the room's camera, every frame turns it
-- towards the Lamp until it is settled.
local function ShowNavCamera()
    local lamp = AgentGetWorldPos("Lamp")
    local eye = AgentCreate("Eye", "demo_navcam.prop", {x = lamp.x + 2, y = lamp.y, z = lamp.z - 2}, nil, "demo_room")
    if eye ~= nil then
        CameraPush(eye)
    end
end
function ReportNavCamera()
    local yaw = AgentGetRot("Eye").y % 360
    Print("The navigation camera turned to the Lamp: " .. tostring(math.abs(yaw - 315) < 1) ..
          ", settled: " .. tostring(CameraGetSettled("Eye")))
end

-- Physics: the crate is thrown in an arc that lands on the point in a second; the move starts
-- where the crate stands.
local function ThrowCrate()
    PhysicsMoveAgentToByTime("Crate", {x = 0, y = 0, z = 3}, 1, true, true)
    local at = PhysicsGetMovingAgentPos("Crate")
    Print("The crate is thrown from " .. at.x .. ", " .. at.y .. ", " .. at.z .. " towards 0, 0, 3")
end

-- Save games: the lamp is switched on and the game saved, then switched off and the save
-- loaded; the engine starts over from the save ("loaded" is true), where the lamp is on again.
local function SaveAndLoad()
    if loaded then
        Print("Loaded the save: the lamp is on again: " .. tostring(AgentGetProperty("Lamp", "Lamp On")))
        return false
    end
    AgentSetProperty("Lamp", "Lamp On", true)
    local saved = SaveGame("Saves\\demo")
    AgentSetProperty("Lamp", "Lamp On", false)
    Print("Saved " .. tostring(saved) .. " with the lamp on, switched it off, loading the save")
    LoadGame(saved)
    return true
end

-- Movies: the screen's class inherits the movie-player module's file and names a movie that
-- plays; the next frame's movie step opens it, and at its last frame "Movie playing" turns false.
local function ShowMovie()
    local screen = AgentCreate("Screen", "demo_screen.prop", {x = 1, y = 0, z = 1}, nil, "demo_room")
    Print("The screen plays " .. tostring(AgentGetProperty(screen, "Movie name")) .. ": " ..
          tostring(AgentGetProperty(screen, "Movie playing")))
end
function ReportMovie()
    local screen = AgentFind("Screen")
    Print("The screen's movie has ended: " .. tostring(screen ~= nil and not AgentGetProperty(screen, "Movie playing")))
end

-- Scenes: the reading room opens at the start of the next frame's scene step, which then runs
-- its command: the room's live agents and every agent it names.
function DemoRoomOpened()
    Print("The reading room is open with " .. #SceneGetAgents("demo_room") .. " live agents: " ..
          table.concat(SceneGetAgentNames("demo_room"), ", "))
    if secondBoot and SaveAndLoad() then
        return
    end
    if secondBoot then
        ShowAgents()
        ShowCrate()
        ShowMovie()
        ShowNavCamera()
        ThrowCrate()
        PlayDemoLine()
        ShowLanguage()
        ShowCrateMesh()
        InputMapperQueueEvent(0x300, 0, "Lamp")
    end
end
SceneOpen("demo_room", "DemoRoomOpened")

-- Dialog text interface: the classic dialog calls these script functions with the dialog
-- instance id as its dialogs begin and as it asks its test function; exchanges without a chore
-- of their own then play as generated chores instead of line by line.
function DemoDialogBegins(id)
    Print("Dialog " .. id .. " begins")
end
DialogUISetDlgBeginCallback("DemoDialogBegins")
DialogUISetDlgTestCallback("DemoDialogBegins")
TimedTextUseCreateChores()
Print("Dialog text interface: begin callback and test function set, timed text plays generated chores")

-- Classic dialogs: a run is queued at once and starts at the dialog manager's next update,
-- which calls the begin callback above.
if secondBoot then
    local talk = DialogRun("demo_lamp", "lamp_talk")
    Print("Classic dialog lamp_talk queued as " .. talk .. " (running: " .. tostring(DialogIsRunning(talk)) ..
          "), its resource holds " .. table.concat(DialogGetAllNames("demo_lamp"), ", "))
end
