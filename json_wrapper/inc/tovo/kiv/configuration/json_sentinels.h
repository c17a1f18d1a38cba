#pragma once
/// The wrapper's process-wide sentinels, built when the library is loaded.
///
/// Every failed node lookup gives a node on `discarded_json`, whose kind stays `discarded`
/// for the life of the process: writes through such a node do nothing. `invalid_iterator`
/// is the end position over the null value `empty_json`; an iterator moved by an offset
/// that its container does not allow becomes a copy of it. Never write to these objects.

#include <nlohmann/json.hpp>

namespace tovo::kiv::configuration {

extern nlohmann::json discarded_json;
extern nlohmann::json empty_json;
extern nlohmann::json::iterator invalid_iterator;

}  // namespace tovo::kiv::configuration
