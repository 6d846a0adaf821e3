-- The server's step 5 adds the note key to the indexes a title sort of the records list reads.
-- SQLite's indexes end with the rowid already: nothing to do here.
SELECT 1;
