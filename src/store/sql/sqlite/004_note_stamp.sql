-- Each note header carries a stamp that every write of it moves on, with who wrote it and when.
-- The modify form remembers the stamp it read and stores nothing once another clerk has moved it.
-- (SQLite itself has no "IF NOT EXISTS" here: the program's script runner provides it.)
ALTER TABLE shd ADD COLUMN IF NOT EXISTS 版本 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE shd ADD COLUMN IF NOT EXISTS 修改人员 TEXT;
ALTER TABLE shd ADD COLUMN IF NOT EXISTS 修改时间 TEXT;
