-- Records tab: a title sort lists the notes by the column, equal values in key order, empty values
-- first (SELECT rowid ... ORDER BY col NULLS FIRST, rowid). SQLite's index on a column holds the
-- rowid after it already; here the key is part of the index, so the first screen of a sort and
-- every further window of keys are read from the index alone, without sorting the table.
CREATE INDEX IF NOT EXISTS shd_sort_date ON shd (日期 NULLS FIRST, rowid);
CREATE INDEX IF NOT EXISTS shd_sort_number ON shd (送货单号 NULLS FIRST, rowid);
CREATE INDEX IF NOT EXISTS shd_sort_customer ON shd (客户名称 NULLS FIRST, rowid);
CREATE INDEX IF NOT EXISTS shd_sort_status ON shd (状态 NULLS FIRST, rowid);
CREATE INDEX IF NOT EXISTS shd_sort_signer ON shd (签回人员 NULLS FIRST, rowid);
CREATE INDEX IF NOT EXISTS shd_sort_plate ON shd (送货车牌 NULLS FIRST, rowid);
CREATE INDEX IF NOT EXISTS shd_sort_salesman ON shd (业务员 NULLS FIRST, rowid);
CREATE INDEX IF NOT EXISTS shd_sort_issuer ON shd (录入人员 NULLS FIRST, rowid);
-- The list's own order, newest number first: its keys from the index alone as well.
CREATE INDEX IF NOT EXISTS shd_number_keys ON shd (送货单号, rowid);
