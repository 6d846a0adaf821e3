-- A working line picked from a customer order, and the note line stored from it, keep the order
-- line (ddd.ID) they came from: the note's first print moves that one line's delivered quantity,
-- so two lines of one product from two orders, or two lines of one product in one order, stay apart.
-- The stored line keeps the order number too, for the records' line grid.
-- (SQLite itself has no "IF NOT EXISTS" here: the program's script runner provides it.)
ALTER TABLE cust_sp ADD COLUMN IF NOT EXISTS 订单行号 INTEGER;
ALTER TABLE shdsp ADD COLUMN IF NOT EXISTS 单据编号 TEXT;
ALTER TABLE shdsp ADD COLUMN IF NOT EXISTS 订单行号 INTEGER;
-- Working lines picked before carry only the order number: take the first line of that order with
-- the same product, which is the line an order usually has for it.
UPDATE cust_sp SET 订单行号 = (SELECT MIN(ddd.ID) FROM ddd
                               WHERE ddd.单据编号 = cust_sp.单据编号 AND ddd.商品编号 = cust_sp.商品编号)
WHERE 订单行号 IS NULL AND 单据编号 IS NOT NULL AND 单据编号 <> '';
