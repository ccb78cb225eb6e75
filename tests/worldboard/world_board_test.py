#!/usr/bin/env python3
"""The game's world board client against a real quillop-board.

usage: world_board_test.py QUILLOP QUILLOP_BOARD ASSET_DIR

Every server this starts listens on 127.0.0.1 only and is stopped at the end.
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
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


class HeldGate:
    """A gate on 127.0.0.1 before the board that passes every request but the
    game's sends, and holds those as told: 'request' keeps the send from the
    board, 'answer' lets the board take it and keeps its answer from the
    game, 'pass' lets it through. `sends` counts the sends that came."""

    def __init__(self, board_port, hold):
        self.board_port = board_port
        self.hold = hold
        self.sends = 0
        self.send_seen = threading.Event()
        self.answer_held = threading.Event()
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(('127.0.0.1', 0))
        self.server.listen(16)
        self.server.settimeout(0.2)
        self.port = self.server.getsockname()[1]
        self.closed = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    @property
    def url(self):
        return f'http://127.0.0.1:{self.port}'

    def close(self):
        self.closed = True
        self.thread.join(timeout=10)
        self.server.close()

    def serve(self):
        while not self.closed:
            try:
                client, _ = self.server.accept()
            except socket.timeout:
                continue
            threading.Thread(target=self.connection, args=(client,), daemon=True).start()

    @staticmethod
    def read_request(sock):
        data = b''
        while b'\r\n\r\n' not in data:
            chunk = sock.recv(65536)
            if not chunk:
                return None
            data += chunk
        head, _, body = data.partition(b'\r\n\r\n')
        length = 0
        for line in head.split(b'\r\n')[1:]:
            name, _, value = line.partition(b':')
            if name.strip().lower() == b'content-length':
                length = int(value.strip())
        while len(body) < length:
            chunk = sock.recv(65536)
            if not chunk:
                return None
            body += chunk
        return head, body

    def connection(self, client):
        # One request a connection: the board is asked afresh each time.
        with client:
            client.settimeout(30)
            try:
                request = self.read_request(client)
                if request is None:
                    return
                head, body = request
                lines = head.split(b'\r\n')
                send = lines[0].startswith(b'POST /api/v1/submissions')
                if send:
                    self.sends += 1
                    self.send_seen.set()
                if send and self.hold == 'request':
                    while not self.closed:
                        time.sleep(0.1)
                    return
                headers = [l for l in lines[1:] if not l.lower().startswith((b'connection:', b'keep-alive:'))]
                out = b'\r\n'.join([lines[0], *headers, b'Connection: close']) + b'\r\n\r\n' + body
                with socket.create_connection(('127.0.0.1', self.board_port), timeout=30) as board:
                    board.sendall(out)
                    answer = b''
                    while True:
                        chunk = board.recv(65536)
                        if not chunk:
                            break
                        answer += chunk
                if send and self.hold == 'answer':
                    self.answer_held.set()
                    while not self.closed:
                        time.sleep(0.1)
                    return
                client.sendall(answer)
            except OSError:
                pass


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

    def test_a_kill_at_any_moment_of_the_send_loses_nothing_and_sends_once(self):
        # The game plays a short game, then idles at home, alive while its
        # send goes, and is killed at the moment the gate shows.
        moments = {
            # The board out of reach: the send waits in the store.
            'while waiting offline': 'refuse',
            # The send on its way, the board not yet reached.
            'before the board has it': 'request',
            # The board took it; its answer never came back.
            'with the answer held': 'answer',
            # All done: nothing left to send twice.
            'after the answer': 'pass',
        }
        for n, (moment, hold) in enumerate(moments.items()):
            with self.subTest(moment):
                store = self.store(f'kill{n}.sqlite')
                name = f'Killed {n}'
                gate = HeldGate(free_port() if hold == 'refuse' else self.board.port, hold)
                self.addCleanup(gate.close)
                args = ['--board', gate.url, '--board-name', name]
                if hold == 'refuse':
                    # Tickets from the board itself first; then only a closed port.
                    run(store, '--board', self.board.url, *args[2:], '--frames', '10', folder=self.folder)
                path = os.path.join(self.folder, f'kill{n}.txt')
                with open(path, 'w') as f:
                    f.write(story_script(2))
                game = subprocess.Popen([QUILLOP, '--headless', '--store', store, '--assets', ASSETS, '--frames',
                                         '100000000', '--input', path, *args],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    if hold == 'answer':
                        self.assertTrue(gate.answer_held.wait(120), 'no answer to hold')
                    else:
                        self.assertTrue(gate.send_seen.wait(120), 'no send came')
                    if hold == 'pass':
                        self.assertEqual(len(self.mine(name)), 1, 'the send went')
                        time.sleep(1)
                    self.assertIsNone(game.poll(), 'the game was still running')
                    game.send_signal(signal.SIGKILL)
                finally:
                    game.kill()
                    game.wait(timeout=30)
                gate.close()

                # Started again, with the board in reach.
                later = run(store, '--board', self.board.url, '--frames', '120', folder=self.folder)
                self.assertFalse([k for k in later['store'] if k.startswith('worldSend_')])
                self.assertEqual(self.mine(name), [(name, later['store']['score'])])
                self.assertGreater(later['store']['score'], 0)
                # And again: nothing of it is left to go twice.
                run(store, '--board', self.board.url, '--frames', '60', folder=self.folder)
                self.assertEqual(len(self.mine(name)), 1)

    def mine(self, name, wait=30):
        """The board's entries of that name, once its verifiers had their time."""
        deadline = time.time() + wait
        while True:
            entries = self.board.get('/api/v1/boards/story/all?limit=100')['entries']
            found = [(e['name'], e['score']) for e in entries if e['name'] == name]
            if found or time.time() > deadline:
                return found
            time.sleep(0.2)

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
