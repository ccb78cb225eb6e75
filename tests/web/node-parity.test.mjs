// The web build's program (emcc, libc++, musl) under node against the native
// binary (gcc, libstdc++, glibc): the same seed and input must give the same
// game on every frame. No browser: this is the quick check of the maths and
// the standard libraries, the browser test checks the page's own worker.
// Needs build/quillop (dev preset) and build-web/cmake/node/quillop-node.js
// (scripts/build-web).
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const native = process.env.QUILLOP_NATIVE || join(repo, 'build/quillop');
const web = join(repo, 'build-web/cmake/node/quillop-node.js');
const assets = join(repo, 'build-web/native/assets');
const work = mkdtempSync(join(tmpdir(), 'quillop-parity-'));

after(() => rmSync(work, { recursive: true, force: true }));

function trace(command, args, name) {
  const file = join(work, name + '.jsonl');
  const result = spawnSync(command[0], [...command.slice(1), '--headless', '--store', ':memory:', ...args,
                                        '--trace', file], { encoding: 'utf8', maxBuffer: 1 << 26 });
  assert.equal(result.status, 0, `${name} run failed: ${result.stderr}`);
  // Only what the game is: the trace's timings differ by nature.
  return readFileSync(file, 'utf8').trim().split('\n').map((line) => {
    const frame = JSON.parse(line);
    return { frame: frame.frame, scene: frame.scene, game: frame.game ?? null, sounds: frame.sounds };
  });
}

// Taps through home and intro into a game, then long zig-zag drags with a
// second finger down now and then, a pause and a resume.
function storyByTouch() {
  const lines = ['30 tap 109.85 30', '90 tap 84.5 30', '150 tap 84.5 55'];
  let frame = 160;
  for (let drag = 0; drag < 8; ++drag) {
    lines.push(`${frame} touch-began 84.5 60`);
    for (let i = 1; i <= 100; ++i) {
      const x = 84.5 + (i % 50 < 25 ? i % 25 : 25 - (i % 25)) * (drag % 2 ? -2 : 2);
      lines.push(`${frame + i} touch-moved ${x.toFixed(3)} ${(50 + i / 10).toFixed(3)}`);
    }
    if (drag % 3 === 1) lines.push(`${frame + 40} touch-began 40 140 1`, `${frame + 60} touch-ended 40 140 1`);
    lines.push(`${frame + 101} touch-ended 84.5 60`);
    frame += 120;
  }
  lines.push(`${frame} tap 164 295`, `${frame + 60} tap 84.5 55`);
  return lines.join('\n') + '\n';
}

const cases = [
  { name: 'the demo, 36 000 frames, seed 1', args: ['--demo', '--seed', '1', '--frames', '36000'] },
  { name: 'a story game by touch, seed 3', args: ['--seed', '3', '--frames', '2400'], input: storyByTouch() },
];

for (const c of cases) {
  test(c.name, { skip: !existsSync(web) && 'no node build: run scripts/build-web' }, () => {
    const args = [...c.args];
    if (c.input) {
      writeFileSync(join(work, 'input.txt'), c.input);
      args.push('--input', join(work, 'input.txt'));
    }
    const ours = trace([native], args, 'native');
    const theirs = trace(['node', '--no-experimental-fetch', web], [...args, '--assets', assets], 'web');
    assert.equal(theirs.length, ours.length, 'as many frames');
    const first = ours.findIndex((frame, i) => JSON.stringify(frame) !== JSON.stringify(theirs[i]));
    if (first >= 0) assert.deepEqual(theirs[first], ours[first], `the web build first differs on frame ${first}`);
    if (c.input) assert.ok(ours.some((f) => f.game && f.game.counts.bullets > 0), 'the script plays and fires');
  });
}
