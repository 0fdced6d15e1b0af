local function loop(n, acc) if n == 0 then return acc else return loop(n - 1, acc + 1) end end
print(loop(30000000, 0))
