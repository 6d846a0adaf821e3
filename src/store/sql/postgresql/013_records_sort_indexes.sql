-- Records tab: the title sorts that had no index (签回时间, 送货地址, 联系电话, 开票方式, 录入时间,
-- 备注), read as the others are (ORDER BY col NULLS FIRST, rowid): the first screen and the notes
-- around the current one come from the index instead of a sort of every note.
CREATE INDEX IF NOT EXISTS shd_sort_signed_at ON shd (签回时间 NULLS FIRST, rowid);
CREATE INDEX IF NOT EXISTS shd_sort_address ON shd (送货地址 NULLS FIRST, rowid);
CREATE INDEX IF NOT EXISTS shd_sort_phone ON shd (联系电话 NULLS FIRST, rowid);
CREATE INDEX IF NOT EXISTS shd_sort_invoice ON shd (开票方式 NULLS FIRST, rowid);
CREATE INDEX IF NOT EXISTS shd_sort_entered_at ON shd (录入时间 NULLS FIRST, rowid);
CREATE INDEX IF NOT EXISTS shd_sort_remark ON shd (备注 NULLS FIRST, rowid);
