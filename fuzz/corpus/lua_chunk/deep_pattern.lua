local s = string.rep("a", 1000) print(string.find(s, string.rep("a?", 1000) .. "b"))
