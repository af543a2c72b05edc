# Build-time half of pelora_add_assets (PeloraAssets.cmake): writes the asset
# manifest, a JSON object mapping each asset key to the list of its variants.
# Inputs: ENTRIES_FILE (sets ENTRIES: "<key>|<file>" items sorted by key), MANIFEST.
cmake_minimum_required(VERSION 3.25)
include("${ENTRIES_FILE}")

function(json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(json "{")
set(separator "")
foreach(entry IN LISTS ENTRIES)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} key)
  json_string(json_key "${key}")
  string(APPEND json "${separator}${json_key}:[${json_key}]")
  set(separator ",")
endforeach()
string(APPEND json "}")
file(WRITE "${MANIFEST}" "${json}")
