-- Which clerk writes a customer's working lines: the program run (会话) that opened the customer
-- holds them, with the user, the computer, since when and when it was last heard of. A run that
-- has not been heard of for a while has gone, and its list may be taken.
CREATE TABLE IF NOT EXISTS cust_hold (
    psid INTEGER PRIMARY KEY,
    会话 TEXT NOT NULL,
    用户 TEXT,
    计算机 TEXT,
    开始时间 TEXT NOT NULL,
    最后活动 TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS cust_hold_session ON cust_hold (会话);
