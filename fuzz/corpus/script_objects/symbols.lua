-- Symbol objects: made, compared either way, copied, used as keys.
local s = Sym('Hero')
local copy = {}
for k, v in pairs(s) do copy[k] = v end
print(s == 'hero', 'hero' == s, s == Sym('HERO'), s == copy, copy == s, s == 5, s == nil)
print(table.find({1, 'hero', s}, s), table.contains({Sym('x')}, 'X'))
print(Props().Tag == 'hero', Sym(Props().Tag) == 'hero', Sym(7) == 7, Sym(s) == 'hero')
local mt = getmetatable(s)
if mt then print(pcall(mt.__eq), pcall(mt.__eq, s), pcall(mt.__eq, 1, 2, 3)) end
print(getmetatable(s.__ScriptObject), pcall(setmetatable, s, nil))
s = nil copy = nil collectgarbage('collect')
