-- Every form through every conversion.
local values = {nil, true, false, 0, -1, 1/0, 0/0, 2^31, -2^31, 16777217, 0.1, '', '1,2,3', '1,2', '7',
  'dlg_id: 42', 'dlg_id: x', 'Hero', 'hero.prop', 'room', {}, {x = 1, y = 2, z = 3, w = 4},
  {r = 1, g = 2, b = 3, a = 4}, {min = 1, max = 2, yaw = 3, pitch = 4}, print, coroutine.create(function() end),
  Hero(), Room(), Props(), Sym('a'), {__ScriptObject = 1}, {__ScriptObject = {}}}
for i = 1, 34 do
  local v = values[i]
  print(i, pcall(Convert, v), AgentName(v), SceneName(v))
  local p = Props()
  for _, key in ipairs({'Count', 'Speed', 'Awake', 'Mood', 'Pos', 'Size', 'Tint', 'Turn', 'Orbit', 'Range',
    'Tag', 'Items', 'Box', 'Other', 'Missing', '', 5}) do
    p[key] = v
    local back = p[key]
  end
end
