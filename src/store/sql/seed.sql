-- Contents of a new database, so that the program is usable at once: one script for both SQLite and
-- the server, so it is standard SQL only.

INSERT INTO usertable (用户, 密码, 职务, 权限, 提示) VALUES ('管理员', '', '经理', '管理', 0);

-- The company's own details stay empty: the first start asks for them, so no note ever prints a
-- made-up company name.
INSERT INTO 销货单位 (中文名称, 英文名称, 中文简称, 单位名称, 公司地址, 公司电话, 公司传真, 联系人,
    开单人, 送货人, 送货单备注, 打印用户名, 月天格式, 自定格式, 默认格式, 小数位数,
    是否删除, 是否追加, 是否追加进货商品, 是否更新价格, 是否提示扣库存, 是否打印标志, 是否显示客户, 是否按客户,
    不显示单价, 标准主题, 更换背景)
VALUES ('', '', '', '', '', '', '', '',
    '', '', '请核对货物数量与规格，如有异议请于三日内提出。', 1, '每月从1开始', '', '送货单', '2',
    0, 0, 0, 1, 0, 0, 1, 0,
    0, 1, '');

INSERT INTO djno (送货单号, 送货单日期, 订单单号, 订单日期, 采购单号, 采购单日期, 进仓单号, 进仓单日期)
VALUES (1, '', 1, '', 1, '', 1, '');

-- Header names stay empty: each screen shows its standard text until a manager renames it.
INSERT INTO setlm (采购单号s, 商品编号s, 名称s, 规格型号s, 产地s, 单位s, 数量s, 售价s, 散数s, 散数单价s, 折扣s,
    税率s, 含税单价s, 税额s, 金额s, 类别s, 备注s)
VALUES ('订单号', '产品编号', '品 名', '纸质', '型号', '单位', '数量', '纸板单价', '件数', '散数单价', '折扣(%)',
    '税率(%)', '含税单价', '欠单数量', '金额', '纸箱类别', '备注');

INSERT INTO tjdylm (日期) VALUES (1);

INSERT INTO bktime (bk_time, bk_path) VALUES (NULL, '');

INSERT INTO zllb (资料类别) VALUES ('件数'), ('送货车牌'), ('开票方式'), ('发货方式'), ('付款方式'), ('业务员'),
    ('单位'), ('纸质'), ('仓库');

INSERT INTO ZLMC (ZID, 名称)
SELECT zid, v.名称 FROM zllb JOIN (
    SELECT '件数' AS 类别, '件' AS 名称 UNION ALL SELECT '件数', '捆' UNION ALL SELECT '件数', '箱'
    UNION ALL SELECT '送货车牌', '粤B12345' UNION ALL SELECT '送货车牌', '自提'
    UNION ALL SELECT '开票方式', '不开票' UNION ALL SELECT '开票方式', '普通发票' UNION ALL SELECT '开票方式', '增值税发票'
    UNION ALL SELECT '发货方式', '送货上门' UNION ALL SELECT '发货方式', '客户自提' UNION ALL SELECT '发货方式', '物流托运'
    UNION ALL SELECT '付款方式', '现金' UNION ALL SELECT '付款方式', '月结' UNION ALL SELECT '付款方式', '银行转账'
    UNION ALL SELECT '业务员', '张三' UNION ALL SELECT '业务员', '李四'
    UNION ALL SELECT '单位', '个' UNION ALL SELECT '单位', '只' UNION ALL SELECT '单位', '张'
    UNION ALL SELECT '单位', '套' UNION ALL SELECT '单位', '平方米'
    UNION ALL SELECT '纸质', 'A=A' UNION ALL SELECT '纸质', 'B=B' UNION ALL SELECT '纸质', 'K=K'
    UNION ALL SELECT '纸质', 'AB楞' UNION ALL SELECT '纸质', 'BC楞'
    UNION ALL SELECT '仓库', '成品仓' UNION ALL SELECT '仓库', '原料仓'
) v ON v.类别 = zllb.资料类别;

-- A regular carton: (长+宽+参数1) x (宽+高+参数2) x 2 x board price / 10000; a flat card without the x 2.
INSERT INTO gs (纸箱类别, A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, A14, A15, A16, A17, A18, A19,
    A20, A21, A22, A23, A24, A25, A26, A27, A28, A29, A30, A31)
VALUES ('普通纸箱', '(', '1', 'X', '长', '+', '1', 'X', '宽', '+', '参数1', ')', 'X', '(', '1', 'X', '宽', '+', '1', 'X',
    '高', '+', '参数2', ')', 'X', '2', 'X', '1', 'X', '纸板单价', '/', '10000'),
       ('平卡', '(', '1', 'X', '长', '+', '1', 'X', '宽', '+', '参数1', ')', 'X', '(', '1', 'X', '宽', '+', '1', 'X',
    '高', '+', '参数2', ')', 'X', '1', 'X', '1', 'X', '纸板单价', '/', '10000');
