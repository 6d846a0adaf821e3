-- Delivery totals read key by key: a report by customer and month over every date runs to three
-- quarters of a million rows, so the statistics window reads it a page at a time in the order it
-- shows (missing keys, then each key's days) and has its first screen after the first page. The
-- sums ride in the index, so the pages are read from it alone, in order, without a visit per row.
CREATE INDEX IF NOT EXISTS shd_tj_key_days ON shd_tj (类别, 键空, 键, 日期, 行数, 数量, 数量数, 金额, 金额数);

-- The names a drop-down of the statistics window offers: every key counted all time, read from
-- this index alone in its order (20,000 customers without a visit to the table each).
CREATE INDEX IF NOT EXISTS shd_tj_counted_keys ON shd_tj (类别, 键空, 键) WHERE 日期 = '*' AND 行数 > 0;
