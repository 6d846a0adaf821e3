-- Records tab: the title sorts that had no index (签回时间, 送货地址, 联系电话, 开票方式, 录入时间,
-- 备注). Without one, the sorted first screen sorted a million notes, and keeping the current note
-- in view read the notes around it by sorting them all again; SQLite's index ends with the rowid,
-- the order a title sort lists equal values in.
CREATE INDEX IF NOT EXISTS shd_sort_signed_at ON shd (签回时间);
CREATE INDEX IF NOT EXISTS shd_sort_address ON shd (送货地址);
CREATE INDEX IF NOT EXISTS shd_sort_phone ON shd (联系电话);
CREATE INDEX IF NOT EXISTS shd_sort_invoice ON shd (开票方式);
CREATE INDEX IF NOT EXISTS shd_sort_entered_at ON shd (录入时间);
CREATE INDEX IF NOT EXISTS shd_sort_remark ON shd (备注);
