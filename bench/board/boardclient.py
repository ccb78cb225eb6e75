"""The few calls of the board's API the benchmarks and fault runs make, over
plain HTTP/1.1 with the standard library: tickets, submissions, their state,
a board's top and the database's own view."""
import base64
import http.client
import json
import os
import time


class Board:
    def __init__(self, host, port, timeout=30):
        self.host, self.port, self.timeout = host, port, timeout

    def call(self, method, path, body=None):
        """(status, decoded JSON or None); raises OSError when the server is not there."""
        conn = http.client.HTTPConnection(self.host, self.port, timeout=self.timeout)
        try:
            data = json.dumps(body).encode() if body is not None else None
            headers = {"Content-Type": "application/json"} if data is not None else {}
            conn.request(method, path, body=data, headers=headers)
            r = conn.getresponse()
            raw = r.read()
            try:
                return r.status, json.loads(raw) if raw else None
            except ValueError:
                return r.status, None
        finally:
            conn.close()

    def ticket(self, mode="infinity", board="daily"):
        status, body = self.call("POST", "/api/v1/tickets", {"mode": mode, "board": board})
        if status != 200:
            raise RuntimeError(f"ticket: {status} {body}")
        return body

    def submit(self, ticket, name, key, score, replay):
        return self.call("POST", "/api/v1/submissions",
                         {"ticket": ticket, "name": name, "playerKey": key, "score": score, "replay": replay})

    def state(self, sid):
        return self.call("GET", f"/api/v1/submissions/{sid}")

    def wait_up(self, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            try:
                if self.call("GET", "/healthz")[0] == 200:
                    return True
            except OSError:
                pass
            time.sleep(0.05)
        return False


def player_key():
    return base64.urlsafe_b64encode(os.urandom(32)).rstrip(b"=").decode()


def replay_score(quillop, replay_path):
    """The score the game itself gives the replay, as the player claims it."""
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        dump = os.path.join(d, "dump.json")
        subprocess.run([quillop, "--headless", "--replay", replay_path, "--dump", dump], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(dump) as f:
            return json.load(f)["store"]["score"]
