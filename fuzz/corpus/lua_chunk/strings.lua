local s = string.rep("ab", 10) .. "cd"
print(s:find("b(a)b"), s:match("(%a+)c"), s:gsub("a", "%0%0", 3))
for w in string.gmatch("one two three", "%a+") do print(w:upper(), #w) end
print(string.format("%5.2f|%-5d|%q|%x|%g|%s", 3.14159, 42, "a\nb\0c", 255, 1e20, tostring({} ~= nil)))
print(("x"):byte(), string.char(72, 105), ("hello"):sub(-3, -2), ("%d"):rep(3, ","))
print(string.find("a+b", "+", 1, true), ("abc"):reverse(), ("MiXeD"):lower())
print(string.gsub("hello world", "(o)", function(c) return c:upper() end))
print(string.gsub("abc", "%w", {a = 1, b = false}))
print(string.find("THE (quick) fox", "%((%a+)%)"), string.match("key = value", "(%w+)%s*=%s*(%w+)"))
print(string.match("  trim  ", "^%s*(.-)%s*$"), string.find("f(a(b)c)", "%b()"), ("x"):rep(0))
print(string.find("THE end", "%f[%a]%a+"), krFixupLua50Script("for k, v in t do end"))
