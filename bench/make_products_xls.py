#!/usr/bin/python3
# Writes a product workbook of N rows for the import benchmark: make_products_xls.py PATH N
# (sheet named after the file). Needs python3-xlwt.
import os
import sys
import xlwt

path, count = sys.argv[1], int(sys.argv[2])
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet(os.path.splitext(os.path.basename(path))[0])
columns = ["商品编号", "名称", "纸质", "单位", "纸板单价", "单价", "长", "宽", "高",
           "库存", "库存下限", "库存上限", "拼音码", "五笔码"]
for c, name in enumerate(columns):
    sheet.write(0, c, name)
for r in range(1, count + 1):
    row = ["%08d" % r, "纸箱%d号" % r, "K=K", "个", 3.5 + r % 7, 1.2, 40 + r % 30, 30, 20,
           r % 500, 10, 900, "zx%d" % r, "xx%d" % r]
    for c, value in enumerate(row):
        sheet.write(r, c, value)
book.save(path)
