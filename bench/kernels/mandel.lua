-- Mandelbrot escape-count sum in doubles over a w x h grid of [-2, 1] x [-1.5, 1.5].
local w = 400
local h = 300
local maxit = 400
local dx = 3.0 / w
local dy = 3.0 / h
local total = 0
local py = 0
while py < h do
  local ci = -1.5 + py * dy
  local px = 0
  while px < w do
    local cr = -2.0 + px * dx
    local zr = 0.0
    local zi = 0.0
    local it = 0
    while it < maxit do
      local zr2 = zr * zr
      local zi2 = zi * zi
      if zr2 + zi2 > 4.0 then
        break
      end
      zi = 2.0 * zr * zi + ci
      zr = zr2 - zi2 + cr
      it = it + 1
    end
    total = total + it
    px = px + 1
  end
  py = py + 1
end
print(string.format("%d", total))
