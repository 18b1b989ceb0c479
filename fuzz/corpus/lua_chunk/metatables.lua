local V = {}
V.__index = V
V.__add = function(a, b) return setmetatable({x = a.x + b.x}, V) end
V.__eq = function(a, b) return type(b) == "table" and a.x == b.x or b == a.x end
V.__lt = function(a, b) return a.x < b.x end
V.__le = function(a, b) return a.x <= b.x end
V.__tostring = function(v) return "V(" .. v.x .. ")" end
V.__call = function(v, n) return v.x * n end
V.__concat = function(a, b) return tostring(a) .. tostring(b) end
V.__unm = function(a) return setmetatable({x = -a.x}, V) end
V.__len = function(a) return a.x end
local a, b = setmetatable({x = 1}, V), setmetatable({x = 2}, V)
print(tostring(a + b), a == b, a < b, a <= b, a(10), a .. b, tostring(-a), a == 1, a ~= "1")
local proxy = setmetatable({}, {__index = function(t, k) return k .. "!" end, __newindex = function(t, k, v) rawset(t, k, v * 2) end})
proxy.n = 21
print(proxy.n, proxy.missing, getmetatable("").__index == string)
local u = newproxy(true)
getmetatable(u).__gc = function() end
u = nil
collectgarbage()
