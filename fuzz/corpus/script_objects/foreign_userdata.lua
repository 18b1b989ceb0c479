-- Userdata the runtime did not make, in the place of a script object.
for size = 0, 24 do
  for _, fill in ipairs({0, 1, 0x51, 255}) do
    local t = {__ScriptObject = Forge(size, fill)}
    print(t, AgentName(t), SceneName(t), Convert(t))
    Props().Other = t
  end
end
print(AgentName({__ScriptObject = Room().__ScriptObject}), SceneName({__ScriptObject = Room().__ScriptObject}))
