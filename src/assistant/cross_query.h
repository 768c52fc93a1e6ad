#pragma once
// Who is listed in several registers at once ("党员里的残疾人"): the ID numbers each register
// keeps (or its names, turned into ID numbers through the residents) are intersected, and the
// residents with those numbers are listed with their tags.

#include "assistant/query_result.h"

class SqliteConnection;

namespace assistant {

class LabelTableMap;

// Never throws: a failure becomes the message "交叉查询出错：{error}".
CrossQueryResult run_cross_query(SqliteConnection& conn, const LabelTableMap& map,
                                 const QStringList& labels);

}  // namespace assistant
