local s = string.rep("같같같같같같같같같같같같같같같같같같같같캻", 1000) print(string.find(s, string.rep("%a?", 1000) .. "b"))
