#!/usr/bin/env python3
"""The game's world board client against a real quillop-board.

usage: world_board_test.py QUILLOP QUILLOP_BOARD ASSET_DIR

Every server this starts listens on 127.0.0.1 only and is stopped at the end.
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

QUILLOP, BOARD, ASSETS = (os.path.abspath(a) for a in sys.argv[1:4])


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def story_script(drags=8):
    """Home, intro and the touch button, zig-zag drags that score, then
    nothing: the hero is hit until the game is over."""
    lines = ['30 tap 109.85 30', '90 tap 84.5 30', '150 tap 84.5 55']
    frame = 160
    for drag in range(drags):
        lines.append(f'{frame} touch-began 84.5 60')
        for i in range(1, 101):
            x = 84.5 + (i % 25 if i % 50 < 25 else 25 - i % 25) * (-2 if drag % 2 else 2)
            lines.append(f'{frame + i} touch-moved {x:.3f} {50 + i / 10:.3f}')
        lines.append(f'{frame + 101} touch-ended 84.5 60')
        frame += 120
    return '\n'.join(lines) + '\n'


class Board:
    def __init__(self, folder):
        self.folder = folder
        self.port = free_port()
        self.proc = None

    def start(self):
        if getattr(self, 'log', None):
            self.log.close()
        self.log = open(os.path.join(self.folder, 'board.log'), 'ab')
        self.proc = subprocess.Popen(
            [BOARD, '--db', os.path.join(self.folder, 'board.sqlite'), '--listen', f'127.0.0.1:{self.port}',
             '--assets', ASSETS, '--verifiers', '2', '--frame-tolerance', '3600'],
            stdout=subprocess.DEVNULL, stderr=self.log)
        deadline = time.time() + 20
        while time.time() < deadline:
            try:
                if self.get('/healthz', raw=True):
                    return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError('quillop-board did not start')

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait(timeout=30)
            self.proc = None
            self.log.close()
            self.log = None

    @property
    def url(self):
        return f'http://127.0.0.1:{self.port}'

    def get(self, path, raw=False):
        with urllib.request.urlopen(self.url + path, timeout=5) as r:
            body = r.read().decode()
        return body if raw else json.loads(body)

    def requests(self, route):
        total = 0
        for line in self.get('/metrics', raw=True).splitlines():
            if line.startswith('quillop_board_requests_total{') and f'route="{route}"' in line:
                total += int(float(line.split()[-1]))
        return total

    def entries(self, mode='story', period='all', wait=30):
        """The board's entries, once its verifiers have had their time."""
        deadline = time.time() + wait
        while True:
            entries = self.get(f'/api/v1/boards/{mode}/{period}?limit=100')['entries']
            if entries:
                return entries
            if time.time() > deadline:
                with open(os.path.join(self.folder, 'board.log')) as log:
                    sys.stderr.write(log.read()[-3000:])
                return entries
            time.sleep(0.2)


def run(store, *args, script=None, folder):
    cmd = [QUILLOP, '--headless', '--store', store, '--assets', ASSETS, *args]
    if script is not None:
        path = os.path.join(folder, 'input.txt')
        with open(path, 'w') as f:
            f.write(script)
        cmd += ['--input', path]
    dump = os.path.join(folder, 'dump.json')
    result = subprocess.run(cmd + ['--dump', dump], capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError(f'{" ".join(cmd)} failed ({result.returncode}): {result.stderr}')
    with open(dump) as f:
        return json.load(f)


def shown(dump):
    return [label['text'] for label in dump['labels'] if label['visible']]


def score_shown(dump):
    text = next(t for t in shown(dump) if t.startswith('Score: '))
    return int(text[7:].replace('.', ''))


def game_lines(trace_path):
    with open(trace_path) as f:
        return [json.loads(line).get('game') for line in f if '"game"' in line]


class WorldBoardTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='quillop-world-')
        self.board = Board(self.folder)
        self.board.start()
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.addCleanup(self.board.stop)

    def store(self, name='store.sqlite'):
        return os.path.join(self.folder, name)

    def test_switch_off_sends_nothing(self):
        dump = run(self.store(), '--board', self.board.url, '--frames', '3600', script=story_script(),
                   folder=self.folder)
        self.assertEqual(dump['scene'], 'GameOverScene')
        for route in ('tickets', 'submissions', 'board', 'player', 'replay'):
            self.assertEqual(self.board.requests(route), 0, route)
        self.assertFalse(any(t.startswith('World board') for t in shown(dump)))

    def test_a_game_reaches_the_board_with_the_score_shown_and_watching_ends_the_same(self):
        dump = run(self.store(), '--board', self.board.url, '--board-name', 'Quill Tester', '--frames', '3600',
                   script=story_script(), folder=self.folder)
        self.assertEqual(dump['scene'], 'GameOverScene')
        self.assertIn('World board: sent', shown(dump))
        self.assertNotIn('worldPlayerKey', json.dumps(dump['store']).replace('"worldPlayerKey": "(kept)"', ''))
        entries = self.board.entries()
        self.assertEqual([(e['name'], e['score']) for e in entries], [('Quill Tester', score_shown(dump))])
        self.assertGreater(entries[0]['score'], 0)

        watched = run(':memory:', '--watch', entries[0]['id'], '--board', self.board.url, folder=self.folder)
        self.assertEqual(watched['scene'], 'GameOverScene')
        self.assertEqual(shown(watched), [t for t in shown(dump) if not t.startswith('World board')])

        # From the world page: settings, HIGHSCORES, World, then the entry.
        def label(d, text):
            return next(l for l in d['labels'] if l['text'] == text and l['visible'])
        menu = ['30 tap 59.15 30']
        page = run(self.store(), '--frames', '60', script='\n'.join(menu) + '\n', folder=self.folder)
        tab = label(page, 'HIGHSCORES')
        menu.append(f'60 tap {tab["x"]} {tab["y"]}')
        page = run(self.store(), '--frames', '90', script='\n'.join(menu) + '\n', folder=self.folder)
        world = label(page, 'World')
        menu.append(f'90 tap {world["x"] + 2} {world["y"] + 2}')
        page = run(self.store(), '--frames', '400', script='\n'.join(menu) + '\n', folder=self.folder)
        row = label(page, '1. Quill Tester')
        menu.append(f'400 tap {row["x"] + 5} {row["y"] - 3}')
        trace = os.path.join(self.folder, 'list.jsonl')
        back = run(self.store(), '--frames', '4000', '--trace', trace, script='\n'.join(menu) + '\n',
                   folder=self.folder)
        with open(trace) as f:
            lines = [json.loads(line) for line in f]
        scenes = [l['scene'] for n, l in enumerate(lines) if n == 0 or l['scene'] != lines[n - 1]['scene']]
        self.assertEqual(scenes, ['HomeScene', 'GameScene', 'GameOverScene', 'HomeScene'])
        self.assertEqual([l['game']['score'] for l in lines if l.get('game')][-1], entries[0]['score'])
        self.assertIn('1. Quill Tester', shown(back), 'back on the world list')
        self.assertEqual(back['store']['worldName'], 'Quill Tester', "the player's records are untouched")

    def test_the_daily_challenge_plays_the_days_seed_onto_the_daily_board(self):
        daily = story_script().replace('30 tap 109.85 30', '30 tap 84.5 190.5', 1)
        dump = run(self.store(), '--board', self.board.url, '--board-name', 'Daily Dora', '--frames', '3600',
                   script=daily, folder=self.folder)
        self.assertIn('World board: sent', shown(dump))
        self.assertEqual([(e['name'], e['score']) for e in self.board.entries(period='daily')],
                         [('Daily Dora', score_shown(dump))])

    def test_a_send_made_offline_arrives_after_the_board_is_back_in_a_later_run(self):
        # Online for a moment: the tickets are fetched and kept.
        run(self.store(), '--board', self.board.url, '--board-name', 'Offline Ann', '--frames', '10',
            folder=self.folder)
        self.board.stop()
        dump = run(self.store(), '--frames', '3600', script=story_script(), folder=self.folder)
        self.assertIn('World board: waiting', shown(dump))
        self.assertEqual(dump['store'].get('worldSend_1'), '(a game waiting to be sent)')

        self.board.start()
        later = run(self.store(), '--frames', '30', folder=self.folder)
        self.assertNotIn('worldSend_1', later['store'])
        self.assertEqual([(e['name'], e['score']) for e in self.board.entries()],
                         [('Offline Ann', score_shown(dump))])

    def test_a_refusal_says_the_boards_reason(self):
        first = run(self.store(), '--board', self.board.url, '--board-name', 'Ranked Rita', '--frames', '3600',
                    script=story_script(), folder=self.folder)
        self.assertIn('World board: sent', shown(first))
        self.board.entries()
        # The same name, without regard to case, from another player's key.
        other = run(self.store('other.sqlite'), '--board', self.board.url, '--board-name', 'ranked RITA',
                    '--frames', '3600', script=story_script(), folder=self.folder)
        self.assertIn('World board: refused, the name "ranked RITA" belongs to another player', shown(other))

    def test_the_trace_is_the_same_with_or_without_a_board(self):
        script = story_script(3)
        traces = []
        for n, args in enumerate([[], ['--board', f'http://127.0.0.1:{free_port()}', '--board-name', 'Nobody']]):
            trace = os.path.join(self.folder, f'trace{n}.jsonl')
            run(self.store(f'store{n}.sqlite'), '--seed', '5', '--frames', '1200', '--trace', trace,
                script=script, folder=self.folder)
            traces.append(game_lines(trace))
        self.assertEqual(traces[0], traces[1])

        # A game on a ticket, and its replay watched: the same game, frame for frame.
        trace = os.path.join(self.folder, 'played.jsonl')
        run(self.store('played.sqlite'), '--board', self.board.url, '--board-name', 'Trace Tom', '--frames',
            '3600', '--trace', trace, script=story_script(), folder=self.folder)
        entry = self.board.entries()[0]
        watched = os.path.join(self.folder, 'watched.jsonl')
        run(':memory:', '--watch', entry['id'], '--board', self.board.url, '--trace', watched,
            folder=self.folder)
        self.assertEqual(game_lines(trace), game_lines(watched))


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1], verbosity=2)
