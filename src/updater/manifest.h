#pragma once

#include <string_view>

#include "core/error.h"
#include "updater/file_list.h"

namespace zentaria {

// Decodes the manifest from the first JSON value of `body`; whatever follows it is not read.
//  - An object: its "files" key (matched without regard to letter case, like every key here)
//    holds an array of entries; a missing or null "files" is a manifest without entries. Keys
//    without a field are ignored, whatever their value.
//  - null: a manifest without entries. An array, a string, a number or a boolean fails.
//  - Each entry is an object with the string keys "name", "path", "url" and "sha256"; a missing or
//    null value leaves its field empty, and a null entry is an empty entry.
//  - When an object holds a key twice, or in two letter cases, the later one counts.
//  - A value of the wrong type for its field fails the whole manifest.
// Fails with "filelist JSON hatası: " and the decoder's message. Safe to call from any thread.
Result<FileList> decodeFileList(std::string_view body);

}  // namespace zentaria
