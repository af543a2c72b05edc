# Build-time half of pelora_add_assets (PeloraAssets.cmake): writes the asset
# manifest and the .qrc that packages it with the assets.
# Inputs: ENTRIES_FILE (sets ENTRIES: "<key>|<file>" items sorted by key),
# PREFIX, MANIFEST, QRC.
cmake_minimum_required(VERSION 3.25)
include("${ENTRIES_FILE}")

function(json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(xml_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(json "{")
set(separator "")
xml_text(prefix "${PREFIX}")
xml_text(manifest_file "${MANIFEST}")
set(qrc "<RCC>\n  <qresource prefix=\"${prefix}\">\n")
string(APPEND qrc "    <file alias=\"AssetManifest.json\">${manifest_file}</file>\n")
foreach(entry IN LISTS ENTRIES)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} key)
  math(EXPR file_start "${bar} + 1")
  string(SUBSTRING "${entry}" ${file_start} -1 file)
  json_string(json_key "${key}")
  string(APPEND json "${separator}${json_key}:[${json_key}]")
  set(separator ",")
  xml_text(alias "${key}")
  xml_text(path "${file}")
  string(APPEND qrc "    <file alias=\"${alias}\">${path}</file>\n")
endforeach()
string(APPEND json "}")
string(APPEND qrc "  </qresource>\n</RCC>\n")

# Written every time, so that rcc (which depends on the .qrc) runs again when an
# asset's contents change.
file(WRITE "${MANIFEST}" "${json}")
file(WRITE "${QRC}" "${qrc}")
