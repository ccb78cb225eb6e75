-- A rank is one plus the entries with a higher score. Counting them in
-- best_order costs a pass over every one of them, a quarter of a second in
-- the middle of a board of millions; these counts make it a few hundred row
-- reads whatever the board's size.
--
-- Level L counts a board's entries by score >> (8 * L): a level-1 bucket
-- holds 256 scores, each level 256 buckets of the one below. The entries
-- above a score s are those of its own level-1 bucket above s (read in
-- best_order), then at levels 1 to 3 the buckets above s's within the same
-- bucket of the next level, then every level-4 bucket above s's. Triggers
-- keep the counts in the transaction that changes an entry, so they can never
-- disagree with the board.
CREATE TABLE best_counts (
    board TEXT NOT NULL,
    level INTEGER NOT NULL,
    bucket BIGINT NOT NULL,
    n BIGINT NOT NULL,
    PRIMARY KEY (board, level, bucket)
) WITHOUT ROWID;

INSERT INTO best_counts (board, level, bucket, n)
    SELECT board, 1, score >> 8, COUNT(*) FROM best GROUP BY board, score >> 8
    UNION ALL SELECT board, 2, score >> 16, COUNT(*) FROM best GROUP BY board, score >> 16
    UNION ALL SELECT board, 3, score >> 24, COUNT(*) FROM best GROUP BY board, score >> 24
    UNION ALL SELECT board, 4, score >> 32, COUNT(*) FROM best GROUP BY board, score >> 32;

CREATE TRIGGER best_counts_insert AFTER INSERT ON best BEGIN
    INSERT INTO best_counts (board, level, bucket, n)
        VALUES (NEW.board, 4, NEW.score >> 32, 1), (NEW.board, 3, NEW.score >> 24, 1),
               (NEW.board, 2, NEW.score >> 16, 1), (NEW.board, 1, NEW.score >> 8, 1)
        ON CONFLICT (board, level, bucket) DO UPDATE SET n = n + 1;
END;

CREATE TRIGGER best_counts_delete AFTER DELETE ON best BEGIN
    UPDATE best_counts SET n = n - 1
        WHERE board = OLD.board AND ((level = 4 AND bucket = OLD.score >> 32)
            OR (level = 3 AND bucket = OLD.score >> 24) OR (level = 2 AND bucket = OLD.score >> 16)
            OR (level = 1 AND bucket = OLD.score >> 8));
END;

CREATE TRIGGER best_counts_update AFTER UPDATE OF board, score ON best BEGIN
    UPDATE best_counts SET n = n - 1
        WHERE board = OLD.board AND ((level = 4 AND bucket = OLD.score >> 32)
            OR (level = 3 AND bucket = OLD.score >> 24) OR (level = 2 AND bucket = OLD.score >> 16)
            OR (level = 1 AND bucket = OLD.score >> 8));
    INSERT INTO best_counts (board, level, bucket, n)
        VALUES (NEW.board, 4, NEW.score >> 32, 1), (NEW.board, 3, NEW.score >> 24, 1),
               (NEW.board, 2, NEW.score >> 16, 1), (NEW.board, 1, NEW.score >> 8, 1)
        ON CONFLICT (board, level, bucket) DO UPDATE SET n = n + 1;
END;
