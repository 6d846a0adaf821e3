-- Records tab: indexes for the note list at a million notes.

-- The start-up list "newest 200 by date text, then number" reads this index backwards.
CREATE INDEX IF NOT EXISTS shd_date_text ON shd (日期, 送货单号);

-- Trigram indexes over the text columns the smart searches look into (SQLite uses one FTS5 table
-- for this). A "%text%" search of three or more characters is an OR of ILIKE terms over these
-- columns; the server combines the indexes of the terms and checks the rows it finds, so the
-- search finds exactly what the plain search finds, only sooner. pg_trgm is a trusted extension:
-- the owner of the database may create it.
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX IF NOT EXISTS shd_trgm_date ON shd USING gin (日期 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_number ON shd USING gin (送货单号 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_customer ON shd USING gin (客户名称 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_status ON shd USING gin (状态 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_signer ON shd USING gin (签回人员 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_plate ON shd USING gin (送货车牌 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_address ON shd USING gin (送货地址 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_phone ON shd USING gin (联系电话 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_payment ON shd USING gin (收款方式 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_invoice ON shd USING gin (开票方式 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_delivery ON shd USING gin (发货方式 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_biller ON shd USING gin (开单人员 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_salesman ON shd USING gin (业务员 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_issuer ON shd USING gin (录入人员 gin_trgm_ops);
CREATE INDEX IF NOT EXISTS shd_trgm_remark ON shd USING gin (备注 gin_trgm_ops);
