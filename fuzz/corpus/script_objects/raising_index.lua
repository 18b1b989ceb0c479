-- A table whose metamethods raise, everywhere a conversion reads one.
local bad = setmetatable({x = 1, r = 2, min = 3}, {
  __index = function() assert(false, 'index') end,
  __newindex = function() assert(false, 'newindex') end,
  __tostring = function() assert(false, 'tostring') end,
  __eq = function() assert(false, 'eq') end,
  __len = function() local n = nil + 1 end,
})
local p = Props()
for _, key in ipairs({'Pos', 'Size', 'Tint', 'Turn', 'Orbit', 'Range', 'Mood', 'Count', 'Other', 'Items', 'Box', 'Tag'}) do
  p[key] = bad
  print(key, p[key])
end
print(Convert(bad), AgentName(bad), SceneName(bad), Sym(bad) == 'x')
