local t = setmetatable({}, {__eq = function(a, b) return b == "sym" end}) print(t == "sym", "sym" == t, table.find({t}, "sym"), table.contains({1, t}, "other"))
