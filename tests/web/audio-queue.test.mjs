// The sound's queue on the audio thread (js/quillop-audio.js), driven alone
// by a simulated page and device: the page's animation frames hand over a
// step's buffer for each 800 samples of time owed (as WebRunner does,
// catching up at most 100 ms and letting go what the queue asks), and the
// device takes 128 samples at a time. Every buffer is marked sample by
// sample, so a sample lost, doubled or out of place shows at once.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const chunk = 800;
const quantum = 128;
const mostOwed = 4800;

function loadQueue() {
  const Module = {};
  vm.runInNewContext(readFileSync(new URL('../../platform/web/js/quillop-audio.js', import.meta.url), 'utf8'),
                     { window: {}, Module });
  return Module.quillopAudioQueue;
}
const makeQueue = loadQueue();

// frames: the gaps between the page's animation frames, in samples; each
// frame's steps make `perStep` samples of game time (800: the game keeps
// up). Returns what the device played and when each buffer was handed over.
function play({ frames, perStep = chunk }) {
  let late = 0;
  const queue = makeQueue((steps) => { late += steps; });
  const handed = [];
  const out = [];
  let owed = 0;
  let now = 0;
  let device = 0;
  const left = new Float32Array(quantum);
  const right = new Float32Array(quantum);
  const deviceUntil = (t) => {
    for (; device + quantum <= t; device += quantum) {
      queue.fill(left, right);
      for (let i = 0; i < quantum; ++i) out.push([device + i, left[i], right[i]]);
    }
  };
  for (const gap of frames) {
    now += gap;
    deviceUntil(now);
    owed += Math.min(gap, mostOwed) * (perStep / chunk) - late * chunk;
    late = 0;
    while (owed >= chunk) {
      owed -= chunk;
      const n = handed.length;
      handed.push(now);
      const l = new Float32Array(chunk);
      const r = new Float32Array(chunk);
      for (let i = 0; i < chunk; ++i) {
        l[i] = n * chunk + i + 1;
        r[i] = -(n * chunk + i + 1);
      }
      queue.push({ frame: n, left: l, right: r });
    }
  }
  deviceUntil(now + 20 * chunk);
  return { handed, out, stats: queue.stats() };
}

// Every buffer whole, once, in order; the time from handing each over to
// its first sample at the device.
function heard({ handed, out }) {
  const sounding = out.filter(([, l]) => l !== 0);
  assert.equal(sounding.length, handed.length * chunk, 'every sample handed over is played once');
  const delays = [];
  sounding.forEach(([at, l, r], i) => {
    assert.equal(l, i + 1, `sample ${i} in its place`);
    assert.equal(r, -(i + 1));
    if (i % chunk === 0) delays.push(at - handed[i / chunk]);
  });
  return delays;
}

const repeat = (n, pattern) => Array.from({ length: n }, () => pattern).flat();
const second = 48000;

describe('the sound queue', () => {
  const cases = [
    { name: 'a steady 60 frames a second', frames: repeat(180, [chunk]), letGo: 0, latest: chunk + quantum },
    // A slow GPU: two steps, then four, then three, over and over.
    { name: 'a slow GPU\'s bursts', frames: repeat(30, [2 * chunk, 4 * chunk, 3 * chunk]), letGo: 0,
      latest: 4 * chunk + quantum },
    // Steady, then the page stalls for 100 ms and catches up in one burst.
    { name: 'a stall caught up at once', frames: [...repeat(60, [chunk]), 6 * chunk, ...repeat(120, [chunk])],
      letGo: [4, 6], latestAtEnd: 1.5 * chunk + quantum },
    // The game slower than the device: it falls behind and the output waits.
    { name: 'a game slower than the device', frames: repeat(240, [chunk]), perStep: (chunk * 52) / 60, letGo: 0,
      latest: chunk + quantum },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const run = play(c);
      const delays = heard(run);
      if (Array.isArray(c.letGo)) {
        assert.ok(run.stats.letGo >= c.letGo[0] && run.stats.letGo <= c.letGo[1], `let go ${run.stats.letGo} steps`);
      } else {
        assert.equal(run.stats.letGo, c.letGo, 'no time let go');
      }
      if (c.latest) assert.ok(Math.max(...delays) <= c.latest, `delays up to ${Math.max(...delays)} samples`);
      if (c.latestAtEnd) {
        const end = delays.slice(-30);
        assert.ok(Math.max(...end) <= c.latestAtEnd, `back on time: ${Math.max(...end)} samples at the end`);
      }
    });
  }

  test('a cleared queue drops what it held and plays the next buffer at once', () => {
    const queue = makeQueue(() => {});
    const buffer = (v) => ({ left: new Float32Array(chunk).fill(v), right: new Float32Array(chunk).fill(v) });
    const left = new Float32Array(quantum);
    const right = new Float32Array(quantum);
    queue.push(buffer(1));
    queue.push(buffer(2));
    queue.fill(left, right);
    assert.equal(left[0], 1);
    queue.clear();
    queue.fill(left, right);
    assert.equal(left[quantum - 1], 0, 'silence once cleared');
    queue.push(buffer(3));
    queue.fill(left, right);
    assert.deepEqual([left[0], right[quantum - 1]], [3, 3]);
    assert.equal(queue.stats().queued, chunk - quantum);
  });
});
