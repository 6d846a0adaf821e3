-- Records tab: the filter bar's drop-downs list the distinct values of these columns. With an
-- index each list is read by jumping from one value to the next, not by reading every note.
CREATE INDEX IF NOT EXISTS shd_plate ON shd (送货车牌);
CREATE INDEX IF NOT EXISTS shd_status ON shd (状态);
CREATE INDEX IF NOT EXISTS shd_signer ON shd (签回人员);
CREATE INDEX IF NOT EXISTS shd_issuer ON shd (录入人员);
CREATE INDEX IF NOT EXISTS shd_salesman ON shd (业务员);
CREATE INDEX IF NOT EXISTS shd_payment ON shd (收款方式);
