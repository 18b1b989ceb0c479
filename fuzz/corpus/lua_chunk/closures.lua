local function counter()
  local n = 0
  return function(step) n = n + (step or 1) return n end
end
local c = counter()
c() c(5)
print(c())
local function va(...)
  local t = {...}
  return select("#", ...), #t, (select(2, ...))
end
print(va(1, nil, 3))
local env = setmetatable({}, {__index = _G})
local f = loadstring("x = 5 return x")
setfenv(f, env)
print(f(), x, env.x, getfenv(f) == env)
local s = string.dump(function(a) return a * 2 end)
print(#s > 0, loadstring(s))
local fns = {}
for i = 1, 3 do fns[i] = function() return i end end
print(fns[1](), fns[2](), fns[3]())
goto_label = 1
while true do break end
repeat local r = 1 until r == 1
print(debug.traceback("trace"), debug.getinfo(1, "Sl").currentline)
