-- The engine's references live on the globals table: a script may write over all of them.
local a = Hero()
for i = 0, 64 do rawset(_G, i, i % 3 == 0 and {} or i) end
print(AgentName(a), AgentName(Hero()), Props().Count, Sym('x') == 'x', Convert({x = 1}))
Props().Pos = {x = 1, y = 2, z = 3}
Call(print, 2) Call(print, 4)
Kill()
print(AgentName(a))
setfenv(0, {})
