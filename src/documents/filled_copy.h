#pragma once
// Where a filled template goes: a copy beside the source, never the source itself.

#include <QString>

// "{folder}/{file name without extension}_已填充.{suffix}".
QString filled_copy_path(const QString& source, const QString& suffix);

// A message when `output` is the source file itself (also through another spelling of the same
// path); empty when writing there is fine.
QString refuse_overwriting_source(const QString& source, const QString& output);
