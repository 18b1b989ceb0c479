-- The engine calls back with values of every form; key callbacks see the key and its value.
seen = {}
local function keep(...) seen[#seen + 1] = {...} end
for kind = -1, 7 do Call(keep, kind) end
Watch('Items', function(key, value) keep(key, value) print(key == 'Items', value) end)
Watch('Count', keep)
Watch('Box', function(key, value) kept = value end)
Poke('Items', 3) Poke('Count', 9) Poke('Box', 2) Poke('Mood', 1) Poke('Tag', 4)
Poke('Box', 5)
print(#seen, kept, Convert(kept), Convert(seen[5] and seen[5][1]))
Props().Count = 12
Poke('Count', 1)
collectgarbage('collect')
