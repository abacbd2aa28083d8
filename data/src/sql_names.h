#pragma once
// The parameter names a SQL text uses, in order of first appearance.
#include <string>
#include <string_view>
#include <vector>

namespace korva::data {

// ":name" outside quotes and comments; ":=" (a block's assignment) is not a parameter. A name
// used again in another case counts once, spelt as first written.
std::vector<std::string> parameterNames(std::string_view sql);

}  // namespace korva::data
