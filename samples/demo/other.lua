-- A second top-level script of the sample game. Started as
--   quillfen --data samples/demo --headless LoadScript other.lua
-- it is booted in place of "_boot.lua".

print("Hello from other.lua, booted in place of _boot.lua")
