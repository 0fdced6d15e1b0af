local function add3(a, b, c) return a + b + c end
local function loop(n, acc)
  if n == 0 then return acc end
  local c = n & 1
  local f = function(a, b) return add3(a, b, c) end
  return loop(n - 1, f(acc, 1))
end
print(loop(3000000, 0))
