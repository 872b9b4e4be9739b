// The raw table written by embed_gen; read only by ui_assets.cpp.
#pragma once

#include <cstddef>

namespace brightfold {

struct EmbeddedFile {
    const char* path;
    const char* mime;
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

}  // namespace brightfold
