-- Mixed integer multiply, divide and remainder: every value stays below 2^31, operands are
-- never negative, so floor division is C's truncating division.
local floor = math.floor
local n = 6000000
local s = 0
local i = 1
while i < n do
  local a = i * 7 % 1000
  local b = floor(i / 3) % 97
  s = (s + a * b + i % 13) % 1000003
  i = i + 1
end
print(string.format("%d", s))
