-- Prime counting by trial division: primes below lim, odd divisors up to the square root.
local lim = 400000
local count = 1
local n = 3
while n < lim do
  local d = 3
  local isp = 1
  while d * d <= n do
    if n % d == 0 then
      isp = 0
      break
    end
    d = d + 2
  end
  count = count + isp
  n = n + 2
end
print(string.format("%d", count))
