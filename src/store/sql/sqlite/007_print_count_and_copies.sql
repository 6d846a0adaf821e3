-- A note counts how often it went to paper and keeps the time of the last print: a print after the
-- first is marked as a reprint ("补打 第2次") and the records list shows both.
-- Each delivery-note format prints a number of copies (份数), each with its caption (联名称, one
-- line per copy). The reprint mark can be switched off (打印补打标记).
-- (SQLite itself has no "IF NOT EXISTS" here: the program's script runner provides it.)
ALTER TABLE shd ADD COLUMN IF NOT EXISTS 打印次数 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE shd ADD COLUMN IF NOT EXISTS 打印时间 TEXT;
ALTER TABLE bbmc ADD COLUMN IF NOT EXISTS 份数 INTEGER NOT NULL DEFAULT 1;
ALTER TABLE bbmc ADD COLUMN IF NOT EXISTS 联名称 TEXT;
ALTER TABLE 销货单位 ADD COLUMN IF NOT EXISTS 打印补打标记 INTEGER NOT NULL DEFAULT 1;
-- Notes that left the "未打印" state before the count existed have been printed once.
UPDATE shd SET 打印次数 = 1 WHERE 打印次数 = 0 AND 状态 IS NOT NULL AND 状态 <> '未打印';
