-- The churn of churn.nyd: the same slots, sizes and sequence.
local secs = tonumber(arg[1])
local n = 4800
local function rnd(x) return (x * 75 + 74) % 65537 end
local function cells(k) local l = nil; for i = 1, k do l = {i, l} end; return l end
local function make(k, size)
  if k < 6 then return {cells = cells(8)}
  elseif k < 9 then return {str = string.rep("\0", 1024 + size % 64512)}
  else local t = {}; for i = 1, 16 + size % 4080 do t[i] = 0 end; return {arr = t} end
end
local slots, x, steps = {}, 1, 0
for i = 0, n - 1 do x = rnd(x); slots[i] = make(x % 10, rnd(x)) end
local t0 = os.time()
while os.time() - t0 < secs do
  for _ = 1, 1000 do
    x = rnd(x); local s = x % n
    x = rnd(x); local k = x % 10
    x = rnd(x); slots[s] = make(k, x)
    steps = steps + 1
  end
end
print(steps)
collectgarbage(); collectgarbage()
print(math.floor(collectgarbage("count") * 1024))
