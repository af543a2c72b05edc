# pelora_add_assets(<target> <assets root dir> [PREFIX <resource prefix>]
#                   [GENERATED <key> <file> [<key> <file> ...]])
#
# Packages the files under <assets root dir>/assets as Qt resources of <target>,
# each under its asset key (its path relative to the root, e.g.
# "assets/ca/orvo_root.pem"), together with "AssetManifest.json": a JSON object
# whose keys are all asset keys in sorted order, each mapped to the list of its
# variants (just the key itself). Resources land under <prefix> (default "/"),
# so the manifest is ":/AssetManifest.json".
#
# GENERATED adds files that a custom command of the same directory produces at
# build time, under the given keys. README.md files document a folder and are
# not packaged. The manifest is written at build time; adding or removing an
# asset file re-runs the configuration (CONFIGURE_DEPENDS), which lists the
# assets in the .qrc that qt_add_resources generates.
set(_PELORA_ASSETS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/PeloraAssetsGenerate.cmake)

function(pelora_add_assets target root)
  cmake_parse_arguments(ARG "" "PREFIX" "GENERATED" ${ARGN})
  if(NOT ARG_PREFIX)
    set(ARG_PREFIX "/")
  endif()
  get_filename_component(root "${root}" ABSOLUTE)

  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${root}/assets/*")
  set(entries "")
  foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    if(name STREQUAL "README.md")
      continue()
    endif()
    file(RELATIVE_PATH key "${root}" "${file}")
    list(APPEND entries "${key}|${file}")
  endforeach()

  list(LENGTH ARG_GENERATED generated_length)
  math(EXPR odd "${generated_length} % 2")
  if(odd)
    message(FATAL_ERROR "pelora_add_assets(${target}): GENERATED takes <key> <file> pairs")
  endif()
  while(ARG_GENERATED)
    list(POP_FRONT ARG_GENERATED key file)
    list(APPEND entries "${key}|${file}")
  endwhile()
  list(SORT entries)

  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_assets")
  set(manifest "${out_dir}/AssetManifest.json")
  # The list goes through a file: paths in a command line would lose the list's
  # separators. Rewritten only when it changes.
  set(entries_file "${out_dir}/entries.cmake")
  set(entries_code "set(ENTRIES")
  foreach(entry IN LISTS entries)
    string(APPEND entries_code "\n  [==[${entry}]==]")
  endforeach()
  string(APPEND entries_code ")\n")
  file(CONFIGURE OUTPUT "${entries_file}" CONTENT "${entries_code}" @ONLY)

  add_custom_command(
    OUTPUT "${manifest}"
    COMMAND ${CMAKE_COMMAND} "-DENTRIES_FILE=${entries_file}" "-DMANIFEST=${manifest}"
            -P "${_PELORA_ASSETS_SCRIPT}"
    DEPENDS "${entries_file}" "${_PELORA_ASSETS_SCRIPT}"
    COMMENT "Writing the asset manifest of ${target}"
    VERBATIM)
  set_source_files_properties("${manifest}" PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS "AssetManifest.json")

  # qt_add_resources writes the .qrc (each file under its key) and compiles it
  # into the target; for libraries it hands the resources on to whatever links them.
  set(resource_files "${manifest}")
  foreach(entry IN LISTS entries)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} key)
    math(EXPR file_start "${bar} + 1")
    string(SUBSTRING "${entry}" ${file_start} -1 file)
    set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS "${key}")
    list(APPEND resource_files "${file}")
  endforeach()
  qt_add_resources(${target} "${target}_assets" PREFIX "${ARG_PREFIX}" FILES ${resource_files})
endfunction()
