local function make(d) if d == 0 then return nil else return {make(d - 1), make(d - 1)} end end
local function check(t) if t == nil then return 1 else return 1 + check(t[1]) + check(t[2]) end end
local total = 0
for _ = 1, 20 do total = total + check(make(16)) end
print(total)
