#include "dashboard-gfx/gpuclock.hpp"

#include <cctype>
#include <string>

namespace dashboard_gfx::gpuclock {

bool parse_bracket(const char* value) {
  if (!value) return false;
  std::string v(value);
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!v.empty() && space(v.back())) v.pop_back();
  std::size_t i = 0;
  while (i < v.size() && space(v[i])) ++i;
  v.erase(0, i);
  for (char& c : v)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return v == "scratch";
}

}  // namespace dashboard_gfx::gpuclock
