// The sound's queue on the audio thread (js/quillop-audio.js), driven alone
// by a simulated page and device: the page's animation frames hand over a
// step's buffer for each 800 samples of time owed (as WebRunner does,
// catching up at most 100 ms and letting go what the queue asks), and the
// device takes 128 samples at a time (or `quantum`). Every buffer is marked
// sample by sample, so a sample lost, doubled or out of place shows at once.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const chunk = 800;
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
// up). Returns what the device played, when each buffer was handed over and
// the queue's counts once the last frame is in.
function play({ frames, perStep = chunk, quantum = 128 }) {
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
  const stats = queue.stats();
  deviceUntil(now + 20 * chunk);
  return { handed, out, stats };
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

// A page on time but for one frame in `every` that comes `lateBy` samples
// late (and catches up).
const lateFrames = (count, every, lateBy) => repeat(count, [...repeat(every - 1, [chunk]), chunk + lateBy]);
const within = (value, [least, most]) => value >= least && value <= most;

describe('the sound queue', () => {
  // depth: the queue's depth at the end, in buffers; underruns and letGo: a
  // count or its bounds; latest and latestAtEnd bound the delay from hand-over
  // to the device, over the run and over its last half second.
  const cases = [
    // At one buffer, 800 samples handed over as the device takes 128 at a
    // time leave the queue a few samples short every fourth buffer: it runs
    // dry once and holds at two.
    { name: 'a steady 60 frames a second', frames: repeat(600, [chunk]), underruns: 1, depth: 2, letGo: 0,
      latest: chunk + 128 },
    { name: 'a steady page on a device whose quantum divides a buffer', frames: repeat(600, [chunk]),
      quantum: 160, underruns: 0, depth: 1, letGo: 0, latest: chunk },
    // Late by half a buffer, every two seconds: the depth grown once covers it.
    { name: 'a frame now and then late', frames: lateFrames(5, 120, chunk / 2), underruns: 1, depth: 2,
      letGo: 0 },
    // Late by three buffers, four times a second: deeper would only delay.
    { name: 'frames often very late', frames: lateFrames(40, 15, 3 * chunk), underruns: [3, 60], depth: 3,
      latest: 3 * chunk + 128 },
    // A bursty two seconds, then steady: after a calm stretch the depth goes
    // back a buffer at a time, each a step let go, and the sound is on time
    // again.
    { name: 'a bursty while, then steady', frames: [...lateFrames(8, 15, 3 * chunk), ...repeat(720, [chunk])],
      underruns: [3, 20], depth: 1, letGo: [2, 4], latestAtEnd: chunk },
    // A slow GPU: two steps, then four, then three, over and over.
    { name: 'a slow GPU\'s bursts', frames: repeat(60, [2 * chunk, 4 * chunk, 3 * chunk]), underruns: [1, 3],
      depth: 3, letGo: 0, latest: 4 * chunk + 128 },
    // Steady, then the page stalls for 100 ms and catches up in one burst:
    // the backlog goes at once, the depth the stall bought after a while.
    { name: 'a stall caught up at once', frames: [...repeat(60, [chunk]), 6 * chunk, ...repeat(600, [chunk])],
      underruns: [1, 2], letGo: [2, 6], depth: 2, latestAtEnd: chunk + 128 },
    // The game slower than the device: it falls behind and the output waits.
    { name: 'a game slower than the device', frames: repeat(600, [chunk]), perStep: (chunk * 52) / 60,
      underruns: [10, 60], depth: 3, letGo: 0, latest: 3 * chunk + 128 },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const run = play(c);
      const delays = heard(run);
      const { underruns, letGo, target } = run.stats;
      const range = (v) => (Array.isArray(v) ? v : [v, v]);
      assert.ok(within(underruns, range(c.underruns)), `ran dry ${underruns} times`);
      assert.ok(within(letGo, range(c.letGo ?? [0, Infinity])), `let go ${letGo} steps`);
      if (c.depth) assert.equal(target / chunk, c.depth, 'depth in buffers');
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
    const quantum = 128;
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
