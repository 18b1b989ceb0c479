-- Every holder of a deleted agent's userdata: a shallow copy, a saved field, a new table.
local a = Hero()
local copy = {}
for k, v in pairs(a) do copy[k] = v end
local saved = a.__ScriptObject
Kill()
print(AgentName(a), AgentName(copy), AgentName({__ScriptObject = saved}), Convert(copy))
print(copy.mProps.Count, copy.mProps.Mood)
collectgarbage('collect')
print(AgentName(copy))
