-- The sample game's boot script: the first script the engine runs.

local greeting = "Hello from the quillfen sample game"

local function Greet(name)
    print(greeting .. ", " .. name .. "!")
end

Greet("player")
