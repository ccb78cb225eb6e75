-- A rank is one plus the entries with a higher score. Counting them made
-- PostgreSQL read half the table for a player in the middle of a board of
-- millions; these counts make it a few hundred row reads whatever the size.
--
-- Level L counts a board's entries by score >> (8 * L): a level-1 bucket
-- holds 256 scores, each level 256 buckets of the one below. The entries
-- above a score s are those of its own level-1 bucket above s (read in
-- best_order), then at levels 1 to 3 the buckets above s's within the same
-- bucket of the next level, then every level-4 bucket above s's. A trigger
-- keeps the counts in the transaction that changes an entry.
CREATE TABLE best_counts (
    board TEXT NOT NULL,
    level INTEGER NOT NULL,
    bucket BIGINT NOT NULL,
    n BIGINT NOT NULL,
    PRIMARY KEY (board, level, bucket)
);

-- No verdict may change best between the counting and the trigger taking
-- over.
LOCK TABLE best IN SHARE ROW EXCLUSIVE MODE;

INSERT INTO best_counts (board, level, bucket, n)
    SELECT board, l, score >> (8 * l), count(*) FROM best, generate_series(1, 4) AS l
    GROUP BY board, l, score >> (8 * l);

-- Once a statement, from the rows it changed: a statement that writes many
-- entries (a fill, a repair) changes each bucket row once, rather than once
-- an entry, which within one transaction would leave a chain of row versions
-- as long as the statement to walk. Buckets are taken highest level first,
-- so two verdicts on one board queue at its top bucket row instead of
-- locking each other's rows in turn.
CREATE FUNCTION best_counts_change() RETURNS trigger LANGUAGE plpgsql AS $fn$
BEGIN
    -- Each branch names only the transition tables its event has.
    IF TG_OP = 'INSERT' THEN
        INSERT INTO best_counts AS c (board, level, bucket, n)
            SELECT board, l, score >> (8 * l), sum(d) FROM (
                SELECT board, score, 1 AS d FROM new_rows
            ) AS change, generate_series(1, 4) AS l
            GROUP BY board, l, score >> (8 * l) HAVING sum(d) <> 0 ORDER BY board, l DESC, 3
            ON CONFLICT (board, level, bucket) DO UPDATE SET n = c.n + excluded.n;
    ELSIF TG_OP = 'UPDATE' THEN
        INSERT INTO best_counts AS c (board, level, bucket, n)
            SELECT board, l, score >> (8 * l), sum(d) FROM (
                SELECT board, score, -1 AS d FROM old_rows UNION ALL SELECT board, score, 1 FROM new_rows
            ) AS change, generate_series(1, 4) AS l
            GROUP BY board, l, score >> (8 * l) HAVING sum(d) <> 0 ORDER BY board, l DESC, 3
            ON CONFLICT (board, level, bucket) DO UPDATE SET n = c.n + excluded.n;
    ELSE
        INSERT INTO best_counts AS c (board, level, bucket, n)
            SELECT board, l, score >> (8 * l), sum(d) FROM (
                SELECT board, score, -1 AS d FROM old_rows
            ) AS change, generate_series(1, 4) AS l
            GROUP BY board, l, score >> (8 * l) HAVING sum(d) <> 0 ORDER BY board, l DESC, 3
            ON CONFLICT (board, level, bucket) DO UPDATE SET n = c.n + excluded.n;
    END IF;
    RETURN NULL;
END
$fn$;

CREATE TRIGGER best_counts_insert AFTER INSERT ON best REFERENCING NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION best_counts_change();
CREATE TRIGGER best_counts_update AFTER UPDATE ON best REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION best_counts_change();
CREATE TRIGGER best_counts_delete AFTER DELETE ON best REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION best_counts_change();
