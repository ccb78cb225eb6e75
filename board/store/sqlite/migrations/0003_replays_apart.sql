-- A replay is a megabyte or more of text. Kept inside its submission's row,
-- before the columns of the verdict, every read of a verdict (each top page,
-- a player's neighbours, a submission's state) walked the whole replay's
-- chain of overflow pages to reach them, some 25 to 50 ms for a top page of
-- ten-minute games, and every lease and verdict wrote the replay out again.
-- In a table of their own the replays are read only when asked for.
CREATE TABLE submission_replays (
    seq INTEGER PRIMARY KEY REFERENCES submissions (seq),
    replay TEXT NOT NULL
);
INSERT INTO submission_replays (seq, replay) SELECT seq, replay FROM submissions;
ALTER TABLE submissions DROP COLUMN replay;
