-- A multiplicative hash of the counter: s = s * 31 + i, folded back under a bound.
local n = 40000000
local s = 0
local i = 0
while i < n do
  s = s * 31 + i
  if s > 60000000 then
    s = s % 1000003
  end
  i = i + 1
end
print(string.format("%d", s))
