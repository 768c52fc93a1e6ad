#pragma once
// The chat's exports of a cross-query answer: a styled workbook and a Word table, both with
// the full ID and phone numbers (masking concerns only what the window shows).

#include "assistant/query_result.h"
#include "core/op_result.h"

// "交叉查询_{labels joined with _}" + extension (".xlsx" or ".docx"), the name proposed to save.
QString cross_query_file_name(const assistant::CrossQueryResult& cross, const QString& extension);

// The sheet "交叉查询结果": the merged title row, the header row 序号 … 所有标签 and one row per
// person. The message is "已导出到：{path}" or "导出失败：{error}".
OpResult export_cross_query_xlsx(const assistant::CrossQueryResult& cross, const QString& path);

// The heading, the centred condition line, an empty paragraph and a "Table Grid" table of the
// seven columns 序号 … 所有标签 (no relation column). Same messages.
OpResult export_cross_query_docx(const assistant::CrossQueryResult& cross, const QString& path);
