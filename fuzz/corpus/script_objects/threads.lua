-- Callbacks that yield and threads that outlive the chunk.
Call(function(v) coroutine.yield(v) print('resumed', v) end, 2)
Call(function(v) local t = v while true do t = Hero() coroutine.yield() end end, 4)
Watch('Pos', function(key, value) coroutine.yield() print(key, value.x) Kill() end)
Poke('Pos', 7)
local co = coroutine.create(function() Kill() coroutine.yield(Hero()) return AgentName(Hero()) end)
print(coroutine.resume(co))
print(coroutine.resume(co))
