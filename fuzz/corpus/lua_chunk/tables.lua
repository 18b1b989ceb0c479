local t = {}
for i = 1, 100 do t[i] = i * i end
t.name = "squares"
table.insert(t, 1, 0)
table.remove(t, 5)
table.sort(t, function(a, b) return a > b end)
print(#t, table.concat(t, ",", 1, 5), table.maxn(t), select("#", unpack(t, 1, 10)))
print(table.find(t, 81), table.contains(t, 4), table.contains({a = 1}, 2))
local keys = {}
for k, v in pairs({x = 1, y = 2, [3] = "z", [2.5] = true}) do keys[#keys + 1] = tostring(k) end
print(#keys, next({}), rawlen, rawget(t, 1), rawequal(t, t))
local weak = setmetatable({}, {__mode = "k"})
weak[{}] = 1
collectgarbage()
collectgarbage("step", 10)
print(collectgarbage("count") > 0, next(weak))
