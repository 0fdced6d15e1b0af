-- Lists as cons cells {head, tail}, as the other languages build them.
local function build(n, acc) if n == 0 then return acc else return build(n - 1, {n, acc}) end end
local function sum(l, acc) if l == nil then return acc else return sum(l[2], acc + l[1]) end end
local total = 0
for _ = 1, 100 do total = total + sum(build(100000, nil), 0) end
print(total)
