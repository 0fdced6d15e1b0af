-- fib(32) with two non-tail calls per call, the reference for the
-- interpreter benchmark: time it with `time lua5.4 bench/lua_fib.lua`.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
print(fib(32))
