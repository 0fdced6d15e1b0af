-- One string grown by appending pieces: args PIECES BYTES.
local n, bytes = tonumber(arg[1]), tonumber(arg[2])
local piece = string.rep("\0", bytes)
local acc = ""
for _ = 1, n do acc = acc .. piece end
print(#acc)
