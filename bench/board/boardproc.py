"""Board servers and their databases for the benchmarks and fault runs: a
server started on a free loopback port with the limits a load test needs
opened, and what the database holds, read straight from it."""
import json
import os
import signal
import socket
import sqlite3
import subprocess
import time

from boardclient import Board

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BOARD_BIN = os.path.join(ROOT, "build", "quillop-board")
GAME_BIN = os.path.join(ROOT, "build", "quillop")


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Server:
    """One quillop-board. The rate limits are opened (every request of a
    load test comes from 127.0.0.1) and the frame tolerance widened so a
    ten-minute replay may be sent right after its ticket: the benchmark does
    not wait ten minutes per game. Everything else is as shipped."""

    def __init__(self, db, folder, verifiers, port=None, extra=(), key=None):
        self.db, self.folder, self.verifiers = db, folder, verifiers
        # One key for every run keeps the day's challenge seed, and so the
        # games recorded for it, the same all day.
        self.key = key or os.path.join(ROOT, "build", "bench-board", "board.key")
        self.port = port or free_port()
        self.extra = list(extra)
        self.proc = None
        self.log = os.path.join(folder, f"server-{self.port}.log")

    def start(self):
        os.makedirs(self.folder, exist_ok=True)
        os.makedirs(os.path.dirname(self.key), exist_ok=True)
        cmd = [BOARD_BIN, "--db", self.db, "--listen", f"127.0.0.1:{self.port}",
               "--verifiers", str(self.verifiers), "--key-file", self.key,
               "--requests-per-minute", "1000000", "--tickets-per-minute", "1000000",
               "--submissions-per-minute", "1000000", "--key-submissions-per-minute", "1000000",
               "--frame-tolerance", "3600", "--max-connections", "8192", "--work-dir", self.folder] + self.extra
        self.proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=open(self.log, "a"))
        if not Board("127.0.0.1", self.port).wait_up(60):
            raise RuntimeError(f"quillop-board did not come up; see {self.log}")
        return self

    def client(self, timeout=60):
        return Board("127.0.0.1", self.port, timeout)

    def verifier_pids(self):
        """The verifier children running now."""
        try:
            out = subprocess.run(["pgrep", "-P", str(self.proc.pid)], capture_output=True, text=True).stdout
        except OSError:
            return []
        return [int(p) for p in out.split()]

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(120)
            except subprocess.TimeoutExpired:
                self.kill()

    def metrics(self):
        import http.client
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        c.request("GET", "/metrics")
        text = c.getresponse().read().decode()
        c.close()
        return text


def query(db, sql):
    """Rows of `sql` on the board's database, SQLite file or PostgreSQL URL."""
    if db.startswith("postgres"):
        out = subprocess.run(["psql", "-At", "-F", "\t", db, "-c", sql], capture_output=True, text=True,
                             check=True).stdout
        return [tuple(line.split("\t")) for line in out.splitlines() if line]
    con = sqlite3.connect(db, timeout=30)
    try:
        return [tuple(str(v) for v in row) for row in con.execute(sql)]
    finally:
        con.close()


def short_replays(folder, seed, count):
    """`count` short real games (about forty seconds each) on `seed`, for runs
    that need many verdicts quickly, each with the score the game gives it."""
    out = []
    for i in range(count):
        path = os.path.join(folder, f"{seed}-short-{i}.replay")
        if not os.path.exists(path):
            subprocess.run([os.path.join(ROOT, "bench", "board", "make-replay"), "--seed", str(seed), "--out",
                            path, "--target", str(1500 + 300 * i), "--rounds", "0", "--jobs", "1"],
                           check=True, stdout=subprocess.DEVNULL)
        out.append(path)
    return out


def scored(path):
    """(replay text, claimed score) with the score cached beside the file."""
    from boardclient import replay_score
    score_file = path + ".score"
    if not os.path.exists(score_file):
        with open(score_file, "w") as f:
            f.write(str(replay_score(GAME_BIN, path)))
    with open(path) as f, open(score_file) as g:
        return f.read(), int(g.read())


def wait_verdicts(client, ids, seconds):
    """Polls until every id has a verdict; {id: state}."""
    states, end = {}, time.time() + seconds
    while time.time() < end:
        for sid in ids:
            if sid in states:
                continue
            try:
                status, body = client.state(sid)
            except OSError:
                continue
            if status == 200 and body and body.get("status") != "pending":
                states[sid] = body
        if len(states) == len(ids):
            break
        time.sleep(0.5)
    return states


def dump_json(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=2)
