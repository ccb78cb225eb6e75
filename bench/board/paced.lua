-- Paces wrk: each keep-alive connection waits its share before its next
-- request, so all of them together ask BOARD_RATE requests a second (wrk
-- from Debian has no rate option of its own). A little jitter keeps the
-- connections from moving in step.
local rate = tonumber(os.getenv("BOARD_RATE") or "2000")
local connections = tonumber(os.getenv("BOARD_CONNECTIONS") or "1000")
local gap = 1000 * connections / rate

function delay()
  return math.random(math.floor(gap * 0.5), math.floor(gap * 1.5))
end
