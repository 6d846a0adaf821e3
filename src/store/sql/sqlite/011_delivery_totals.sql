-- Step 11: the delivery totals the statistics window reads, kept beside the lines so that a grouped
-- report over every date reads thousands of rows, not five million.
--
-- 类别: 'kh' customer, 'cp' plate, 'yw' salesperson, 'rq' every note (one key ''), 'hp' product name.
-- 日期: the note's day, '' for a note without a date, '*' for all time (products are kept for all time
-- only). 键空 = 1 for a missing value, which groups apart from an empty text, as GROUP BY does.
-- 行数 counts the rows of the join of notes and lines (a note without lines is one row); 数量数 and
-- 金额数 count the values that are there, so a group of empty values still sums to nothing.
-- Voided notes count nowhere. The triggers take a note's whole share away before a change and put
-- it back after, so every writer keeps the totals in its own transaction.
CREATE TABLE IF NOT EXISTS shd_tj (
    类别 TEXT NOT NULL,
    日期 TEXT NOT NULL,
    键空 INTEGER NOT NULL,
    键 TEXT NOT NULL,
    行数 INTEGER NOT NULL,
    数量 REAL NOT NULL,
    数量数 INTEGER NOT NULL,
    金额 REAL NOT NULL,
    金额数 INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS shd_tj_key ON shd_tj (类别, 日期, 键空, 键);

DROP TRIGGER IF EXISTS shd_tj_note_insert;
DROP TRIGGER IF EXISTS shd_tj_note_delete;
DROP TRIGGER IF EXISTS shd_tj_note_update;
DROP TRIGGER IF EXISTS shd_tj_line_insert_before;
DROP TRIGGER IF EXISTS shd_tj_line_insert_after;
DROP TRIGGER IF EXISTS shd_tj_line_delete_before;
DROP TRIGGER IF EXISTS shd_tj_line_delete_after;
DROP TRIGGER IF EXISTS shd_tj_line_update_before;
DROP TRIGGER IF EXISTS shd_tj_line_update_after;

-- The rebuild from the lines: each note's lines summed once, then grouped by every key.
DELETE FROM shd_tj;
DROP TABLE IF EXISTS temp.shd_tj_note;
CREATE TEMP TABLE shd_tj_note AS
SELECT h.日期2 AS d, h.客户名称 AS c, h.送货车牌 AS p, h.业务员 AS s, max(COALESCE(l.n, 0), 1) AS 行数,
    COALESCE(l.q, 0) AS 数量, COALESCE(l.qn, 0) AS 数量数, COALESCE(l.a, 0) AS 金额, COALESCE(l.an, 0) AS 金额数
FROM shd h LEFT JOIN (SELECT 送货单号, COUNT(*) AS n, SUM(数量) AS q, COUNT(数量) AS qn, SUM(金额) AS a,
        COUNT(金额) AS an FROM shdsp GROUP BY 送货单号) l ON l.送货单号 = h.送货单号
WHERE COALESCE(h.状态, '') <> '已作废';

INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
SELECT 'kh', COALESCE(d, ''), c IS NULL, COALESCE(c, ''), SUM(行数), SUM(数量), SUM(数量数), SUM(金额), SUM(金额数)
FROM shd_tj_note GROUP BY COALESCE(d, ''), c IS NULL, COALESCE(c, '');
INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
SELECT 'kh', '*', c IS NULL, COALESCE(c, ''), SUM(行数), SUM(数量), SUM(数量数), SUM(金额), SUM(金额数)
FROM shd_tj_note GROUP BY c IS NULL, COALESCE(c, '');
INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
SELECT 'cp', COALESCE(d, ''), p IS NULL, COALESCE(p, ''), SUM(行数), SUM(数量), SUM(数量数), SUM(金额), SUM(金额数)
FROM shd_tj_note GROUP BY COALESCE(d, ''), p IS NULL, COALESCE(p, '');
INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
SELECT 'cp', '*', p IS NULL, COALESCE(p, ''), SUM(行数), SUM(数量), SUM(数量数), SUM(金额), SUM(金额数)
FROM shd_tj_note GROUP BY p IS NULL, COALESCE(p, '');
INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
SELECT 'yw', COALESCE(d, ''), s IS NULL, COALESCE(s, ''), SUM(行数), SUM(数量), SUM(数量数), SUM(金额), SUM(金额数)
FROM shd_tj_note GROUP BY COALESCE(d, ''), s IS NULL, COALESCE(s, '');
INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
SELECT 'yw', '*', s IS NULL, COALESCE(s, ''), SUM(行数), SUM(数量), SUM(数量数), SUM(金额), SUM(金额数)
FROM shd_tj_note GROUP BY s IS NULL, COALESCE(s, '');
INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
SELECT 'rq', COALESCE(d, ''), 0, '', SUM(行数), SUM(数量), SUM(数量数), SUM(金额), SUM(金额数)
FROM shd_tj_note GROUP BY COALESCE(d, '');
DROP TABLE temp.shd_tj_note;
-- Products: every line of a note that counts, and a note without lines as one row without a name.
INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
SELECT 'hp', '*', 名称 IS NULL, COALESCE(名称, ''), COUNT(*), COALESCE(SUM(数量), 0), COUNT(数量),
    COALESCE(SUM(金额), 0), COUNT(金额)
FROM shd h LEFT JOIN shdsp x ON x.送货单号 = h.送货单号
WHERE COALESCE(h.状态, '') <> '已作废'
GROUP BY 名称 IS NULL, COALESCE(名称, '');

CREATE TRIGGER shd_tj_note_insert AFTER INSERT ON shd BEGIN
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 类别, 日期, 键 IS NULL, COALESCE(键, ''), 1 * 行数, 1 * 数量, 1 * 数量数, 1 * 金额, 1 * 金额数
    FROM (SELECT t.类别, CASE WHEN t.全期 = 1 THEN '*' ELSE COALESCE(l.d, '') END AS 日期,
            CASE t.类别 WHEN 'kh' THEN l.c WHEN 'cp' THEN l.p WHEN 'yw' THEN l.s ELSE '' END AS 键,
            l.行数, l.数量, l.数量数, l.金额, l.金额数
          FROM (SELECT h.d, h.c, h.p, h.s, max(COUNT(x.送货单号), 1) AS 行数, COALESCE(SUM(x.数量), 0) AS 数量,
                  COUNT(x.数量) AS 数量数, COALESCE(SUM(x.金额), 0) AS 金额, COUNT(x.金额) AS 金额数
                FROM (SELECT new.送货单号 AS n, new.日期2 AS d, new.客户名称 AS c, new.送货车牌 AS p, new.业务员 AS s WHERE COALESCE(new.状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n GROUP BY h.n) l
          CROSS JOIN (SELECT 'kh' AS 类别, 0 AS 全期 UNION ALL SELECT 'kh', 1 UNION ALL SELECT 'cp', 0
            UNION ALL SELECT 'cp', 1 UNION ALL SELECT 'yw', 0 UNION ALL SELECT 'yw', 1 UNION ALL SELECT 'rq', 0) t)
    WHERE true
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 'hp', '*', 名称 IS NULL, COALESCE(名称, ''), 1 * COUNT(*), 1 * COALESCE(SUM(数量), 0), 1 * COUNT(数量),
        1 * COALESCE(SUM(金额), 0), 1 * COUNT(金额)
    FROM (SELECT x.名称, x.数量, x.金额 FROM (SELECT new.送货单号 AS n, new.日期2 AS d, new.客户名称 AS c, new.送货车牌 AS p, new.业务员 AS s WHERE COALESCE(new.状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n)
    WHERE true GROUP BY 名称 IS NULL, COALESCE(名称, '')
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
END;

CREATE TRIGGER shd_tj_note_delete AFTER DELETE ON shd BEGIN
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 类别, 日期, 键 IS NULL, COALESCE(键, ''), -1 * 行数, -1 * 数量, -1 * 数量数, -1 * 金额, -1 * 金额数
    FROM (SELECT t.类别, CASE WHEN t.全期 = 1 THEN '*' ELSE COALESCE(l.d, '') END AS 日期,
            CASE t.类别 WHEN 'kh' THEN l.c WHEN 'cp' THEN l.p WHEN 'yw' THEN l.s ELSE '' END AS 键,
            l.行数, l.数量, l.数量数, l.金额, l.金额数
          FROM (SELECT h.d, h.c, h.p, h.s, max(COUNT(x.送货单号), 1) AS 行数, COALESCE(SUM(x.数量), 0) AS 数量,
                  COUNT(x.数量) AS 数量数, COALESCE(SUM(x.金额), 0) AS 金额, COUNT(x.金额) AS 金额数
                FROM (SELECT old.送货单号 AS n, old.日期2 AS d, old.客户名称 AS c, old.送货车牌 AS p, old.业务员 AS s WHERE COALESCE(old.状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n GROUP BY h.n) l
          CROSS JOIN (SELECT 'kh' AS 类别, 0 AS 全期 UNION ALL SELECT 'kh', 1 UNION ALL SELECT 'cp', 0
            UNION ALL SELECT 'cp', 1 UNION ALL SELECT 'yw', 0 UNION ALL SELECT 'yw', 1 UNION ALL SELECT 'rq', 0) t)
    WHERE true
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 'hp', '*', 名称 IS NULL, COALESCE(名称, ''), -1 * COUNT(*), -1 * COALESCE(SUM(数量), 0), -1 * COUNT(数量),
        -1 * COALESCE(SUM(金额), 0), -1 * COUNT(金额)
    FROM (SELECT x.名称, x.数量, x.金额 FROM (SELECT old.送货单号 AS n, old.日期2 AS d, old.客户名称 AS c, old.送货车牌 AS p, old.业务员 AS s WHERE COALESCE(old.状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n)
    WHERE true GROUP BY 名称 IS NULL, COALESCE(名称, '')
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
END;

CREATE TRIGGER shd_tj_note_update AFTER UPDATE OF 送货单号, 日期2, 客户名称, 送货车牌, 业务员, 状态 ON shd BEGIN
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 类别, 日期, 键 IS NULL, COALESCE(键, ''), -1 * 行数, -1 * 数量, -1 * 数量数, -1 * 金额, -1 * 金额数
    FROM (SELECT t.类别, CASE WHEN t.全期 = 1 THEN '*' ELSE COALESCE(l.d, '') END AS 日期,
            CASE t.类别 WHEN 'kh' THEN l.c WHEN 'cp' THEN l.p WHEN 'yw' THEN l.s ELSE '' END AS 键,
            l.行数, l.数量, l.数量数, l.金额, l.金额数
          FROM (SELECT h.d, h.c, h.p, h.s, max(COUNT(x.送货单号), 1) AS 行数, COALESCE(SUM(x.数量), 0) AS 数量,
                  COUNT(x.数量) AS 数量数, COALESCE(SUM(x.金额), 0) AS 金额, COUNT(x.金额) AS 金额数
                FROM (SELECT old.送货单号 AS n, old.日期2 AS d, old.客户名称 AS c, old.送货车牌 AS p, old.业务员 AS s WHERE COALESCE(old.状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n GROUP BY h.n) l
          CROSS JOIN (SELECT 'kh' AS 类别, 0 AS 全期 UNION ALL SELECT 'kh', 1 UNION ALL SELECT 'cp', 0
            UNION ALL SELECT 'cp', 1 UNION ALL SELECT 'yw', 0 UNION ALL SELECT 'yw', 1 UNION ALL SELECT 'rq', 0) t)
    WHERE true
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 'hp', '*', 名称 IS NULL, COALESCE(名称, ''), -1 * COUNT(*), -1 * COALESCE(SUM(数量), 0), -1 * COUNT(数量),
        -1 * COALESCE(SUM(金额), 0), -1 * COUNT(金额)
    FROM (SELECT x.名称, x.数量, x.金额 FROM (SELECT old.送货单号 AS n, old.日期2 AS d, old.客户名称 AS c, old.送货车牌 AS p, old.业务员 AS s WHERE COALESCE(old.状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n)
    WHERE true GROUP BY 名称 IS NULL, COALESCE(名称, '')
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 类别, 日期, 键 IS NULL, COALESCE(键, ''), 1 * 行数, 1 * 数量, 1 * 数量数, 1 * 金额, 1 * 金额数
    FROM (SELECT t.类别, CASE WHEN t.全期 = 1 THEN '*' ELSE COALESCE(l.d, '') END AS 日期,
            CASE t.类别 WHEN 'kh' THEN l.c WHEN 'cp' THEN l.p WHEN 'yw' THEN l.s ELSE '' END AS 键,
            l.行数, l.数量, l.数量数, l.金额, l.金额数
          FROM (SELECT h.d, h.c, h.p, h.s, max(COUNT(x.送货单号), 1) AS 行数, COALESCE(SUM(x.数量), 0) AS 数量,
                  COUNT(x.数量) AS 数量数, COALESCE(SUM(x.金额), 0) AS 金额, COUNT(x.金额) AS 金额数
                FROM (SELECT new.送货单号 AS n, new.日期2 AS d, new.客户名称 AS c, new.送货车牌 AS p, new.业务员 AS s WHERE COALESCE(new.状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n GROUP BY h.n) l
          CROSS JOIN (SELECT 'kh' AS 类别, 0 AS 全期 UNION ALL SELECT 'kh', 1 UNION ALL SELECT 'cp', 0
            UNION ALL SELECT 'cp', 1 UNION ALL SELECT 'yw', 0 UNION ALL SELECT 'yw', 1 UNION ALL SELECT 'rq', 0) t)
    WHERE true
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 'hp', '*', 名称 IS NULL, COALESCE(名称, ''), 1 * COUNT(*), 1 * COALESCE(SUM(数量), 0), 1 * COUNT(数量),
        1 * COALESCE(SUM(金额), 0), 1 * COUNT(金额)
    FROM (SELECT x.名称, x.数量, x.金额 FROM (SELECT new.送货单号 AS n, new.日期2 AS d, new.客户名称 AS c, new.送货车牌 AS p, new.业务员 AS s WHERE COALESCE(new.状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n)
    WHERE true GROUP BY 名称 IS NULL, COALESCE(名称, '')
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
END;

CREATE TRIGGER shd_tj_line_insert_before BEFORE INSERT ON shdsp BEGIN
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 类别, 日期, 键 IS NULL, COALESCE(键, ''), -1 * 行数, -1 * 数量, -1 * 数量数, -1 * 金额, -1 * 金额数
    FROM (SELECT t.类别, CASE WHEN t.全期 = 1 THEN '*' ELSE COALESCE(l.d, '') END AS 日期,
            CASE t.类别 WHEN 'kh' THEN l.c WHEN 'cp' THEN l.p WHEN 'yw' THEN l.s ELSE '' END AS 键,
            l.行数, l.数量, l.数量数, l.金额, l.金额数
          FROM (SELECT h.d, h.c, h.p, h.s, max(COUNT(x.送货单号), 1) AS 行数, COALESCE(SUM(x.数量), 0) AS 数量,
                  COUNT(x.数量) AS 数量数, COALESCE(SUM(x.金额), 0) AS 金额, COUNT(x.金额) AS 金额数
                FROM (SELECT 送货单号 AS n, 日期2 AS d, 客户名称 AS c, 送货车牌 AS p, 业务员 AS s FROM shd WHERE 送货单号 = new.送货单号 AND COALESCE(状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n GROUP BY h.n) l
          CROSS JOIN (SELECT 'kh' AS 类别, 0 AS 全期 UNION ALL SELECT 'kh', 1 UNION ALL SELECT 'cp', 0
            UNION ALL SELECT 'cp', 1 UNION ALL SELECT 'yw', 0 UNION ALL SELECT 'yw', 1 UNION ALL SELECT 'rq', 0) t)
    WHERE true
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 'hp', '*', 名称 IS NULL, COALESCE(名称, ''), -1 * COUNT(*), -1 * COALESCE(SUM(数量), 0), -1 * COUNT(数量),
        -1 * COALESCE(SUM(金额), 0), -1 * COUNT(金额)
    FROM (SELECT x.名称, x.数量, x.金额 FROM (SELECT 送货单号 AS n, 日期2 AS d, 客户名称 AS c, 送货车牌 AS p, 业务员 AS s FROM shd WHERE 送货单号 = new.送货单号 AND COALESCE(状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n)
    WHERE true GROUP BY 名称 IS NULL, COALESCE(名称, '')
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
END;

CREATE TRIGGER shd_tj_line_insert_after AFTER INSERT ON shdsp BEGIN
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 类别, 日期, 键 IS NULL, COALESCE(键, ''), 1 * 行数, 1 * 数量, 1 * 数量数, 1 * 金额, 1 * 金额数
    FROM (SELECT t.类别, CASE WHEN t.全期 = 1 THEN '*' ELSE COALESCE(l.d, '') END AS 日期,
            CASE t.类别 WHEN 'kh' THEN l.c WHEN 'cp' THEN l.p WHEN 'yw' THEN l.s ELSE '' END AS 键,
            l.行数, l.数量, l.数量数, l.金额, l.金额数
          FROM (SELECT h.d, h.c, h.p, h.s, max(COUNT(x.送货单号), 1) AS 行数, COALESCE(SUM(x.数量), 0) AS 数量,
                  COUNT(x.数量) AS 数量数, COALESCE(SUM(x.金额), 0) AS 金额, COUNT(x.金额) AS 金额数
                FROM (SELECT 送货单号 AS n, 日期2 AS d, 客户名称 AS c, 送货车牌 AS p, 业务员 AS s FROM shd WHERE 送货单号 = new.送货单号 AND COALESCE(状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n GROUP BY h.n) l
          CROSS JOIN (SELECT 'kh' AS 类别, 0 AS 全期 UNION ALL SELECT 'kh', 1 UNION ALL SELECT 'cp', 0
            UNION ALL SELECT 'cp', 1 UNION ALL SELECT 'yw', 0 UNION ALL SELECT 'yw', 1 UNION ALL SELECT 'rq', 0) t)
    WHERE true
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 'hp', '*', 名称 IS NULL, COALESCE(名称, ''), 1 * COUNT(*), 1 * COALESCE(SUM(数量), 0), 1 * COUNT(数量),
        1 * COALESCE(SUM(金额), 0), 1 * COUNT(金额)
    FROM (SELECT x.名称, x.数量, x.金额 FROM (SELECT 送货单号 AS n, 日期2 AS d, 客户名称 AS c, 送货车牌 AS p, 业务员 AS s FROM shd WHERE 送货单号 = new.送货单号 AND COALESCE(状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n)
    WHERE true GROUP BY 名称 IS NULL, COALESCE(名称, '')
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
END;

CREATE TRIGGER shd_tj_line_delete_before BEFORE DELETE ON shdsp BEGIN
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 类别, 日期, 键 IS NULL, COALESCE(键, ''), -1 * 行数, -1 * 数量, -1 * 数量数, -1 * 金额, -1 * 金额数
    FROM (SELECT t.类别, CASE WHEN t.全期 = 1 THEN '*' ELSE COALESCE(l.d, '') END AS 日期,
            CASE t.类别 WHEN 'kh' THEN l.c WHEN 'cp' THEN l.p WHEN 'yw' THEN l.s ELSE '' END AS 键,
            l.行数, l.数量, l.数量数, l.金额, l.金额数
          FROM (SELECT h.d, h.c, h.p, h.s, max(COUNT(x.送货单号), 1) AS 行数, COALESCE(SUM(x.数量), 0) AS 数量,
                  COUNT(x.数量) AS 数量数, COALESCE(SUM(x.金额), 0) AS 金额, COUNT(x.金额) AS 金额数
                FROM (SELECT 送货单号 AS n, 日期2 AS d, 客户名称 AS c, 送货车牌 AS p, 业务员 AS s FROM shd WHERE 送货单号 = old.送货单号 AND COALESCE(状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n GROUP BY h.n) l
          CROSS JOIN (SELECT 'kh' AS 类别, 0 AS 全期 UNION ALL SELECT 'kh', 1 UNION ALL SELECT 'cp', 0
            UNION ALL SELECT 'cp', 1 UNION ALL SELECT 'yw', 0 UNION ALL SELECT 'yw', 1 UNION ALL SELECT 'rq', 0) t)
    WHERE true
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 'hp', '*', 名称 IS NULL, COALESCE(名称, ''), -1 * COUNT(*), -1 * COALESCE(SUM(数量), 0), -1 * COUNT(数量),
        -1 * COALESCE(SUM(金额), 0), -1 * COUNT(金额)
    FROM (SELECT x.名称, x.数量, x.金额 FROM (SELECT 送货单号 AS n, 日期2 AS d, 客户名称 AS c, 送货车牌 AS p, 业务员 AS s FROM shd WHERE 送货单号 = old.送货单号 AND COALESCE(状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n)
    WHERE true GROUP BY 名称 IS NULL, COALESCE(名称, '')
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
END;

CREATE TRIGGER shd_tj_line_delete_after AFTER DELETE ON shdsp BEGIN
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 类别, 日期, 键 IS NULL, COALESCE(键, ''), 1 * 行数, 1 * 数量, 1 * 数量数, 1 * 金额, 1 * 金额数
    FROM (SELECT t.类别, CASE WHEN t.全期 = 1 THEN '*' ELSE COALESCE(l.d, '') END AS 日期,
            CASE t.类别 WHEN 'kh' THEN l.c WHEN 'cp' THEN l.p WHEN 'yw' THEN l.s ELSE '' END AS 键,
            l.行数, l.数量, l.数量数, l.金额, l.金额数
          FROM (SELECT h.d, h.c, h.p, h.s, max(COUNT(x.送货单号), 1) AS 行数, COALESCE(SUM(x.数量), 0) AS 数量,
                  COUNT(x.数量) AS 数量数, COALESCE(SUM(x.金额), 0) AS 金额, COUNT(x.金额) AS 金额数
                FROM (SELECT 送货单号 AS n, 日期2 AS d, 客户名称 AS c, 送货车牌 AS p, 业务员 AS s FROM shd WHERE 送货单号 = old.送货单号 AND COALESCE(状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n GROUP BY h.n) l
          CROSS JOIN (SELECT 'kh' AS 类别, 0 AS 全期 UNION ALL SELECT 'kh', 1 UNION ALL SELECT 'cp', 0
            UNION ALL SELECT 'cp', 1 UNION ALL SELECT 'yw', 0 UNION ALL SELECT 'yw', 1 UNION ALL SELECT 'rq', 0) t)
    WHERE true
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 'hp', '*', 名称 IS NULL, COALESCE(名称, ''), 1 * COUNT(*), 1 * COALESCE(SUM(数量), 0), 1 * COUNT(数量),
        1 * COALESCE(SUM(金额), 0), 1 * COUNT(金额)
    FROM (SELECT x.名称, x.数量, x.金额 FROM (SELECT 送货单号 AS n, 日期2 AS d, 客户名称 AS c, 送货车牌 AS p, 业务员 AS s FROM shd WHERE 送货单号 = old.送货单号 AND COALESCE(状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n)
    WHERE true GROUP BY 名称 IS NULL, COALESCE(名称, '')
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
END;

CREATE TRIGGER shd_tj_line_update_before BEFORE UPDATE OF 送货单号, 名称, 数量, 金额 ON shdsp BEGIN
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 类别, 日期, 键 IS NULL, COALESCE(键, ''), -1 * 行数, -1 * 数量, -1 * 数量数, -1 * 金额, -1 * 金额数
    FROM (SELECT t.类别, CASE WHEN t.全期 = 1 THEN '*' ELSE COALESCE(l.d, '') END AS 日期,
            CASE t.类别 WHEN 'kh' THEN l.c WHEN 'cp' THEN l.p WHEN 'yw' THEN l.s ELSE '' END AS 键,
            l.行数, l.数量, l.数量数, l.金额, l.金额数
          FROM (SELECT h.d, h.c, h.p, h.s, max(COUNT(x.送货单号), 1) AS 行数, COALESCE(SUM(x.数量), 0) AS 数量,
                  COUNT(x.数量) AS 数量数, COALESCE(SUM(x.金额), 0) AS 金额, COUNT(x.金额) AS 金额数
                FROM (SELECT 送货单号 AS n, 日期2 AS d, 客户名称 AS c, 送货车牌 AS p, 业务员 AS s FROM shd WHERE 送货单号 IN (old.送货单号, new.送货单号) AND COALESCE(状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n GROUP BY h.n) l
          CROSS JOIN (SELECT 'kh' AS 类别, 0 AS 全期 UNION ALL SELECT 'kh', 1 UNION ALL SELECT 'cp', 0
            UNION ALL SELECT 'cp', 1 UNION ALL SELECT 'yw', 0 UNION ALL SELECT 'yw', 1 UNION ALL SELECT 'rq', 0) t)
    WHERE true
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 'hp', '*', 名称 IS NULL, COALESCE(名称, ''), -1 * COUNT(*), -1 * COALESCE(SUM(数量), 0), -1 * COUNT(数量),
        -1 * COALESCE(SUM(金额), 0), -1 * COUNT(金额)
    FROM (SELECT x.名称, x.数量, x.金额 FROM (SELECT 送货单号 AS n, 日期2 AS d, 客户名称 AS c, 送货车牌 AS p, 业务员 AS s FROM shd WHERE 送货单号 IN (old.送货单号, new.送货单号) AND COALESCE(状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n)
    WHERE true GROUP BY 名称 IS NULL, COALESCE(名称, '')
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
END;

CREATE TRIGGER shd_tj_line_update_after AFTER UPDATE OF 送货单号, 名称, 数量, 金额 ON shdsp BEGIN
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 类别, 日期, 键 IS NULL, COALESCE(键, ''), 1 * 行数, 1 * 数量, 1 * 数量数, 1 * 金额, 1 * 金额数
    FROM (SELECT t.类别, CASE WHEN t.全期 = 1 THEN '*' ELSE COALESCE(l.d, '') END AS 日期,
            CASE t.类别 WHEN 'kh' THEN l.c WHEN 'cp' THEN l.p WHEN 'yw' THEN l.s ELSE '' END AS 键,
            l.行数, l.数量, l.数量数, l.金额, l.金额数
          FROM (SELECT h.d, h.c, h.p, h.s, max(COUNT(x.送货单号), 1) AS 行数, COALESCE(SUM(x.数量), 0) AS 数量,
                  COUNT(x.数量) AS 数量数, COALESCE(SUM(x.金额), 0) AS 金额, COUNT(x.金额) AS 金额数
                FROM (SELECT 送货单号 AS n, 日期2 AS d, 客户名称 AS c, 送货车牌 AS p, 业务员 AS s FROM shd WHERE 送货单号 IN (old.送货单号, new.送货单号) AND COALESCE(状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n GROUP BY h.n) l
          CROSS JOIN (SELECT 'kh' AS 类别, 0 AS 全期 UNION ALL SELECT 'kh', 1 UNION ALL SELECT 'cp', 0
            UNION ALL SELECT 'cp', 1 UNION ALL SELECT 'yw', 0 UNION ALL SELECT 'yw', 1 UNION ALL SELECT 'rq', 0) t)
    WHERE true
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 'hp', '*', 名称 IS NULL, COALESCE(名称, ''), 1 * COUNT(*), 1 * COALESCE(SUM(数量), 0), 1 * COUNT(数量),
        1 * COALESCE(SUM(金额), 0), 1 * COUNT(金额)
    FROM (SELECT x.名称, x.数量, x.金额 FROM (SELECT 送货单号 AS n, 日期2 AS d, 客户名称 AS c, 送货车牌 AS p, 业务员 AS s FROM shd WHERE 送货单号 IN (old.送货单号, new.送货单号) AND COALESCE(状态, '') <> '已作废') h LEFT JOIN shdsp x ON x.送货单号 = h.n)
    WHERE true GROUP BY 名称 IS NULL, COALESCE(名称, '')
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数, 数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数, 金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
END;
