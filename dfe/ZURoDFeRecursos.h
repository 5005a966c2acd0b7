#pragma once
// Data built into the program (the web-service table), found by name in any
// letter case, as the original platform's raw-data resources were.
//
// Stateless and thread-safe.

#include <string_view>

// The resource's bytes in dados; false when the program holds none of that name.
bool FindDFeResource(std::string_view nome, std::string_view& dados);
