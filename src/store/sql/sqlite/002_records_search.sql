-- Records tab: indexes for the note list at a million notes.

-- The start-up list "newest 200 by date text, then number" reads this index backwards.
CREATE INDEX IF NOT EXISTS shd_date_text ON shd (日期, 送货单号);

-- Trigram index over the text columns the smart searches look into. A "%text%" search of three
-- or more characters (without wildcards) asks it for candidate rows and then checks them with the
-- same LIKE terms as before, so it finds exactly what the plain search finds, only sooner.
CREATE VIRTUAL TABLE IF NOT EXISTS shd_fts USING fts5(
    日期, 送货单号, 客户名称, 状态, 签回人员, 送货车牌, 送货地址, 联系电话, 收款方式, 开票方式, 发货方式,
    开单人员, 业务员, 录入人员, 备注,
    content='shd', content_rowid='rowid', tokenize='trigram'
);

-- Kept in step with shd by triggers.
CREATE TRIGGER IF NOT EXISTS shd_fts_insert AFTER INSERT ON shd BEGIN
    INSERT INTO shd_fts (rowid, 日期, 送货单号, 客户名称, 状态, 签回人员, 送货车牌, 送货地址, 联系电话, 收款方式,
        开票方式, 发货方式, 开单人员, 业务员, 录入人员, 备注)
    VALUES (new.rowid, new.日期, new.送货单号, new.客户名称, new.状态, new.签回人员, new.送货车牌, new.送货地址,
        new.联系电话, new.收款方式, new.开票方式, new.发货方式, new.开单人员, new.业务员, new.录入人员, new.备注);
END;

CREATE TRIGGER IF NOT EXISTS shd_fts_delete AFTER DELETE ON shd BEGIN
    INSERT INTO shd_fts (shd_fts, rowid, 日期, 送货单号, 客户名称, 状态, 签回人员, 送货车牌, 送货地址, 联系电话,
        收款方式, 开票方式, 发货方式, 开单人员, 业务员, 录入人员, 备注)
    VALUES ('delete', old.rowid, old.日期, old.送货单号, old.客户名称, old.状态, old.签回人员, old.送货车牌,
        old.送货地址, old.联系电话, old.收款方式, old.开票方式, old.发货方式, old.开单人员, old.业务员, old.录入人员,
        old.备注);
END;

-- Only changes of searched columns touch the index: ticking 选择 on many notes stays cheap.
CREATE TRIGGER IF NOT EXISTS shd_fts_update AFTER UPDATE OF 日期, 送货单号, 客户名称, 状态, 签回人员, 送货车牌,
    送货地址, 联系电话, 收款方式, 开票方式, 发货方式, 开单人员, 业务员, 录入人员, 备注 ON shd BEGIN
    INSERT INTO shd_fts (shd_fts, rowid, 日期, 送货单号, 客户名称, 状态, 签回人员, 送货车牌, 送货地址, 联系电话,
        收款方式, 开票方式, 发货方式, 开单人员, 业务员, 录入人员, 备注)
    VALUES ('delete', old.rowid, old.日期, old.送货单号, old.客户名称, old.状态, old.签回人员, old.送货车牌,
        old.送货地址, old.联系电话, old.收款方式, old.开票方式, old.发货方式, old.开单人员, old.业务员, old.录入人员,
        old.备注);
    INSERT INTO shd_fts (rowid, 日期, 送货单号, 客户名称, 状态, 签回人员, 送货车牌, 送货地址, 联系电话, 收款方式,
        开票方式, 发货方式, 开单人员, 业务员, 录入人员, 备注)
    VALUES (new.rowid, new.日期, new.送货单号, new.客户名称, new.状态, new.签回人员, new.送货车牌, new.送货地址,
        new.联系电话, new.收款方式, new.开票方式, new.发货方式, new.开单人员, new.业务员, new.录入人员, new.备注);
END;

-- Notes stored before this version.
INSERT INTO shd_fts (shd_fts) VALUES ('rebuild');
