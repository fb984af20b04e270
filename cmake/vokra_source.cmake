# The source trees of the dependencies this build compiles itself (uchardet,
# and yyjson when no installed one serves), as given or as downloaded: one
# rule for both, on every platform.
option(VOKRA_FETCH "Download a dependency's source that is not given or installed (checked against its SHA-256)" ON)
# The project names no package archive: the default downloads come from the
# Debian mirror the builder names (the same pool paths on every mirror).
set(VOKRA_DEBIAN_MIRROR "" CACHE STRING
    "Base URL of a Debian mirror (http://HOST/debian) to download missing sources from; empty: none")

# vokra_debian_url(POOL_PATH OUT): POOL_PATH on VOKRA_DEBIAN_MIRROR in OUT,
# or "" when no mirror is named.
function(vokra_debian_url pool out)
  set(${out} "" PARENT_SCOPE)
  if(VOKRA_DEBIAN_MIRROR)
    string(REGEX REPLACE "/+$" "" _mirror "${VOKRA_DEBIAN_MIRROR}")
    set(${out} "${_mirror}/${pool}" PARENT_SCOPE)
  endif()
endfunction()

# vokra_source(NAME PATH URL SHA256 OUT): the unpacked source tree of NAME
# in OUT, from the first that is there:
#  - PATH, a folder: that tree as it is (not checked: the caller's copy);
#  - PATH, a file: that tarball, unpacked into the build tree;
#  - with VOKRA_FETCH, URL: the tarball downloaded into the build tree.
# A tarball must have the SHA-256 given, else configuring stops. When none
# can be had, OUT is empty and OUT_WHY says why in a few words.
function(vokra_source name path url sha256 out)
  set(${out} "" PARENT_SCOPE)
  if(path AND IS_DIRECTORY "${path}")
    set(${out} "${path}" PARENT_SCOPE)
    return()
  endif()
  set(_work "${CMAKE_BINARY_DIR}/_deps/${name}")
  if(path AND EXISTS "${path}")
    set(_tarball "${path}")
  elseif(NOT VOKRA_FETCH)
    set(${out}_WHY "no source at '${path}', and VOKRA_FETCH is OFF" PARENT_SCOPE)
    return()
  elseif(NOT url)
    set(${out}_WHY "no source at '${path}', and no URL (VOKRA_DEBIAN_MIRROR names none)" PARENT_SCOPE)
    return()
  else()
    get_filename_component(_file "${url}" NAME)
    set(_tarball "${_work}/${_file}")
    _vokra_source_download("${url}" "${_tarball}" ${sha256} _why)
    if(_why)
      set(${out}_WHY "no source at '${path}', and ${_why}" PARENT_SCOPE)
      return()
    endif()
  endif()
  _vokra_source_check("${_tarball}" ${sha256})
  _vokra_source_unpack("${_tarball}" ${sha256} "${_work}/src" _tree)
  set(${out} "${_tree}" PARENT_SCOPE)
endfunction()

# A download already in the build tree with the right hash is kept; a failed
# one leaves nothing behind.
function(_vokra_source_download url file sha256 why)
  set(${why} "" PARENT_SCOPE)
  if(EXISTS "${file}")
    file(SHA256 "${file}" _have)
    if(_have STREQUAL sha256)
      return()
    endif()
  endif()
  message(STATUS "vokra: downloading ${url}")
  file(DOWNLOAD "${url}" "${file}.part" STATUS _status TIMEOUT 300 INACTIVITY_TIMEOUT 60)
  list(GET _status 0 _code)
  if(NOT _code EQUAL 0)
    list(GET _status 1 _text)
    file(REMOVE "${file}.part")
    set(${why} "the download of ${url} failed (${_text})" PARENT_SCOPE)
    return()
  endif()
  file(RENAME "${file}.part" "${file}")
endfunction()

function(_vokra_source_check file sha256)
  file(SHA256 "${file}" _have)
  if(NOT _have STREQUAL sha256)
    message(FATAL_ERROR "vokra: ${file} has the SHA-256 ${_have}, not ${sha256}: "
      "not the source this build expects (a damaged download, or another version)")
  endif()
endfunction()

# Unpacks once per tarball: the folder keeps the hash it was unpacked from.
# Its one top folder is the tree.
function(_vokra_source_unpack file sha256 dir out)
  set(_stamp "${dir}/.vokra-sha256")
  if(EXISTS "${_stamp}")
    file(READ "${_stamp}" _was)
  endif()
  if(NOT "${_was}" STREQUAL sha256)
    file(REMOVE_RECURSE "${dir}")
    file(ARCHIVE_EXTRACT INPUT "${file}" DESTINATION "${dir}")
    file(WRITE "${_stamp}" "${sha256}")
  endif()
  file(GLOB _top LIST_DIRECTORIES true "${dir}/*")
  list(FILTER _top EXCLUDE REGEX "/\\.vokra-sha256$")
  list(LENGTH _top _count)
  if(NOT _count EQUAL 1)
    message(FATAL_ERROR "vokra: ${file} does not unpack to one folder")
  endif()
  set(${out} "${_top}" PARENT_SCOPE)
endfunction()
