-- Integer loop sum: adds i for i below n, folding the total back under a bound.
local n = 40000000
local s = 0
local i = 0
while i < n do
  s = s + i
  if s > 1000000000 then
    s = s - 999999937
  end
  i = i + 1
end
print(string.format("%d", s))
