-- The sample game's boot script: the first script the engine runs. It greets, restarts the
-- engine once through the reset exit (the window and the render device stay), and quits when
-- it boots the second time.

local greeting = "Hello from the quillfen sample game"

local function Greet(name)
    print(greeting .. ", " .. name .. "!")
end

GameSetName("quillfen demo")
Greet("player")
if GetResetUserBit(0) then
    print("Booted again after the restart (reset code " .. GetResetCode() .. ") as \"" ..
          GameGetFriendlyName() .. "\"; quitting")
    EngineQuit()
else
    print("First boot of \"" .. GameGetFriendlyName() .. "\": restarting the engine once")
    SetResetUserBit(0, true)
    ResetSystemHardware()
end
