-- Several clerks work on one database: each clerk's picks stay that clerk's.
-- The pickers' scratch lists hold rows per program run (会话, AppContext::session), stamped with
-- the time they were filled so that rows a crashed run left behind can be removed later.
-- (SQLite itself has no "IF NOT EXISTS" here: the program's script runner provides it.)
ALTER TABLE xzcp ADD COLUMN IF NOT EXISTS 会话 TEXT;
ALTER TABLE xzcp ADD COLUMN IF NOT EXISTS 建立时间 TEXT;
ALTER TABLE xzjhcp ADD COLUMN IF NOT EXISTS 会话 TEXT;
ALTER TABLE xzjhcp ADD COLUMN IF NOT EXISTS 建立时间 TEXT;
-- What they held belonged to nobody and means nothing between uses.
DELETE FROM xzcp;
DELETE FROM xzjhcp;
CREATE INDEX IF NOT EXISTS xzcp_session ON xzcp (会话, 商品编号);
CREATE INDEX IF NOT EXISTS xzjhcp_session ON xzjhcp (会话, 商品编号);

-- Ticks on rows every clerk shares (order lines, notes, products, customers, suppliers): one row per clerk's run, table and key of
-- the ticked row, never in the shared row itself.
CREATE TABLE IF NOT EXISTS xzbj (
    会话 TEXT NOT NULL,
    表名 TEXT NOT NULL,
    键 TEXT NOT NULL,
    建立时间 TEXT,
    PRIMARY KEY (会话, 表名, 键)
);
CREATE INDEX IF NOT EXISTS xzbj_time ON xzbj (建立时间);
-- The stored ticks had no owner; nobody's batch may take them.
UPDATE ddd SET 选择 = 0 WHERE 选择 <> 0;
UPDATE shd SET 选择 = 0 WHERE 选择 <> 0;
UPDATE sp SET 选择 = 0 WHERE 选择 <> 0;
UPDATE cust SET 选择 = 0 WHERE 选择 <> 0;
UPDATE gys SET 选择 = 0 WHERE 选择 <> 0;
