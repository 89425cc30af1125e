-- Collatz step totals: steps to reach 1 summed over every start below lim. Written without
-- bit operators, which LuaJIT and Lua 5.4 spell differently; x stays an exact integer value.
local lim = 100000
local total = 0
local k = 1
while k < lim do
  local x = k
  while x ~= 1 do
    if x % 2 == 1 then
      x = x * 3 + 1
      total = total + 1
    end
    x = x / 2
    total = total + 1
  end
  k = k + 1
end
print(string.format("%d", total))
