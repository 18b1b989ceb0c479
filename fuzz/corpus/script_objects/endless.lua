-- The budget ends what never ends, pcall or not.
local function spin() while true do end end
for i = 1, 10 do pcall(spin) end
Call(spin, 0)
Watch('Count', spin) Poke('Count', 1)
while true do end
