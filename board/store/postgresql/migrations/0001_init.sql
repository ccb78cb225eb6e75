-- Players own a name through the hash of their key; the folded name is what
-- must be unique.
CREATE TABLE players (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    key_hash TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    folded_name TEXT NOT NULL UNIQUE,
    created_at BIGINT NOT NULL,
    renamed_at BIGINT NOT NULL
);

-- Every game sent in, kept with its replay whatever its verdict. The ticket's
-- nonce is unique: that is what makes a ticket count once. The replay is kept
-- as bytes: it is stored before it is read, and a database in UTF-8 would
-- refuse a hostile one that is not text before the verifier could.
CREATE TABLE submissions (
    seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    player_id BIGINT NOT NULL REFERENCES players (id),
    ticket_nonce TEXT NOT NULL UNIQUE,
    mode TEXT NOT NULL CHECK (mode IN ('story', 'infinity')),
    board TEXT NOT NULL CHECK (board IN ('all', 'daily')),
    seed BIGINT NOT NULL,
    challenge_day TEXT NOT NULL,
    issued_at BIGINT NOT NULL,
    submitted_at BIGINT NOT NULL,
    claimed_score BIGINT NOT NULL,
    version TEXT NOT NULL,
    replay BYTEA NOT NULL,
    status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'accepted', 'refused')),
    reason TEXT NOT NULL DEFAULT '',
    score BIGINT NOT NULL DEFAULT 0,
    level INTEGER NOT NULL DEFAULT 0,
    stage INTEGER NOT NULL DEFAULT 0,
    frames BIGINT NOT NULL DEFAULT 0,
    verified_at BIGINT NOT NULL DEFAULT 0,
    lease_owner TEXT NOT NULL DEFAULT '',
    lease_until BIGINT NOT NULL DEFAULT 0,
    attempts INTEGER NOT NULL DEFAULT 0
);
-- The queue: only pending rows are in this index, oldest first. Servers
-- sharing the database take from it with FOR UPDATE SKIP LOCKED, so none
-- waits on a row another is leasing.
CREATE INDEX submissions_queue ON submissions (seq) WHERE status = 'pending';
-- The replay (a ten-minute game is about 1.4 MB of text) stays in the
-- default storage: out of line, so the queue's row reads stay small, and
-- compressed, a few times smaller.

-- One best entry per player per board. `tiebreak` is minus the sequence
-- number of the game, so (score, tiebreak) read high to low is the board's
-- order and one index serves the top, the ranks and the neighbours.
CREATE TABLE best (
    board TEXT NOT NULL,
    player_id BIGINT NOT NULL REFERENCES players (id),
    score BIGINT NOT NULL,
    tiebreak BIGINT NOT NULL,
    submission_id TEXT NOT NULL,
    PRIMARY KEY (board, player_id)
);
CREATE INDEX best_order ON best (board, score, tiebreak);
