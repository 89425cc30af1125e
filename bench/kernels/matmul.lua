-- The product of two 200 x 200 matrices of doubles, row by column, and the sum of its elements.
-- The elements are small whole numbers, so every product and sum is exact.
local N = 200
local a, b, c = {}, {}, {}
for i = 0, N - 1 do
  a[i], b[i], c[i] = {}, {}, {}
  for j = 0, N - 1 do
    a[i][j] = ((i + j) % 10) + 0.0
    b[i][j] = ((i * j) % 7) + 0.0
  end
end
for i = 0, N - 1 do
  local ai, ci = a[i], c[i]
  for j = 0, N - 1 do
    local s = 0.0
    for k = 0, N - 1 do s = s + ai[k] * b[k][j] end
    ci[j] = s
  end
end
local total = 0.0
for i = 0, N - 1 do
  for j = 0, N - 1 do total = total + c[i][j] end
end
print(string.format("%f", total))
