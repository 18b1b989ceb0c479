-- Records handed to the collector, controllers deleted under their tables.
local a, r, p = Hero(), Room(), Props()
Release(a) Release(r) Release(p) Release(Sym('x'))
local b = Hero()
print(rawequal(a, b), AgentName(a), AgentName(b), SceneName(r), p.Count)
local c = Controller()
local copy = {}
for k, v in pairs(c) do copy[k] = v end
Drop()
print(Convert(c), Convert(copy))
a, b, c, copy = nil, nil, nil, nil
collectgarbage('collect')
Kill()
collectgarbage('collect')
print(Hero(), AgentName('Hero'))
