-- Numeric integration in doubles: the midpoint rule for 4 / (1 + x^2) on [0, 1] with n steps.
local n = 20000000
local h = 1.0 / n
local s = 0.0
local i = 0
while i < n do
  local x = (i + 0.5) * h
  s = s + 4.0 / (1.0 + x * x)
  i = i + 1
end
print(string.format("%f", s * h))
print(string.format("%f", s))
