-- The sieve of Eratosthenes below lim = 10^7 in an int array: the primes counted.
local floor = math.floor
local LIM = 10000000
local composite = {}
for i = 0, LIM - 1 do composite[i] = 0 end
local count = 0
local p = 2
while p < LIM do
  if composite[p] == 0 then
    count = count + 1
    if p <= floor(LIM / p) then
      local m = p * p
      while m < LIM do
        composite[m] = 1
        m = m + p
      end
    end
  end
  p = p + 1
end
print(string.format("%d", count))
