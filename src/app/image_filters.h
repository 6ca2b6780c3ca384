#pragma once
// The file types of every "open image" dialog, in the order they are offered.

#include <vector>

#include "app/chooser.h"

namespace luma {

std::vector<TFileFilter> ImageOpenFilters();

}  // namespace luma
