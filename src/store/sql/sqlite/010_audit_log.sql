-- Every change that matters to money or stock leaves one row here, written in the transaction of
-- the change itself: who, when, what kind of change, which document (note, order or stock-in
-- number, product code, customer, account) and what changed from what to what.
CREATE TABLE IF NOT EXISTS 操作日志 (
    id INTEGER PRIMARY KEY,
    时间 TEXT NOT NULL,
    用户 TEXT,
    类别 TEXT NOT NULL,
    单据 TEXT,
    内容 TEXT
);
-- One document's history at once however long the log grows, newest first.
CREATE INDEX IF NOT EXISTS 操作日志_单据 ON 操作日志 (单据, id);
-- The window's date range, newest first.
CREATE INDEX IF NOT EXISTS 操作日志_时间 ON 操作日志 (时间, id);
