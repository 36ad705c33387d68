#include "controls/fader_scale.h"

#include <cmath>

#include "controls/db_text.h"

namespace controls {

double TFaderScale::Db(int position) const {
  if (silentBottom_ && position <= bottom_) return -INFINITY;
  if (marks_.size() < 2) return marks_.empty() ? 0 : marks_.front().db;
  // The segment that holds the position, or the outermost one on its side.
  size_t upper = 1;
  while (upper + 1 < marks_.size() && position > marks_[upper].position) ++upper;
  const TScaleMark& a = marks_[upper - 1];
  const TScaleMark& b = marks_[upper];
  if (b.position == a.position) return a.db;
  return a.db + (b.db - a.db) * (position - a.position) / static_cast<double>(b.position - a.position);
}

std::string TFaderScale::Text(int position) const { return DbText(Db(position), 1); }

}  // namespace controls
