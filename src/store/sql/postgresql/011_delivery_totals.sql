-- Step 11: the delivery totals the statistics window reads, kept beside the lines so that a grouped
-- report over every date reads thousands of rows, not five million.
--
-- 类别: 'kh' customer, 'cp' plate, 'yw' salesperson, 'rq' every note (one key ''), 'hp' product name.
-- 日期: the note's day, '' for a note without a date, '*' for all time (products are kept for all time
-- only). 键空 = 1 for a missing value, which groups apart from an empty text, as GROUP BY does.
-- 行数 counts the rows of the join of notes and lines (a note without lines is one row); 数量数 and
-- 金额数 count the values that are there, so a group of empty values still sums to nothing.
-- Voided notes count nowhere. The triggers take a note's whole share away before a change and put
-- it back after, so every writer keeps the totals in its own transaction. A bulk copy that brings
-- its own totals sets trfp.totals_off to 'on' for its transaction.
CREATE TABLE IF NOT EXISTS shd_tj (
    类别 TEXT COLLATE "C" NOT NULL,
    日期 TEXT COLLATE "C" NOT NULL,
    键空 INTEGER NOT NULL,
    键 TEXT COLLATE "C" NOT NULL,
    行数 BIGINT NOT NULL,
    数量 DOUBLE PRECISION NOT NULL,
    数量数 BIGINT NOT NULL,
    金额 DOUBLE PRECISION NOT NULL,
    金额数 BIGINT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS shd_tj_key ON shd_tj (类别, 日期, 键空, 键);

DROP TRIGGER IF EXISTS shd_tj_note ON shd;
DROP TRIGGER IF EXISTS shd_tj_line ON shdsp;

-- The rebuild from the lines: each note's lines summed once, then grouped by every key.
DELETE FROM shd_tj;
DROP TABLE IF EXISTS pg_temp.shd_tj_note;
CREATE TEMP TABLE shd_tj_note AS
SELECT h.日期2 AS d, h.客户名称 AS c, h.送货车牌 AS p, h.业务员 AS s, GREATEST(COALESCE(l.n, 0), 1) AS 行数,
    COALESCE(l.q, 0) AS 数量, COALESCE(l.qn, 0) AS 数量数, COALESCE(l.a, 0) AS 金额, COALESCE(l.an, 0) AS 金额数
FROM shd h LEFT JOIN (SELECT 送货单号, COUNT(*) AS n, SUM(数量) AS q, COUNT(数量) AS qn, SUM(金额) AS a,
        COUNT(金额) AS an FROM shdsp GROUP BY 送货单号) l ON l.送货单号 = h.送货单号
WHERE COALESCE(h.状态, '') <> '已作废';
INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
SELECT k.类别, CASE WHEN k.全期 = 1 THEN '*' ELSE COALESCE(n.d, '') END,
    CASE WHEN k.键 IS NULL THEN 1 ELSE 0 END, COALESCE(k.键, ''),
    SUM(n.行数), SUM(n.数量), SUM(n.数量数), SUM(n.金额), SUM(n.金额数)
FROM shd_tj_note n
CROSS JOIN LATERAL (VALUES ('kh', 0, n.c), ('kh', 1, n.c), ('cp', 0, n.p), ('cp', 1, n.p), ('yw', 0, n.s),
    ('yw', 1, n.s), ('rq', 0, '')) AS k (类别, 全期, 键)
GROUP BY 1, 2, 3, 4;
DROP TABLE pg_temp.shd_tj_note;
-- Products: every line of a note that counts, and a note without lines as one row without a name.
INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
SELECT 'hp', '*', CASE WHEN 名称 IS NULL THEN 1 ELSE 0 END, COALESCE(名称, ''), COUNT(*),
    COALESCE(SUM(数量), 0), COUNT(数量), COALESCE(SUM(金额), 0), COUNT(金额)
FROM shd h LEFT JOIN shdsp x ON x.送货单号 = h.送货单号
WHERE COALESCE(h.状态, '') <> '已作废'
GROUP BY 3, 4;

-- Adds (g = 1) or takes away (g = -1) the share of note n with the header values given.
CREATE OR REPLACE FUNCTION shd_tj_apply(n TEXT, d TEXT, c TEXT, p TEXT, s TEXT, g INTEGER) RETURNS void
LANGUAGE sql AS $$
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT k.类别, CASE WHEN k.全期 = 1 THEN '*' ELSE COALESCE(d, '') END,
        CASE WHEN k.键 IS NULL THEN 1 ELSE 0 END, COALESCE(k.键, ''),
        g * l.行数, g * l.数量, g * l.数量数, g * l.金额, g * l.金额数
    FROM (SELECT GREATEST(COUNT(*), 1) AS 行数, COALESCE(SUM(数量), 0) AS 数量, COUNT(数量) AS 数量数,
            COALESCE(SUM(金额), 0) AS 金额, COUNT(金额) AS 金额数
          FROM shdsp WHERE 送货单号 = n) l
    CROSS JOIN (VALUES ('kh', 0, c), ('kh', 1, c), ('cp', 0, p), ('cp', 1, p), ('yw', 0, s), ('yw', 1, s),
        ('rq', 0, '')) AS k (类别, 全期, 键)
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数,
        数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数,
        金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 'hp', '*', CASE WHEN x.名称 IS NULL THEN 1 ELSE 0 END, COALESCE(x.名称, ''), g * COUNT(*),
        g * COALESCE(SUM(x.数量), 0), g * COUNT(x.数量), g * COALESCE(SUM(x.金额), 0), g * COUNT(x.金额)
    FROM (SELECT n AS n) h LEFT JOIN shdsp x ON x.送货单号 = h.n
    GROUP BY 3, 4
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数,
        数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数,
        金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
$$;

CREATE OR REPLACE FUNCTION shd_tj_note() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF current_setting('trfp.totals_off', true) = 'on' THEN
        RETURN NULL;
    END IF;
    IF TG_OP <> 'INSERT' AND COALESCE(OLD.状态, '') <> '已作废' THEN
        PERFORM shd_tj_apply(OLD.送货单号, OLD.日期2, OLD.客户名称, OLD.送货车牌, OLD.业务员, -1);
    END IF;
    IF TG_OP <> 'DELETE' AND COALESCE(NEW.状态, '') <> '已作废' THEN
        PERFORM shd_tj_apply(NEW.送货单号, NEW.日期2, NEW.客户名称, NEW.送货车牌, NEW.业务员, 1);
    END IF;
    RETURN NULL;
END $$;

-- A line's own share of its note (g = 1 comes in, g = -1 goes out) beside `others` lines of the same
-- note. Only the first line replaces the row a note without lines stood for. The server runs AFTER
-- row triggers at the end of a statement, so lines are counted one by one before each change.
CREATE OR REPLACE FUNCTION shd_tj_line_apply(n TEXT, name TEXT, q DOUBLE PRECISION, a DOUBLE PRECISION,
                                             g INTEGER, others BIGINT) RETURNS void
LANGUAGE sql AS $$
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT k.类别, CASE WHEN k.全期 = 1 THEN '*' ELSE COALESCE(h.日期2, '') END,
        CASE WHEN k.键 IS NULL THEN 1 ELSE 0 END, COALESCE(k.键, ''),
        CASE WHEN others > 0 THEN g ELSE 0 END, g * COALESCE(q, 0), CASE WHEN q IS NULL THEN 0 ELSE g END,
        g * COALESCE(a, 0), CASE WHEN a IS NULL THEN 0 ELSE g END
    FROM shd h
    CROSS JOIN LATERAL (VALUES ('kh', 0, h.客户名称), ('kh', 1, h.客户名称), ('cp', 0, h.送货车牌),
        ('cp', 1, h.送货车牌), ('yw', 0, h.业务员), ('yw', 1, h.业务员), ('rq', 0, '')) AS k (类别, 全期, 键)
    WHERE h.送货单号 = n AND COALESCE(h.状态, '') <> '已作废'
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数,
        数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数,
        金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
    INSERT INTO shd_tj (类别, 日期, 键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    SELECT 'hp', '*', v.键空, v.键, SUM(v.行数), SUM(v.数量), SUM(v.数量数), SUM(v.金额), SUM(v.金额数)
    FROM shd h
    CROSS JOIN LATERAL (VALUES (CASE WHEN name IS NULL THEN 1 ELSE 0 END, COALESCE(name, ''), g,
            g * COALESCE(q, 0), CASE WHEN q IS NULL THEN 0 ELSE g END, g * COALESCE(a, 0),
            CASE WHEN a IS NULL THEN 0 ELSE g END),
        (1, '', CASE WHEN others > 0 THEN 0 ELSE -g END, 0, 0, 0, 0))
        AS v (键空, 键, 行数, 数量, 数量数, 金额, 金额数)
    WHERE h.送货单号 = n AND COALESCE(h.状态, '') <> '已作废'
    GROUP BY v.键空, v.键
    ON CONFLICT (类别, 日期, 键空, 键) DO UPDATE SET 行数 = shd_tj.行数 + excluded.行数,
        数量 = shd_tj.数量 + excluded.数量, 数量数 = shd_tj.数量数 + excluded.数量数,
        金额 = shd_tj.金额 + excluded.金额, 金额数 = shd_tj.金额数 + excluded.金额数;
$$;

CREATE OR REPLACE FUNCTION shd_tj_line() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    others BIGINT;
BEGIN
    IF COALESCE(current_setting('trfp.totals_off', true), '') <> 'on' THEN
        IF TG_OP <> 'INSERT' THEN
            SELECT COUNT(*) - 1 INTO others FROM shdsp WHERE 送货单号 = OLD.送货单号;
            PERFORM shd_tj_line_apply(OLD.送货单号, OLD.名称, OLD.数量, OLD.金额, -1, others);
        END IF;
        IF TG_OP <> 'DELETE' THEN
            SELECT COUNT(*) INTO others FROM shdsp WHERE 送货单号 = NEW.送货单号;
            IF TG_OP = 'UPDATE' AND NEW.送货单号 IS NOT DISTINCT FROM OLD.送货单号 THEN
                others := others - 1;
            END IF;
            PERFORM shd_tj_line_apply(NEW.送货单号, NEW.名称, NEW.数量, NEW.金额, 1, others);
        END IF;
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    RETURN NEW;
END $$;

CREATE TRIGGER shd_tj_note AFTER INSERT OR DELETE OR UPDATE OF 送货单号, 日期2, 客户名称, 送货车牌, 业务员, 状态
    ON shd FOR EACH ROW EXECUTE FUNCTION shd_tj_note();
CREATE TRIGGER shd_tj_line BEFORE INSERT OR DELETE OR UPDATE OF 送货单号, 名称, 数量, 金额
    ON shdsp FOR EACH ROW EXECUTE FUNCTION shd_tj_line();
