local function grow(s, n) if n == 0 then return s else return grow(string.sub(s, 2, 61) .. "xy", n - 1) end end
local total = 0
for _ = 1, 20 do total = total + #grow("abc", 100000) end
print(total)
